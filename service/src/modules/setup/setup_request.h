#pragma once
// The creation request of the setup wizard, read and checked apart from the
// database: every rule the wizard applies is applied again here, since anyone
// may post this body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service::setup {

inline constexpr std::size_t kMaxUsers = 20;

struct NewUser {
  std::string display_name;  // trimmed
  std::string username;      // trimmed, lower case
  std::string email;         // trimmed, lower case
  std::string password;      // as typed
  bool direction = false;    // management ("direction") or an operator
};

struct SetupRequest {
  std::vector<NewUser> users;  // the first is management
  std::string business_name, legal_name, taxpayer_type, identification_type;
  std::string nit, verification_digit;
  std::string department, city, address, business_email, phone;
  std::string economic_activity_code, tax_responsibilities;
  std::string branch_name, warehouse_name, seller_name;
  std::vector<std::string> payment_methods;  // known names, in the wizard's order
  bool credit_enabled = false;
  int credit_term_days = 30;
  std::string cash_rule;  // "shift" or "daily"
  std::int64_t initial_cash_balance_cop = 0;
  std::string print_format;  // "ticket" or "letter"
  std::string invoice_message, website, social_media;
  std::string electronic_invoice;  // "activate", "already-active" or "later"
};

// The request of a POST /v1/setup/tenants body, or a 400 with the Spanish
// reason (the first rule the body breaks).
Result<SetupRequest> read_setup_request(const nlohmann::json& body);

// The address-friendly name of a business: "Tienda Doña Ana" → "tienda-dona-ana".
std::string slug_of(const std::string& name);

}  // namespace qpos::service::setup
