#pragma once
// What a payment method or a customer is to the counter. A tenant names its
// methods and customers freely; these rules, kept here once, give them their
// role, and the bootstraps hand the result to the interface so it never
// guesses from names itself.
#include <string>

#include <nlohmann/json.hpp>

namespace qpos::service {

// Cash: money into the drawer. Credit: the business's own credit (the method
// of the credit settings, or one named "Crédito propio"). Advance and
// CreditNote spend what the customer already holds. Other: any other real
// money (transfers, cards, QR).
enum class PaymentRole { Cash, Other, Credit, Advance, CreditNote };

// `credit_method_id` is the method of the tenant's credit settings (may be empty).
PaymentRole payment_role(const std::string& method_id, const std::string& name, bool is_default,
                         const std::string& credit_method_id);

// "cash", "other", "own_credit", "advance" or "credit_note", as the bootstraps say it.
const char* payment_role_key(PaymentRole role);

// Money that really changes hands (cash or other), as collections, advances
// and refunds need.
inline bool is_real_money(PaymentRole role) { return role == PaymentRole::Cash || role == PaymentRole::Other; }

inline constexpr const char* kGenericConsumerDocument = "222222222222";

// The generic walk-in customer ("Consumidor final", or the document
// 222222222222 however it is punctuated), who cannot buy on credit or hold advances.
bool is_generic_consumer(const std::string& name, const std::string& document_number);

// Adds "role" to every method of a bootstrap's list ({id, name, isDefault}).
void describe_payment_methods(nlohmann::json& methods, const std::string& credit_method_id);

// Adds "role" to every entry of doc["paymentMethods"] and "isGenericConsumer"
// to every entry of doc["customers"] of a commercial bootstrap.
void describe_commercial_bootstrap(nlohmann::json& doc);

}  // namespace qpos::service
