/*
 * Builds the starting data of a new business in memory and then writes it through one transaction.
 * The request and the list of hashed users run in parallel, joined by index, and both must hold at
 * least one user. Ids are generated before any tenant row is written, so branches, memberships and
 * the credit method can refer to each other. Users go in first, then the tenant, then display
 * names and cash register state, and the setup record comes last, before the commit.
 */
#include "modules/setup/setup_tenant.h"

#include "common/crypto.h"
#include "modules/cash/cash_sqlite_ops.h"
#include "modules/team/team_rules.h"
#include "modules/team/team_store.h"
#include "store/tenant_rows.h"

namespace qpos::service::setup {
namespace {
using nlohmann::json;

// Each call makes a fresh id, so an option that is referred to elsewhere must be kept and its id
// read back, not built again.
NamedOption option(const std::string& name, bool is_default = false) { return NamedOption{uuid_v4(), name, is_default}; }

// The legal name goes under businessName and the everyday name under tradeName. The NIT and its
// check digit stay in separate keys here, while the branding joins them. The request carries no
// invoice authorization, so those texts start empty and the range starts as 1 to 1.
json billing_profile(const SetupRequest& r) {
  return {{"address", r.address},
          {"businessName", r.legal_name},
          {"city", r.city},
          {"country", "Colombia"},
          {"defaultPrintFormat", r.print_format},
          {"department", r.department},
          {"documentFooter", r.invoice_message},
          {"economicActivityCode", r.economic_activity_code},
          {"email", r.business_email},
          {"electronicPrefix", "FE"},
          {"identificationType", r.identification_type},
          {"invoiceAuthorizationDate", ""},
          {"invoiceAuthorizationFrom", ""},
          {"invoiceAuthorizationTo", ""},
          {"invoiceRangeFrom", 1},
          {"invoiceRangeTo", 1},
          {"invoiceResolutionNumber", ""},
          {"phone", r.phone},
          {"remittancePrefix", "REM"},
          {"socialMedia", r.social_media},
          {"taxId", r.nit},
          {"taxResponsibilities", r.tax_responsibilities},
          {"taxpayerType", r.taxpayer_type},
          {"tradeName", r.business_name},
          {"verificationDigit", r.verification_digit},
          {"website", r.website}};
}

// Only builds values and writes nothing. Management users become "owner" and the others get the
// operator role.
TenantSetup tenant_of(const SetupRequest& r, const std::vector<User>& users) {
  TenantSetup t;
  t.id = uuid_v4();
  t.display_name = r.business_name;
  // With a check digit the text is joined by a hyphen, as in "901234567-7"; without one it is the
  // bare number.
  t.branding = sql::default_branding(r.verification_digit.empty() ? r.nit : r.nit + "-" + r.verification_digit);
  for (std::size_t i = 0; i < users.size(); ++i)
    t.memberships.push_back({t.id, users[i].id, r.users[i].direction ? "owner" : team::kOperatorRole, "active"});
  t.branches = {option(r.branch_name, true)};
  t.locations = {option(r.warehouse_name, true)};
  t.price_lists = {option("Precio público", true)};
  // The counter sells only with a seller: without one named, whoever leads
  // the business sells ("Déjalo vacío si por ahora vendes tú").
  t.sellers = {option(r.seller_name.empty() ? r.users.front().display_name : r.seller_name, true)};
  // Exactly one method ends up as default: Efectivo wherever it stands in the list, otherwise the
  // first one. Tarjeta, Efectivo marks Efectivo; Tarjeta, Transferencia marks Tarjeta.
  for (const auto& name : r.payment_methods) t.payment_methods.push_back(option(name, name == "Efectivo"));
  if (!t.payment_methods.empty() && r.payment_methods.front() != "Efectivo" &&
      std::find(r.payment_methods.begin(), r.payment_methods.end(), "Efectivo") == r.payment_methods.end())
    t.payment_methods.front().is_default = true;
  std::string credit_method;
  // Added after the default is chosen, so own credit never becomes the default method. Its id is
  // kept to link the credit settings to it.
  if (r.credit_enabled) {
    t.payment_methods.push_back(option("Crédito propio"));
    credit_method = t.payment_methods.back().id;
  }
  Customer walk_in;
  walk_in.id = uuid_v4();
  walk_in.name = "Consumidor final";
  walk_in.document_number = "222222222222";
  walk_in.city = r.city;
  t.customers = {walk_in};
  t.billing_profile = billing_profile(r);
  t.credit_settings = {{"blockOverdueSales", true},        {"chargeInterest", false},
                       {"enabled", r.credit_enabled},      {"installmentCount", 1},
                       {"limitActiveCreditSales", false},  {"maxActiveCreditSales", 2},
                       {"monthlyInterestRate", 0},         {"paymentPlan", "full"},
                       {"termDays", r.credit_term_days}};
  // The key is present only when credit is enabled; the other settings are stored in both cases.
  if (!credit_method.empty()) t.credit_settings["paymentMethodId"] = credit_method;
  return t;
}

}  // namespace

// IF NOT EXISTS lets this run again on a database that has the table, but it also means that
// editing a column or a CHECK here does not alter a table already created.
const char* const kSchema = R"sql(
-- One row per business made by the setup wizard; written last, so a
-- business without it was never made.
CREATE TABLE IF NOT EXISTS tenant_setups (
  tenant_id TEXT PRIMARY KEY REFERENCES tenants(id),
  slug TEXT NOT NULL UNIQUE,
  cash_rule TEXT NOT NULL CHECK (cash_rule IN ('shift', 'daily')),
  electronic_invoice TEXT NOT NULL CHECK (electronic_invoice IN ('activate', 'already-active', 'later')),
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql";

// Each failed write returns before the commit, so the work done up to then is not kept.
Result<CreatedTenant> SetupDb::create(const SetupRequest& r, const std::vector<User>& users, const std::string& at) {
  auto db = pool_.acquire();
  sql::Transaction tx(*db);
  for (const auto& u : users)
    if (auto written = sql::write_user(*db, u); !written) return written.error();
  const TenantSetup t = tenant_of(r, users);
  if (auto written = sql::write_tenant(*db, t); !written) return written.error();
  for (std::size_t i = 0; i < users.size(); ++i) team::write_display_name(*db, t.id, users[i].id, r.users[i].display_name);

  // Each responsible person hands over their own register ("shift"), or the
  // day has one opening and one closing ("daily").
  const std::string branch_id = t.branches.front().id;
  // These settings and the opening balance belong to the first branch, the only one a new tenant
  // has.
  cash::RegisterSettings rules;
  rules.require_cashier_handoff = r.cash_rule == "shift";
  cash::save_register_settings(*db, t.id, branch_id, rules, users.front().id, at);
  // The opening balance is recorded in the name of the first user, whom read_user has already
  // required to be management.
  const cash::Actor owner{t.id, users.front().id, "owner", at};
  if (auto set = cash::sqlite_ops::set_initial_balance(*db, owner, branch_id, r.initial_cash_balance_cop); !set)
    return set.error();

  // The slug carries a piece of the id: two shops may share a name.
  const std::string slug = slug_of(r.business_name) + "-" + t.id.substr(0, 8);
  // The slug column is unique and tenant_id refers to tenants, so this insert has to follow
  // write_tenant.
  sql::Stmt record(*db,
                   "INSERT INTO tenant_setups (tenant_id, slug, cash_rule, electronic_invoice, created_by, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  record.bind(1, t.id).bind(2, slug).bind(3, r.cash_rule).bind(4, r.electronic_invoice);
  record.bind(5, users.front().id).bind(6, at).run();
  tx.commit();
  return CreatedTenant{t.id, t.display_name, slug, users.front(), users.size()};
}

}  // namespace qpos::service::setup
