#pragma once
// The part of the hosted data query syntax that the interface's client sends:
// `select` with columns, aliases and embedded resources, and the filters eq,
// neq, in and is. Parsing only; nothing here reaches SQL.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service::rest {

struct SelectItem {
  std::string alias;  // output key; the name when none was given
  std::string name;   // column or embedded table; "*" for every column
  bool embedded = false;
  bool inner = false;  // "!inner": drop parent rows without a match
  std::vector<SelectItem> children;
};

struct Filter {
  std::string column;
  std::string op;  // "eq", "neq", "in", "is"
  bool negated = false;
  std::vector<std::string> values;  // one value, or the members of in.(…)
};

// Parses a select text such as "role_key,tenants(display_name,tenant_branding(*))";
// an empty text means "*". A 400 Failure with code "PGRST100" on bad syntax.
Result<std::vector<SelectItem>> parse_select(std::string_view text);
// Parses one filter parameter (`column`, `op.value`); 400 "PGRST100" on bad syntax.
Result<Filter> parse_filter(const std::string& column, const std::string& expression);
// True when the row's value of the filter's column passes the filter.
bool matches(const nlohmann::json& row, const Filter& filter);

}  // namespace qpos::service::rest
