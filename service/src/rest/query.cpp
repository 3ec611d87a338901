#include "rest/query.h"

namespace qpos::service::rest {
namespace {
using nlohmann::json;

Failure syntax(const std::string& what) {
  return failure(400, "failed to parse " + what, "PGRST100");
}

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class SelectParser {
 public:
  explicit SelectParser(std::string_view t) : t_(t) {}

  Result<std::vector<SelectItem>> list(int depth) {
    std::vector<SelectItem> items;
    if (depth > 8) return syntax("select parameter: too deep");
    while (true) {
      auto item = one(depth);
      if (!item) return item.error();
      items.push_back(std::move(*item));
      if (pos_ < t_.size() && t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      return items;
    }
  }

  bool at_end() const { return pos_ == t_.size(); }
  bool at(char c) const { return pos_ < t_.size() && t_[pos_] == c; }
  void skip() { ++pos_; }

 private:
  std::string name() {
    std::size_t start = pos_;
    while (pos_ < t_.size() && name_char(t_[pos_])) ++pos_;
    return std::string(t_.substr(start, pos_ - start));
  }

  Result<SelectItem> one(int depth) {
    SelectItem item;
    if (at('*')) {
      ++pos_;
      item.name = item.alias = "*";
      return item;
    }
    std::string first = name();
    if (first.empty()) return syntax("select parameter");
    if (at(':') && !(pos_ + 1 < t_.size() && t_[pos_ + 1] == ':')) {
      ++pos_;
      item.alias = first;
      item.name = name();
      if (item.name.empty()) return syntax("select parameter");
    } else {
      item.alias = item.name = first;
    }
    while (at('!')) {
      ++pos_;
      std::string hint = name();
      if (hint.empty()) return syntax("select parameter");
      if (hint == "inner") item.inner = true;
    }
    if (at('(')) {
      ++pos_;
      item.embedded = true;
      if (at(')')) {
        item.children.push_back(SelectItem{"*", "*", false, false, {}});
      } else {
        auto children = list(depth + 1);
        if (!children) return children.error();
        item.children = std::move(*children);
      }
      if (!at(')')) return syntax("select parameter: missing )");
      ++pos_;
    }
    return item;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
};

// Splits the members of "(a,b,\"c,d\")".
Result<std::vector<std::string>> list_values(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return syntax("filter: in needs a list in parentheses");
  text = text.substr(1, text.size() - 2);
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string current;
  bool quoted = false, was_quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = was_quoted = true;
    } else if (c == ',') {
      out.push_back(current);
      current.clear();
      was_quoted = false;
    } else {
      current += c;
    }
  }
  if (quoted) return syntax("filter: unterminated quote");
  (void)was_quoted;
  out.push_back(current);
  return out;
}

std::string text_of(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "";
  return v.dump();
}

}  // namespace

Result<std::vector<SelectItem>> parse_select(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') compact += c;
  if (compact.empty()) return std::vector<SelectItem>{SelectItem{"*", "*", false, false, {}}};
  SelectParser parser(compact);
  auto items = parser.list(0);
  if (!items) return items;
  if (!parser.at_end()) return syntax("select parameter");
  return items;
}

Result<Filter> parse_filter(const std::string& column, const std::string& expression) {
  Filter f;
  f.column = column;
  if (column.empty()) return syntax("filter: empty column");
  for (char c : column)
    if (!name_char(c)) return syntax("filter: only columns of the table can be filtered");
  std::string_view rest = expression;
  if (rest.substr(0, 4) == "not.") {
    f.negated = true;
    rest.remove_prefix(4);
  }
  auto dot = rest.find('.');
  if (dot == std::string_view::npos) return syntax("filter: missing operator");
  f.op = std::string(rest.substr(0, dot));
  std::string_view value = rest.substr(dot + 1);
  if (f.op == "eq" || f.op == "neq") {
    f.values.emplace_back(value);
  } else if (f.op == "in") {
    auto values = list_values(value);
    if (!values) return values.error();
    f.values = std::move(*values);
  } else if (f.op == "is") {
    if (value != "null" && value != "true" && value != "false")
      return syntax("filter: is takes null, true or false");
    f.values.emplace_back(value);
  } else {
    return syntax("filter: unknown operator " + f.op);
  }
  return f;
}

bool matches(const json& row, const Filter& f) {
  auto it = row.find(f.column);
  const json& v = it == row.end() ? json(nullptr) : *it;
  bool result = false;
  if (f.op == "is") {
    const std::string& want = f.values.front();
    if (want == "null")
      result = v.is_null();
    else
      result = v.is_boolean() && v.get<bool>() == (want == "true");
  } else if (v.is_null()) {
    return false;  // as in SQL, a comparison with null is never true, negated or not
  } else if (f.op == "eq") {
    result = text_of(v) == f.values.front();
  } else if (f.op == "neq") {
    result = text_of(v) != f.values.front();
  } else if (f.op == "in") {
    std::string t = text_of(v);
    for (const auto& candidate : f.values)
      if (candidate == t) result = true;
  }
  return f.negated ? !result : result;
}

}  // namespace qpos::service::rest
