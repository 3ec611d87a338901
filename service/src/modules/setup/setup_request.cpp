/*
 * Turns the parsed JSON body of a setup request into a SetupRequest, or into a 400 failure
 * carrying the message of the first rule that fails. A table drives the reading of the plain
 * texts, which are trimmed and measured in one loop; the checks after it rely on those stored
 * values. Users are read one at a time and then compared with each other, so only duplicates
 * within the same body are caught here. Nothing touches the database. The slug helper at the end
 * is separate from the reading and works on the business name alone.
 */
#include "modules/setup/setup_request.h"

#include <algorithm>
#include <regex>
#include <set>

#include "common/money.h"
#include "common/tax_id.h"
#include "common/text.h"
#include "modules/team/team_rules.h"

namespace qpos::service::setup {
namespace {
using nlohmann::json;

// Entries are matched exactly, including case and the spaces around the slash. The literal
// "Efectivo" is also compared in tenant_of to pick the default method, so renaming it here means
// renaming it there.
const char* const kPaymentMethods[] = {"Efectivo", "Tarjeta", "Transferencia", "Nequi / Daviplata"};
// The refusal text in read_setup_request spells these terms out, so a change here must be repeated
// in that message.
constexpr int kCreditTerms[] = {7, 15, 30, 45, 60};

// The pointer to member lets one loop fill a different field for each row. Rows are checked in
// table order, which decides the message a body with several blank texts receives.
struct TextRule {
  const char* key;
  std::string SetupRequest::*field;
  std::size_t max_chars;
  const char* required;  // message when blank; null for an optional text
};

// Every text of the body, trimmed, with its limit and, when it may not be
// blank, the message the wizard shows for it.
const TextRule kTexts[] = {
    {"businessName", &SetupRequest::business_name, 120, "Escribe el nombre de tu negocio."},
    {"legalName", &SetupRequest::legal_name, 200, "Escribe el nombre o razón social como aparece en el RUT."},
    {"taxpayerType", &SetupRequest::taxpayer_type, 80, nullptr},
    {"identificationType", &SetupRequest::identification_type, 80, nullptr},
    {"nit", &SetupRequest::nit, 40, "Escribe el NIT o la cédula del negocio."},
    {"verificationDigit", &SetupRequest::verification_digit, 1, nullptr},
    {"department", &SetupRequest::department, 80, "Escribe el departamento del negocio."},
    {"city", &SetupRequest::city, 80, "Escribe la ciudad del negocio."},
    {"address", &SetupRequest::address, 200, "Escribe la dirección principal del negocio."},
    {"businessEmail", &SetupRequest::business_email, 160, "Escribe el correo del negocio."},
    {"phone", &SetupRequest::phone, 40, nullptr},
    {"economicActivityCode", &SetupRequest::economic_activity_code, 20, nullptr},
    {"taxResponsibilities", &SetupRequest::tax_responsibilities, 300, nullptr},
    {"branchName", &SetupRequest::branch_name, 80, "Escribe el nombre de la primera sucursal."},
    {"warehouseName", &SetupRequest::warehouse_name, 80, "Escribe el nombre de la primera bodega."},
    {"sellerName", &SetupRequest::seller_name, 80, nullptr},
    {"cashRule", &SetupRequest::cash_rule, 10, "Elige cuándo abres y cierras caja."},
    {"printFormat", &SetupRequest::print_format, 10, "Elige el formato de impresión."},
    {"invoiceMessage", &SetupRequest::invoice_message, 140, "Escribe el mensaje para tus clientes."},
    {"website", &SetupRequest::website, 200, nullptr},
    {"socialMedia", &SetupRequest::social_media, 200, nullptr},
    {"electronicInvoice", &SetupRequest::electronic_invoice, 20, "Elige tu punto de partida con la DIAN."},
};

bool looks_like_email(const std::string& email) {
  static const std::regex rule("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$");
  return std::regex_match(email, rule);
}

// One leading letter or digit plus 2 to 39 further characters gives the 3 to 40 that the refusal
// message promises. Capitals fail, so the name must be lower-cased before it gets here.
bool valid_username(const std::string& name) {
  static const std::regex rule("^[a-z0-9][a-z0-9._-]{2,39}$");
  return std::regex_match(name, rule);
}

Failure refused(const std::string& message) { return failure(400, message); }

// The index counts from 0 but people count from 1: index 0 is the main user and index 1 reads "el
// usuario 2".
std::string user_label(std::size_t index) { return index == 0 ? "el usuario principal" : "el usuario " + std::to_string(index + 1); }

Result<NewUser> read_user(const json& item, std::size_t index) {
  if (!item.is_object()) return refused("Revisa los datos de " + user_label(index) + ".");
  // Presence and type are settled for all five keys first, because the get<std::string>() calls
  // below would throw on a value of another type.
  for (const char* key : {"displayName", "username", "email", "password", "role"})
    if (!item.contains(key) || !item[key].is_string())
      return refused("Revisa los datos de " + user_label(index) + ": falta " + key + ".");
  NewUser u;
  u.display_name = trim(item["displayName"].get<std::string>());
  u.username = trim_lower(item["username"].get<std::string>());
  u.email = trim_lower(item["email"].get<std::string>());
  u.password = item["password"].get<std::string>();
  const std::string role = item["role"].get<std::string>();
  if (role != "direction" && role != "operator") return refused("Elige el rol de " + user_label(index) + ".");
  u.direction = role == "direction";
  // Position matters: SetupDb::create signs the cash records with the first user as owner, and
  // that same user gets the session.
  if (index == 0 && !u.direction) return refused("El usuario principal debe ser de Dirección.");
  if (utf8_length(u.display_name) < 2 || utf8_length(u.display_name) > 120)
    return refused("Escribe el nombre de " + user_label(index) + " (de 2 a 120 caracteres).");
  if (!valid_username(u.username))
    return refused("El nombre de usuario de " + user_label(index) +
                   " debe tener entre 3 y 40 caracteres: letras, números, punto, guion o guion bajo.");
  if (u.email.size() > 160 || !looks_like_email(u.email))
    return refused("Escribe un correo válido para " + user_label(index) + ".");
  if (team::in_alias_domain(u.email)) return refused("Usa un correo real para " + user_label(index) + ".");
  if (auto problem = team::password_problem(u.password)) return refused(*problem);
  return u;
}

// Keeps the order of the body, which later code uses to pair each NewUser with its User by index.
Result<std::vector<NewUser>> read_users(const json& body) {
  auto it = body.find("users");
  if (it == body.end() || !it->is_array() || it->empty()) return refused("Crea al menos el usuario de Dirección.");
  if (it->size() > kMaxUsers) return refused("El setup admite máximo 20 usuarios. Podrás sumar más desde Configuración.");
  std::vector<NewUser> users;
  std::set<std::string> usernames, emails;
  for (std::size_t i = 0; i < it->size(); ++i) {
    auto user = read_user((*it)[i], i);
    if (!user) return user.error();
    // insert reports false when the value is already in the set. Names arrive trimmed and
    // lower-cased from read_user, so "Ana" and " ana " count as the same person.
    if (!usernames.insert(user->username).second)
      return refused("El nombre de usuario " + user->username + " está repetido. Cada persona necesita el suyo.");
    if (!emails.insert(user->email).second)
      return refused("El correo " + user->email + " está repetido. Cada persona necesita el suyo.");
    users.push_back(std::move(*user));
  }
  return users;
}

}  // namespace

Result<SetupRequest> read_setup_request(const json& body) {
  SetupRequest r;
  for (const auto& rule : kTexts) {
    auto it = body.find(rule.key);
    if (it != body.end() && !it->is_null() && !it->is_string())
      return refused(std::string("El campo ") + rule.key + " debe ser un texto.");
    // A missing key, a null and a text of only spaces all become the empty string, so each is
    // refused when the row has a message and accepted when it has none.
    std::string value = it != body.end() && it->is_string() ? trim(it->get<std::string>()) : std::string();
    if (value.empty() && rule.required) return refused(rule.required);
    if (utf8_length(value) > rule.max_chars)
      return refused(std::string("El campo ") + rule.key + " admite máximo " + std::to_string(rule.max_chars) +
                     " caracteres.");
    r.*(rule.field) = std::move(value);
  }
  r.business_email = trim_lower(r.business_email);
  if (!looks_like_email(r.business_email)) return refused("Escribe un correo del negocio válido.");

  // A NIT or cédula is digits; the check digit, when given, must be DIAN's.
  if (r.nit.size() < 3) return refused("El NIT o cédula debe tener entre 3 y 40 caracteres.");
  if (!all_digits(r.nit))
    return refused("El NIT o cédula lleva solo números: escríbelo sin puntos, guiones ni letras.");
  if (!r.verification_digit.empty()) {
    if (!all_digits(r.verification_digit)) return refused("El dígito de verificación es un solo número.");
    // Reached only when a digit was sent. The text is one character long by its table limit and
    // numeric by the check above, so subtracting '0' gives its value: '7' becomes 7. A NIT for
    // which no digit can be computed is refused too.
    auto expected = nit_check_digit(r.nit);
    if (!expected || *expected != r.verification_digit[0] - '0')
      return refused("El dígito de verificación no corresponde al NIT. Revísalo en tu RUT.");
  }

  auto users = read_users(body);
  if (!users) return users.error();
  r.users = std::move(*users);

  auto methods = body.find("paymentMethods");
  if (methods == body.end() || !methods->is_array() || methods->empty())
    return refused("Elige al menos un medio de pago.");
  for (const auto& m : *methods) {
    // Testing is_string first makes a number or an object in the list count as unknown, and *known
    // is read only after the end check.
    const char* const* known = std::find_if(std::begin(kPaymentMethods), std::end(kPaymentMethods),
                                            [&](const char* name) { return m.is_string() && m == name; });
    if (known == std::end(kPaymentMethods)) return refused("Elige los medios de pago entre los que ofrece el setup.");
    // Repeats are dropped silently and first appearances keep their order: Tarjeta, Efectivo,
    // Tarjeta gives Tarjeta, Efectivo. Without this, tenant_of would create the same method twice.
    if (std::find(r.payment_methods.begin(), r.payment_methods.end(), *known) == r.payment_methods.end())
      r.payment_methods.push_back(*known);
  }

  auto credit = body.find("creditEnabled");
  if (credit == body.end() || !credit->is_boolean()) return refused("Indica si darás crédito propio.");
  r.credit_enabled = credit->get<bool>();
  // The term is required even when credit is off, since it is stored in the tenant's credit
  // settings either way. A decimal such as 30.0 is not an integer to the JSON library and is
  // refused.
  auto term = body.find("creditTermDays");
  if (term == body.end() || !term->is_number_integer() ||
      std::find(std::begin(kCreditTerms), std::end(kCreditTerms), term->get<std::int64_t>()) == std::end(kCreditTerms))
    return refused("Elige un plazo de crédito de 7, 15, 30, 45 o 60 días.");
  r.credit_term_days = term->get<int>();

  if (r.cash_rule != "shift" && r.cash_rule != "daily") return refused("Elige cuándo abres y cierras caja.");
  // Zero is a valid opening balance, but the key must be present. The upper bound is inclusive.
  auto balance = body.find("initialCashBalanceCop");
  if (balance == body.end() || !balance->is_number_integer() || balance->get<std::int64_t>() < 0 ||
      balance->get<std::int64_t>() > kMaxDocumentTotalCop)
    return refused("La base inicial de caja es un valor en pesos, solo con números.");
  r.initial_cash_balance_cop = balance->get<std::int64_t>();

  if (r.print_format != "ticket" && r.print_format != "letter") return refused("Elige el formato de impresión.");
  // The table tenant_setups has a CHECK with these same three values, so a new option must be
  // added in both places.
  if (r.electronic_invoice != "activate" && r.electronic_invoice != "already-active" && r.electronic_invoice != "later")
    return refused("Elige tu punto de partida con la DIAN.");
  return r;
}

// Each run of other characters becomes a single hyphen, and none is written at the start. The
// length is tested after every append, so the result never passes 40 characters; a hyphen left at
// the end by the cut or by closing punctuation is removed. A name with nothing usable gives
// "negocio".
std::string slug_of(const std::string& name) {
  const std::string folded = fold_name(name);
  std::string out;
  for (char c : folded) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) out += c;
    else if (!out.empty() && out.back() != '-') out += '-';
    if (out.size() >= 40) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "negocio" : out;
}

}  // namespace qpos::service::setup
