#include "common/counter_roles.h"

#include "common/json_fields.h"
#include "common/text.h"

namespace qpos::service {

PaymentRole payment_role(const std::string& method_id, const std::string& name, bool is_default,
                         const std::string& credit_method_id) {
  const std::string folded = fold_name(name);
  if (!credit_method_id.empty() && method_id == credit_method_id) return PaymentRole::Credit;
  if (folded == "credito propio") return PaymentRole::Credit;
  if (folded == "anticipo") return PaymentRole::Advance;
  if (folded == "nota credito") return PaymentRole::CreditNote;
  if (folded == "efectivo" || is_default) return PaymentRole::Cash;
  return PaymentRole::Other;
}

const char* payment_role_key(PaymentRole role) {
  switch (role) {
    case PaymentRole::Cash: return "cash";
    case PaymentRole::Credit: return "own_credit";
    case PaymentRole::Advance: return "advance";
    case PaymentRole::CreditNote: return "credit_note";
    case PaymentRole::Other: return "other";
  }
  return "other";
}

bool is_generic_consumer(const std::string& name, const std::string& document_number) {
  std::string digits;
  for (char c : document_number)
    if (c >= '0' && c <= '9') digits += c;
  return fold_name(name) == "consumidor final" || digits == kGenericConsumerDocument;
}

void describe_payment_methods(nlohmann::json& methods, const std::string& credit_method_id) {
  if (!methods.is_array()) return;
  for (auto& m : methods) {
    if (!m.is_object()) continue;
    const bool is_default = m.value("isDefault", false) == true;
    m["role"] = payment_role_key(payment_role(text_field(m, "id"), text_field(m, "name"), is_default, credit_method_id));
  }
}

void describe_commercial_bootstrap(nlohmann::json& doc) {
  std::string credit_method_id;
  if (auto settings = doc.find("creditSettings"); settings != doc.end()) credit_method_id = text_field(*settings, "paymentMethodId");
  if (auto methods = doc.find("paymentMethods"); methods != doc.end()) describe_payment_methods(*methods, credit_method_id);
  if (auto customers = doc.find("customers"); customers != doc.end() && customers->is_array()) {
    for (auto& c : *customers)
      if (c.is_object()) c["isGenericConsumer"] = is_generic_consumer(text_field(c, "name"), text_field(c, "documentNumber"));
  }
}

}  // namespace qpos::service
