#pragma once
// Small rules shared by the customers, payments and advances of the area.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/counter_roles.h"
#include "common/result.h"
#include "common/text.h"
#include "common/dates.h"

namespace qpos::service {
namespace sql {
class Db;
}

namespace portfolio {

// A method of payment that can carry real money in or out: active, of the
// tenant, and neither the business's own credit nor an advance or credit note
// (those move balances, not money).
// The method the tenant's credit settings name as its own credit ("" when none).
std::string credit_method_id(sql::Db& db, const std::string& tenant_id);

struct RealPaymentMethod {
  std::string id;
  std::string name;
  std::string method_class;  // "cash" or "other"
};
std::optional<RealPaymentMethod> real_payment_method(sql::Db& db, const std::string& tenant_id,
                                                     const std::string& method_id);

bool branch_exists(sql::Db& db, const std::string& tenant_id, const std::string& branch_id);
std::string branch_name(sql::Db& db, const std::string& tenant_id, const std::string& branch_id);



// The request body's canonical text without its request id, so a repeated
// request can be told apart from a different one under the same id.
std::string request_fingerprint(const nlohmann::json& fields);

// A Failure whose code word the hosted procedures answer and the interface
// maps to its text.
Failure coded(int status, const std::string& code, const std::string& message);

// The text of an integer field or a whole-number JSON value.
std::optional<std::int64_t> whole_pesos(const nlohmann::json& value);

inline constexpr std::int64_t kMaxAmountCop = 999'999'999'999;

}  // namespace portfolio
}  // namespace qpos::service
