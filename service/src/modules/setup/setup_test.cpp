// Creating a business from the setup wizard, through Api::handle.
#include <gtest/gtest.h>

#include "http/test_support.h"
#include "modules/setup/setup_throttle.h"
#include "store/db.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

json user(const std::string& name, const std::string& username, const std::string& email,
          const std::string& role = "operator") {
  return {{"displayName", name}, {"username", username}, {"email", email}, {"password", "secreto1"}, {"role", role}};
}

// What the wizard posts for a shop with an owner and one cashier.
json valid_body() {
  return {{"address", "Calle 10 # 5-20"},
          {"branchName", "Sede Centro"},
          {"businessEmail", "Hola@Panaderia.co"},
          {"businessName", "Panadería Doña Ana"},
          {"cashRule", "daily"},
          {"city", "Medellín"},
          {"creditEnabled", true},
          {"creditTermDays", 15},
          {"department", "Antioquia"},
          {"economicActivityCode", "1081"},
          {"electronicInvoice", "later"},
          {"identificationType", "NIT"},
          {"initialCashBalanceCop", 150000},
          {"invoiceMessage", "¡Gracias por tu compra! Vuelve pronto."},
          {"legalName", "Panadería Doña Ana S.A.S."},
          {"nit", "800197268"},
          {"paymentMethods", {"Efectivo", "Transferencia"}},
          {"phone", "3001234567"},
          {"printFormat", "ticket"},
          {"sellerName", "Luis"},
          {"socialMedia", "@donaana"},
          {"taxResponsibilities", "05 · 49"},
          {"taxpayerType", "Persona jurídica"},
          {"users",
           {user("Ana Restrepo", "Ana.Duena", "ana@panaderia.co", "direction"),
            user("Luis Caja", "luis.caja", "luis@panaderia.co")}},
          {"verificationDigit", "4"},
          {"warehouseName", "Bodega principal"},
          {"website", "panaderia.co"}};
}

class SetupEndpoint : public ServiceTest {
 protected:
  HttpResponse create(const json& body) { return call("POST", "/v1/setup/tenants", body.dump()); }

  std::int64_t rows(const std::string& table) {
    sql::Db db(database_);
    sql::Stmt s(db, "SELECT COUNT(*) FROM " + table);
    s.step();
    return s.integer(0);
  }

  // Row counts of everything a creation writes.
  std::map<std::string, std::int64_t> census() {
    std::map<std::string, std::int64_t> out;
    for (const char* table : {"users", "tenants", "tenant_memberships", "tenant_branding", "branches", "locations",
                              "price_lists", "sellers", "payment_methods", "customers", "tenant_settings",
                              "team_member_profiles", "cash_register_settings", "cash_initial_balances",
                              "cash_initial_balance_changes", "tenant_setups"})
      out[table] = rows(table);
    return out;
  }
};

TEST_F(SetupEndpoint, CreatesTheBusinessAndSignsInItsFirstUser) {
  auto r = create(valid_body());
  ASSERT_EQ(r.status, 201) << r.body;
  const json answer = json_of(r);
  EXPECT_EQ(answer["configurationSaved"], true);
  EXPECT_EQ(answer["tenantName"], "Panadería Doña Ana");
  EXPECT_EQ(answer["userCount"], 2);
  const std::string tenant = answer["tenantId"];
  EXPECT_EQ(answer["tenantSlug"], "panaderia-dona-ana-" + tenant.substr(0, 8));
  ASSERT_TRUE(answer["session"]["refreshToken"].is_string());

  // The returned session is a real one of the first user, in the new tenant only.
  Session owner{answer["session"]["accessToken"], answer["session"]["refreshToken"], ""};
  auto boot = pos("GET", "/v1/commercial/bootstrap", owner, tenant);
  ASSERT_EQ(boot.status, 200) << boot.body;
  const json doc = json_of(boot);
  ASSERT_EQ(doc["branches"].size(), 1u);
  EXPECT_EQ(doc["branches"][0]["name"], "Sede Centro");
  EXPECT_EQ(doc["sellers"][0]["name"], "Luis");
  std::vector<std::string> methods;
  for (const auto& m : doc["paymentMethods"]) methods.push_back(m["name"]);
  EXPECT_EQ(methods, (std::vector<std::string>{"Efectivo", "Transferencia", "Crédito propio"}));
  EXPECT_EQ(doc["paymentMethods"][0]["isDefault"], true);
  EXPECT_EQ(doc["creditSettings"]["enabled"], true);
  EXPECT_EQ(doc["creditSettings"]["termDays"], 15);
  EXPECT_EQ(doc["creditSettings"]["paymentMethodId"], doc["paymentMethods"][2]["id"]);
  EXPECT_EQ(doc["billingProfile"]["taxId"], "800197268");
  EXPECT_EQ(doc["billingProfile"]["verificationDigit"], "4");
  EXPECT_EQ(doc["billingProfile"]["email"], "hola@panaderia.co");
  EXPECT_EQ(doc["billingProfile"]["tradeName"], "Panadería Doña Ana");
  EXPECT_EQ(doc["billingProfile"]["documentFooter"], "¡Gracias por tu compra! Vuelve pronto.");
  EXPECT_EQ(pos("GET", "/v1/commercial/bootstrap", owner, tenant_id("Tienda Demo")).status, 403);

  // Without a seller named, the one who leads the business sells.
  json alone = valid_body();
  alone["sellerName"] = "";
  alone["users"] = {user("Marta Gómez", "marta", "marta@otra.co", "direction")};
  auto other = json_of(create(alone));
  Session marta{other["session"]["accessToken"], other["session"]["refreshToken"], ""};
  auto sellers = json_of(pos("GET", "/v1/commercial/bootstrap", marta, other["tenantId"]))["sellers"];
  ASSERT_EQ(sellers.size(), 1u);
  EXPECT_EQ(sellers[0]["name"], "Marta Gómez");

  // The opening balance is set, so the first shift opens without another authorisation.
  const std::string branch = doc["branches"][0]["id"];
  auto cash = json_of(pos("GET", "/v1/cash-register/status?branchId=" + branch, owner, tenant));
  EXPECT_EQ(cash["initialBalanceCop"], 150000) << cash.dump();
  EXPECT_EQ(cash["initialBalanceRequired"], false);

  // The second user signs in by user name and is an operator, shown by name.
  auto luis = call("POST", "/v1/auth/username-login", json{{"username", "luis.caja"}, {"password", "secreto1"}}.dump());
  ASSERT_EQ(luis.status, 200) << luis.body;
  auto team = json_of(pos("GET", "/v1/settings/operators", owner, tenant))["operators"];
  ASSERT_EQ(team.size(), 1u) << team.dump();
  EXPECT_EQ(team[0]["displayName"], "Luis Caja");
  EXPECT_EQ(store_->active_role(store_->user_by_username("ana.duena")->id, tenant), "owner");
  EXPECT_EQ(store_->active_role(store_->user_by_username("luis.caja")->id, tenant), "cashier");
}

TEST_F(SetupEndpoint, RefusesWhatTheWizardWouldRefuseAndWritesNothing) {
  auto with = [](const char* key, json value) {
    json b = valid_body();
    b[key] = std::move(value);
    return b;
  };
  auto users = [](std::vector<json> list) {
    json b = valid_body();
    b["users"] = list;
    return b;
  };
  json twenty_one = json::array();
  twenty_one.push_back(user("Ana Restrepo", "ana", "ana@panaderia.co", "direction"));
  for (int i = 1; i <= 20; ++i)
    twenty_one.push_back(user("Cajero " + std::to_string(i), "caja" + std::to_string(i),
                              "caja" + std::to_string(i) + "@panaderia.co"));
  struct Case {
    const char* what;
    json body;
    std::string message;
  } cases[] = {
      {"NIT with letters", with("nit", "80019726A"),
       "El NIT o cédula lleva solo números: escríbelo sin puntos, guiones ni letras."},
      {"NIT with dots", with("nit", "800.197.268"),
       "El NIT o cédula lleva solo números: escríbelo sin puntos, guiones ni letras."},
      {"short NIT", with("nit", "12"), "El NIT o cédula debe tener entre 3 y 40 caracteres."},
      {"check digit of another NIT", with("verificationDigit", "5"),
       "El dígito de verificación no corresponde al NIT. Revísalo en tu RUT."},
      {"repeated user name, other case",
       users({user("Ana Restrepo", "Ana.Caja", "ana@panaderia.co", "direction"),
              user("Otra Ana", "ana.caja", "otra@panaderia.co")}),
       "El nombre de usuario ana.caja está repetido. Cada persona necesita el suyo."},
      {"repeated e-mail",
       users({user("Ana Restrepo", "ana", "ana@panaderia.co", "direction"),
              user("Luis Caja", "luis", " ANA@panaderia.co ")}),
       "El correo ana@panaderia.co está repetido. Cada persona necesita el suyo."},
      {"21 users", with("users", twenty_one),
       "El setup admite máximo 20 usuarios. Podrás sumar más desde Configuración."},
      {"no users", with("users", json::array()), "Crea al menos el usuario de Dirección."},
      {"first user an operator", users({user("Luis Caja", "luis", "luis@panaderia.co")}),
       "El usuario principal debe ser de Dirección."},
      {"user name with @", users({user("Ana Restrepo", "ana@caja", "ana@panaderia.co", "direction")}),
       "El nombre de usuario de el usuario principal debe tener entre 3 y 40 caracteres: letras, números, punto, "
       "guion o guion bajo."},
      {"short password",
       users({{{"displayName", "Ana"}, {"username", "ana"}, {"email", "ana@x.co"}, {"password", "12345"},
               {"role", "direction"}}}),
       "Usa una clave de al menos 6 caracteres."},
      {"business e-mail", with("businessEmail", "hola@panaderia"), "Escribe un correo del negocio válido."},
      {"blank legal name", with("legalName", "  "), "Escribe el nombre o razón social como aparece en el RUT."},
      {"unknown payment method", with("paymentMethods", {"Efectivo", "Bitcoin"}),
       "Elige los medios de pago entre los que ofrece el setup."},
      {"no payment method", with("paymentMethods", json::array()), "Elige al menos un medio de pago."},
      {"negative balance", with("initialCashBalanceCop", -1),
       "La base inicial de caja es un valor en pesos, solo con números."},
      {"balance as text", with("initialCashBalanceCop", "1.000"),
       "La base inicial de caja es un valor en pesos, solo con números."},
      {"credit term", with("creditTermDays", 20), "Elige un plazo de crédito de 7, 15, 30, 45 o 60 días."},
      {"message over 140", with("invoiceMessage", std::string(141, 'a')),
       "El campo invoiceMessage admite máximo 140 caracteres."},
      {"cash rule", with("cashRule", "weekly"), "Elige cuándo abres y cierras caja."},
  };
  const auto before = census();
  for (const auto& c : cases) {
    auto r = create(c.body);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.what;
    // Each case counts as an attempt; the limit is not what is tested here.
    remote_address_ = "10.1.0." + std::to_string(&c - cases);
  }
  EXPECT_EQ(census(), before);
}

TEST_F(SetupEndpoint, RefusesAccountsThatExistWithoutNamingTheirBusiness) {
  struct Case {
    json first;
    std::string message;
  } cases[] = {
      {user("Otro Dueño", "DUENO", "nuevo@panaderia.co", "direction"), "El nombre de usuario dueno ya está en uso. Elige otro."},
      {user("Otro Cajero", "nuevo", "Cajero@Demo.local", "direction"),
       "El correo cajero@demo.local ya tiene una cuenta. Usa otro o ingresa con esa cuenta."},
  };
  const auto before = census();
  for (const auto& c : cases) {
    json body = valid_body();
    body["users"][0] = c.first;
    auto r = create(body);
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message);
    EXPECT_EQ(r.body.find("Tienda Demo"), std::string::npos);
  }
  EXPECT_EQ(census(), before);
}

// The setup record is the last row written: when it cannot be written, the
// users, the tenant and all its configuration go back with it.
TEST_F(SetupEndpoint, AFailureAtTheLastInsertLeavesNothing) {
  sql::Db db(database_);
  if (db.engine() == sql::Engine::postgresql) {
    db.exec(
        "CREATE FUNCTION refuse_setups() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
        "RAISE EXCEPTION 'disk full'; END $f$; "
        "CREATE TRIGGER refuse_setups BEFORE INSERT ON tenant_setups FOR EACH ROW EXECUTE FUNCTION refuse_setups()");
  } else {
    db.exec("CREATE TRIGGER refuse_setups BEFORE INSERT ON tenant_setups BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  const auto before = census();
  auto r = create(valid_body());
  EXPECT_EQ(r.status, 500) << r.body;
  EXPECT_EQ(census(), before);
  EXPECT_FALSE(store_->user_by_email("ana@panaderia.co"));
  EXPECT_FALSE(store_->user_by_username("luis.caja"));
  log_.clear();  // the refused write is expected
}

TEST_F(SetupEndpoint, LimitsAttemptsPerAddressAndInTotal) {
  json bad = valid_body();
  bad["nit"] = "x";
  remote_address_ = "10.9.0.1";
  for (int i = 0; i < setup::kAttemptsPerAddress; ++i) ASSERT_EQ(create(bad).status, 400) << i;
  auto refused = create(valid_body());
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(json_of(refused)["error"]["message"], setup::kTooManySetups);
  bool has_retry = false;
  for (const auto& [name, value] : refused.headers)
    if (name == "Retry-After") has_retry = std::stoll(value) > 0;
  EXPECT_TRUE(has_retry);

  remote_address_ = "10.9.0.2";
  EXPECT_EQ(create(bad).status, 400) << "another address still may try";
  now_ += setup::kWindowSeconds;
  remote_address_ = "10.9.0.1";
  EXPECT_EQ(create(bad).status, 400) << "an hour later the address may try again";

  // Many addresses together reach the limit of the whole service.
  for (int i = 1; i < setup::kAttemptsInTotal; ++i) {
    remote_address_ = "10.8." + std::to_string(i / 200) + "." + std::to_string(i % 200);
    ASSERT_EQ(create(bad).status, 400) << i;
  }
  remote_address_ = "10.7.0.1";
  EXPECT_EQ(create(bad).status, 429);
}

TEST_F(SetupEndpoint, ASettingClosesCreation) {
  ApiConfig closed;
  closed.publishable_key = kTestKey;
  closed.token_secret = "test-secret-0123456789abcdef0123456789abcdef";
  closed.public_setup = false;
  closed.clock = [this] { return now_; };
  api_ = std::make_unique<Api>(*store_, closed);
  const auto before = census();
  auto r = create(valid_body());
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(json_of(r)["error"]["message"],
            "La creación de negocios está cerrada en este servicio. Ingresa con tu usuario.");
  EXPECT_EQ(census(), before);
}

TEST_F(SetupEndpoint, CapsTheBodyBeforeReadingIt) {
  HttpRequest head;
  head.method = "POST";
  head.path = "/v1/setup/tenants";
  head.headers["Content-Length"] = std::to_string(65 * 1024);
  auto early = api_->refuse_before_body(head);
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->status, 413);

  json body = valid_body();
  body["website"] = std::string(70 * 1024, 'a');
  EXPECT_EQ(create(body).status, 413);
  EXPECT_EQ(call("GET", "/v1/setup/tenants").status, 405);
}

}  // namespace
}  // namespace qpos::service::testing
