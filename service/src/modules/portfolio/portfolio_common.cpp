#include "modules/portfolio/portfolio_common.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/request_hash.h"
#include "store/db.h"

namespace qpos::service::portfolio {
using nlohmann::json;

std::string credit_method_id(sql::Db& db, const std::string& tenant_id) {
  sql::Stmt c(db, "SELECT json_extract(credit_settings, '$.paymentMethodId') FROM tenant_settings WHERE tenant_id = ?1");
  c.bind(1, tenant_id);
  return c.step() && !c.is_null(0) ? c.text(0) : std::string();
}

std::optional<RealPaymentMethod> real_payment_method(sql::Db& db, const std::string& tenant_id,
                                                     const std::string& method_id) {
  sql::Stmt s(db, "SELECT id, name, is_default FROM payment_methods WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  s.bind(1, tenant_id).bind(2, method_id);
  if (!s.step()) return std::nullopt;
  RealPaymentMethod m{s.text(0), s.text(1), "other"};
  const bool is_default = s.integer(2) != 0;
  const PaymentRole role = payment_role(m.id, m.name, is_default, credit_method_id(db, tenant_id));
  if (!is_real_money(role)) return std::nullopt;
  if (role == PaymentRole::Cash) m.method_class = "cash";
  return m;
}

bool branch_exists(sql::Db& db, const std::string& tenant_id, const std::string& branch_id) {
  sql::Stmt s(db, "SELECT 1 FROM branches WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  s.bind(1, tenant_id).bind(2, branch_id);
  return s.step();
}

std::string branch_name(sql::Db& db, const std::string& tenant_id, const std::string& branch_id) {
  sql::Stmt s(db, "SELECT name FROM branches WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, branch_id);
  return s.step() ? s.text(0) : "";
}

std::string request_fingerprint(const json& fields) { return body_hash_without_key(fields, "requestId"); }

Failure coded(int status, const std::string& code, const std::string& message) {
  return failure(status, message, code);
}

std::optional<std::int64_t> whole_pesos(const json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace qpos::service::portfolio
