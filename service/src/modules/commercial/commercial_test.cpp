#include <gtest/gtest.h>

#include <algorithm>

#include "common/crypto.h"
#include "http/test_support.h"
#include "store/db.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

// The owner's commercial settings over the demo business, read back through
// the commercial bootstrap that every page loads.
class CommercialSettings : public DemoTenantTest {
 protected:
  void SetUp() override {
    DemoTenantTest::SetUp();
    owner_ = sign_in("dueno@demo.local");
    cashier_ = sign_in("cajero@demo.local");
    // A customer of their own, with nothing owed yet.
    customer_ = uuid_v4();
    sql::Stmt s(*db_,
                "INSERT INTO customers (id, tenant_id, name, document_number, phone, email, address, city, country, "
                "position) VALUES (?1, ?2, 'Cliente Crédito', '1020304050', '', '', '', 'Bogotá', 'Colombia', 99)");
    s.bind(1, customer_).bind(2, tenant_).run();
  }

  json bootstrap() { return json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_)); }

  HttpResponse put(const std::string& path, const json& body, const Session* who = nullptr) {
    return pos("PUT", path, who ? *who : owner_, tenant_, body.dump());
  }

  static json credit(json overrides = json::object()) {
    json c = {{"enabled", true},          {"termDays", 30},           {"paymentPlan", "full"},
              {"installmentCount", 1},    {"chargeInterest", false},  {"monthlyInterestRate", 0},
              {"blockOverdueSales", true}, {"limitActiveCreditSales", false}, {"maxActiveCreditSales", 2}};
    c.update(overrides);
    return c;
  }

  static bool offered(const json& boot, const std::string& id) {
    for (const auto& m : boot["paymentMethods"])
      if (m["id"] == id) return true;
    return false;
  }

  // A sale of one rice (4 500) to the test's customer, wholly on own credit.
  HttpResponse credit_sale(const std::string& credit_method) {
    json body = {{"requestId", uuid_v4()},
                 {"branchId", id_of("SELECT id FROM branches WHERE tenant_id = ?1 ORDER BY position")},
                 {"locationId", id_of("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position")},
                 {"customerId", customer_},
                 {"sellerId", id_of("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position")},
                 {"priceListId", id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position")},
                 {"documentType", "remittance"},
                 {"invoiceDiscountPercent", 0},
                 {"lines", json::array({{{"productId", id_of("SELECT id FROM products WHERE tenant_id = ?1 AND "
                                                             "reference = 'DES-001'")},
                                         {"quantity", 1},
                                         {"unitPriceCop", 4500},
                                         {"discountPercent", 0}}})},
                 {"paymentMethodId", credit_method},
                 {"payments", json::array({{{"paymentMethodId", credit_method}, {"amountCop", 4500}}})},
                 {"receivedCop", 4500}};
    return pos("POST", "/v1/sales", cashier_, tenant_, body.dump());
  }

  Session owner_, cashier_;
  std::string customer_;
};

TEST_F(CommercialSettings, CreditSettingsRefuseBadInputAndChangeNothing) {
  const json before = bootstrap()["creditSettings"];
  struct Case {
    const char* name;
    json body;
    int status;
    const Session* who = nullptr;
  };
  const Case cases[] = {
      {"a cashier", credit(), 403, &cashier_},
      {"a term not offered", credit({{"termDays", 20}}), 400},
      {"one installment by installments", credit({{"paymentPlan", "installments"}, {"installmentCount", 1}}), 400},
      {"37 installments", credit({{"paymentPlan", "installments"}, {"installmentCount", 37}}), 400},
      {"interest above 20 %", credit({{"chargeInterest", true}, {"monthlyInterestRate", 20.5}}), 400},
      {"negative interest", credit({{"monthlyInterestRate", -1}}), 400},
      {"an unknown plan", credit({{"paymentPlan", "weekly"}}), 400},
      {"a limit of 6", credit({{"limitActiveCreditSales", true}, {"maxActiveCreditSales", 6}}), 400},
      {"a switch that is not a boolean", credit({{"enabled", "yes"}}), 400},
  };
  for (const auto& c : cases) {
    auto r = put("/v1/settings/credit", c.body, c.who);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_TRUE(json_of(r)["error"]["message"].is_string()) << c.name;
  }
  EXPECT_EQ(bootstrap()["creditSettings"], before);
}

TEST_F(CommercialSettings, SavedCreditReachesTheBootstrapWithItsOwnMethod) {
  struct Case {
    const char* name;
    json body;
    json expected;  // fields of the answer
  };
  const Case cases[] = {
      {"by installments with interest",
       credit({{"termDays", 60}, {"paymentPlan", "installments"}, {"installmentCount", 36}, {"chargeInterest", true},
               {"monthlyInterestRate", 2.5}}),
       {{"termDays", 60}, {"installmentCount", 36}, {"monthlyInterestRate", 2.5}}},
      {"one payment keeps one installment", credit({{"paymentPlan", "full"}, {"installmentCount", 12}}),
       {{"paymentPlan", "full"}, {"installmentCount", 1}}},
      {"interest at the ceiling", credit({{"chargeInterest", true}, {"monthlyInterestRate", 20}}),
       {{"monthlyInterestRate", 20}}},
  };
  const std::string demo_method = method("Crédito propio");
  for (const auto& c : cases) {
    auto r = put("/v1/settings/credit", c.body);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body;
    auto saved = json_of(r)["creditSettings"];
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(saved[key], value) << c.name << " " << key;
    auto boot = bootstrap();
    EXPECT_EQ(boot["creditSettings"], saved) << c.name;
    EXPECT_EQ(boot["creditSettings"]["paymentMethodId"], demo_method) << c.name;
    EXPECT_TRUE(offered(boot, demo_method)) << c.name;
  }

  // Off: the method is no longer offered, and the page still knows which it is.
  auto off = put("/v1/settings/credit", credit({{"enabled", false}, {"paymentMethodId", "forged"}}));
  ASSERT_EQ(off.status, 200) << off.body;
  auto boot = bootstrap();
  EXPECT_EQ(boot["creditSettings"]["paymentMethodId"], demo_method) << "the service names the method";
  EXPECT_FALSE(offered(boot, demo_method));
  EXPECT_EQ(credit_sale(demo_method).status, 400) << "no credit while it is off";
}

TEST_F(CommercialSettings, SettingsThatNeverNamedTheMethodStillKeepItFromPassingForMoney) {
  db_->exec("UPDATE tenant_settings SET credit_settings = '{\"enabled\":false}' WHERE tenant_id = '" + tenant_ + "'");
  const std::string credit_method = method("Crédito propio");
  EXPECT_EQ(bootstrap()["creditSettings"]["paymentMethodId"], credit_method);
  const auto sales_before = count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1");
  auto r = credit_sale(credit_method);
  EXPECT_EQ(r.status, 400) << "taken as credit, which is off: " << r.body;
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1"), sales_before);
}

TEST_F(CommercialSettings, ATenantWithoutTheMethodGetsOneWhenCreditIsTurnedOn) {
  db_->exec("UPDATE tenant_settings SET credit_settings = '{}' WHERE tenant_id = '" + tenant_ + "'");
  db_->exec("DELETE FROM payment_methods WHERE name = 'Crédito propio' AND tenant_id = '" + tenant_ + "'");
  auto r = put("/v1/settings/credit", credit());
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string id = json_of(r)["creditSettings"]["paymentMethodId"].get<std::string>();
  auto boot = bootstrap();
  EXPECT_EQ(boot["creditSettings"]["paymentMethodId"], id);
  ASSERT_TRUE(offered(boot, id));
  EXPECT_EQ(credit_sale(id).status, 200) << "the new method sells on credit";
}

TEST_F(CommercialSettings, TheSaleEndpointObeysTheCreditTermsAndLimit) {
  ASSERT_EQ(put("/v1/settings/credit",
                credit({{"termDays", 60}, {"paymentPlan", "installments"}, {"installmentCount", 3},
                        {"chargeInterest", true}, {"monthlyInterestRate", 2}, {"limitActiveCreditSales", true},
                        {"maxActiveCreditSales", 2}}))
                .status,
            200);
  const std::string credit_method = method("Crédito propio");
  const std::string mine = "SELECT COUNT(*) FROM receivables WHERE tenant_id = ?1 AND customer_id = '" + customer_ + "'";
  const int expected[] = {200, 200, 409};
  for (int i = 0; i < 3; ++i) {
    auto r = credit_sale(credit_method);
    EXPECT_EQ(r.status, expected[i]) << "credit sale " << i + 1 << ": " << r.body;
  }
  EXPECT_EQ(count(mine), 2);
  // 4 500 at 2 % a month for two months, in three installments.
  const std::string terms = "SELECT interest_cop, installment_count FROM receivables WHERE tenant_id = ?1 AND customer_id = ?2";
  sql::Stmt s(*db_, terms);
  s.bind(1, tenant_).bind(2, customer_);
  while (s.step()) {
    EXPECT_EQ(s.integer(0), 180);
    EXPECT_EQ(s.integer(1), 3);
  }
}

TEST_F(CommercialSettings, TheSaleEndpointRefusesTheCreditTheSettingsDoNotAllow) {
  const std::string credit_method = method("Crédito propio");
  ASSERT_EQ(credit_sale(credit_method).status, 200) << "a first credit sale, due in 30 days";
  // The test clock stands on 2030-03-17: that receivable is now overdue.
  sql::Stmt due(*db_, "UPDATE receivables SET due_at = '2030-03-01' WHERE tenant_id = ?1");
  due.bind(1, tenant_).run();
  const std::string mine = "SELECT COUNT(*) FROM receivables WHERE tenant_id = ?1 AND customer_id = '" + customer_ + "'";
  struct Case {
    const char* name;
    json settings;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"overdue, new sales protected", credit(), 409,
       "El cliente tiene cartera vencida. Registra su pago antes de venderle a crédito."},
      {"credit turned off", credit({{"enabled", false}, {"blockOverdueSales", false}}), 400, nullptr},
      {"overdue, protection off", credit({{"blockOverdueSales", false}}), 200, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(put("/v1/settings/credit", c.settings).status, 200) << c.name;
    const auto before = count(mine);
    auto r = credit_sale(credit_method);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (c.message) {
      EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.name;
    }
    EXPECT_EQ(count(mine), before + (c.status == 200 ? 1 : 0)) << c.name;
  }
}

TEST_F(CommercialSettings, OptionsAreAddedOnceAndTheCounterKeepsOneToSellWith) {
  struct Added {
    const char* kind;
    const char* bootstrap_list;  // where the new option shows
    const char* name;
  };
  for (const Added a : {Added{"branches", "branches", "  Sede Sur "}, Added{"sellers", "sellers", "Camila Ortiz"},
                        Added{"payment-methods", "paymentMethods", "Bold"}}) {
    auto r = pos("POST", std::string("/v1/settings/") + a.kind, owner_, tenant_, json{{"name", a.name}}.dump());
    ASSERT_EQ(r.status, 200) << a.kind << ": " << r.body;
    auto option = json_of(r)["option"];
    EXPECT_EQ(option["isDefault"], false);
    const json boot = bootstrap();
    bool listed = false;
    for (const auto& o : boot[a.bootstrap_list])
      listed = listed || (o["id"] == option["id"] && o["name"] == option["name"] && o["isDefault"] == false);
    EXPECT_TRUE(listed) << a.kind;
  }
  auto location = pos("POST", "/v1/settings/locations", owner_, tenant_, json{{"name", "Bodega Sur"}}.dump());
  ASSERT_EQ(location.status, 200) << location.body;
  EXPECT_EQ(json_of(pos("GET", "/v1/inventory/bootstrap", owner_, tenant_))["locations"].size(), 3u);

  struct Refused {
    const char* name;
    std::string kind;
    json body;
    int status;
    const Session* who = nullptr;
  };
  const Refused refused[] = {
      {"a cashier", "sellers", {{"name", "Pedro Gil"}}, 403, &cashier_},
      {"one character", "sellers", {{"name", " P "}}, 400},
      {"81 characters", "sellers", {{"name", std::string(81, 'a')}}, 400},
      {"no name", "sellers", json::object(), 400},
      {"the same name spelled another way", "sellers", {{"name", "laura  GOMEZ"}}, 409},
  };
  const auto sellers = count("SELECT COUNT(*) FROM sellers WHERE tenant_id = ?1");
  for (const auto& c : refused) {
    auto r = pos("POST", "/v1/settings/" + c.kind, c.who ? *c.who : owner_, tenant_, c.body.dump());
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sellers WHERE tenant_id = ?1"), sellers);
}

TEST_F(CommercialSettings, DeactivatingRefusesTheDefaultAndTheLastActiveOption) {
  const std::string main_branch = id_of("SELECT id FROM branches WHERE tenant_id = ?1 AND is_default = 1");
  const std::string north = id_of("SELECT id FROM branches WHERE tenant_id = ?1 AND is_default = 0");
  const std::string andres = id_of("SELECT id FROM sellers WHERE tenant_id = ?1 AND is_default = 0");
  const std::string laura = id_of("SELECT id FROM sellers WHERE tenant_id = ?1 AND is_default = 1");
  auto active = [&](const std::string& kind, const std::string& id, json flag, const Session* who = nullptr) {
    return put("/v1/settings/" + kind + "/" + id + "/active", {{"active", flag}}, who);
  };
  // Leaves Laura as the only seller, and not the default, to reach the last-one rule.
  auto only_laura = [&] {
    db_->exec("UPDATE sellers SET is_default = 0 WHERE tenant_id = '" + tenant_ + "'");
  };
  struct Case {
    const char* name;
    std::string kind, id;
    json flag;
    int status;
    const Session* who = nullptr;
  };
  const Case cases[] = {
      {"a cashier", "branches", north, false, 403, &cashier_},
      {"not a boolean", "branches", north, "no", 400},
      {"unknown id", "branches", "nope", false, 404},
      {"the default branch", "branches", main_branch, false, 409},
      {"the own-credit method", "payment-methods", method("Crédito propio"), false, 409},
      {"another branch", "branches", north, false, 200},
      {"a seller", "sellers", andres, false, 200},
  };
  for (const auto& c : cases) {
    auto r = active(c.kind, c.id, c.flag, c.who);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (c.status != 200) {
      EXPECT_TRUE(json_of(r)["error"]["message"].is_string()) << c.name;
    }
  }
  auto boot = bootstrap();
  EXPECT_EQ(boot["branches"].size(), 1u);
  EXPECT_EQ(boot["branches"][0]["id"], main_branch);
  only_laura();
  auto last = active("sellers", laura, false);
  EXPECT_EQ(last.status, 409) << last.body;
  EXPECT_EQ(bootstrap()["sellers"].size(), 1u);

  // Undo brings the option back for new documents.
  ASSERT_EQ(active("branches", north, true).status, 200);
  EXPECT_EQ(bootstrap()["branches"].size(), 2u);
}

TEST_F(CommercialSettings, OnlyASuperAdministratorChangesTheTaxIdentity) {
  const json profile = bootstrap()["billingProfile"];
  json presentation = profile;
  presentation["tradeName"] = "Tienda Demo Express";
  presentation["remittancePrefix"] = " rm ";
  presentation["electronicPrefix"] = "XX";  // set by the electronic-invoicing activation, never here
  presentation["invoiceResolutionNumber"] = "123";
  auto saved = put("/v1/settings/billing-profile", presentation);
  ASSERT_EQ(saved.status, 200) << saved.body;
  auto boot = bootstrap()["billingProfile"];
  EXPECT_EQ(boot["tradeName"], "Tienda Demo Express");
  EXPECT_EQ(boot["remittancePrefix"], "RM");
  EXPECT_EQ(boot["electronicPrefix"], profile.value("electronicPrefix", json(nullptr)));
  EXPECT_EQ(boot.value("invoiceResolutionNumber", json(nullptr)), profile.value("invoiceResolutionNumber", json(nullptr)));

  struct Case {
    const char* name;
    json changes;
    int status;
    const Session* who = nullptr;
  };
  const Case refused[] = {
      {"the owner changes the NIT", {{"taxId", "900000001"}}, 403},
      {"the owner changes the business name", {{"businessName", "Otra SAS"}}, 403},
      {"a cashier", {{"tradeName", "Otra"}}, 403, &cashier_},
      {"an unknown print format", {{"defaultPrintFormat", "a4"}}, 400},
      {"a prefix of 13", {{"remittancePrefix", "ABCDEFGHIJKLM"}}, 400},
      {"an empty prefix", {{"remittancePrefix", " "}}, 400},
      {"a website of 241", {{"website", std::string(241, 'w')}}, 400},
  };
  for (const auto& c : refused) {
    json body = boot;
    body.update(c.changes);
    auto r = put("/v1/settings/billing-profile", body, c.who);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
  }
  EXPECT_EQ(bootstrap()["billingProfile"], boot) << "refusals change nothing";

  db_->exec("UPDATE users SET platform_role = 'super_admin' WHERE id = '" + owner_.user_id + "'");
  json rut = boot;
  rut["taxId"] = "900000001";
  rut["verificationDigit"] = "7a";
  auto corrected = put("/v1/settings/billing-profile", rut);
  ASSERT_EQ(corrected.status, 200) << corrected.body;
  EXPECT_EQ(bootstrap()["billingProfile"]["taxId"], "900000001");
  EXPECT_EQ(bootstrap()["billingProfile"]["verificationDigit"], "7");
  // Each saved change is kept with what it replaced and who made it.
  sql::Stmt history(*db_,
                    "SELECT previous_value, new_value, changed_by FROM commercial_settings_changes "
                    "WHERE tenant_id = ?1 AND setting = 'billing_profile'");
  history.bind(1, tenant_);
  std::vector<std::pair<std::string, std::string>> tax_ids;
  while (history.step()) {
    tax_ids.emplace_back(json::parse(history.text(0)).value("taxId", ""), json::parse(history.text(1)).value("taxId", ""));
    EXPECT_EQ(history.text(2), owner_.user_id);
  }
  std::sort(tax_ids.begin(), tax_ids.end());
  const std::string demo_tax_id = profile.value("taxId", "");
  EXPECT_EQ(tax_ids, (std::vector<std::pair<std::string, std::string>>{{demo_tax_id, "900000001"},
                                                                       {demo_tax_id, demo_tax_id}}))
      << "the presentation change and the correction; refusals leave nothing";
  rut["businessName"] = "";
  EXPECT_EQ(put("/v1/settings/billing-profile", rut).status, 400) << "the business name is required";

  // A profile saved before the city was known: the page sends the default
  // city back, which is no change of the tax identity.
  db_->exec("UPDATE users SET platform_role = '' WHERE id = '" + owner_.user_id + "'");
  json without_city = bootstrap()["billingProfile"];
  without_city.erase("city");
  {
    sql::Stmt s(*db_, "UPDATE tenant_settings SET billing_profile = ?2 WHERE tenant_id = ?1");
    s.bind(1, tenant_).bind(2, without_city.dump()).run();
  }
  json page = without_city;
  page["city"] = "Bogotá";
  EXPECT_EQ(put("/v1/settings/billing-profile", page).status, 200);
}

TEST_F(CommercialSettings, RepeatedLineBehaviourIsSavedAndRead) {
  EXPECT_EQ(bootstrap()["repeatedProductLineBehavior"], "merge");
  struct Case {
    json body;
    int status;
    const char* after;
  };
  const Case cases[] = {{{{"behavior", "separate"}}, 200, "separate"},
                        {{{"behavior", "mix"}}, 400, "separate"},
                        {json::object(), 400, "separate"},
                        {{{"behavior", "merge"}}, 200, "merge"}};
  for (const auto& c : cases) {
    auto r = put("/v1/settings/invoice-lines", c.body);
    EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
    EXPECT_EQ(bootstrap()["repeatedProductLineBehavior"], c.after) << c.body;
  }
  EXPECT_EQ(put("/v1/settings/invoice-lines", {{"behavior", "separate"}}, &cashier_).status, 403);
}

TEST_F(CommercialSettings, APriceRuleSavedHereDecidesTheSalesPrice) {
  const std::string rice = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-001'");
  const std::string list = id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position");
  const std::string distributor =
      id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position LIMIT 1 OFFSET 2");
  const json rule = {{"productId", rice}, {"sourcePriceListId", list}, {"targetPriceListId", distributor},
                     {"minimumQuantity", 2}, {"active", true}};
  auto with = [&](json changes) {
    json r = rule;
    r.update(changes);
    return r;
  };
  struct Case {
    const char* name;
    json body;
    int status;
  };
  const Case refused[] = {
      {"the same list twice", with({{"targetPriceListId", list}}), 400},
      {"a minimum of 0", with({{"minimumQuantity", 0}}), 400},
      {"a minimum above a million", with({{"minimumQuantity", 1000001}}), 400},
      {"an unknown product", with({{"productId", "nope"}}), 404},
      {"an unknown list", with({{"targetPriceListId", "nope"}}), 404},
      {"an unknown rule id", with({{"id", "nope"}}), 404},
  };
  for (const auto& c : refused) {
    auto r = put("/v1/settings/invoice-price-rules", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
  }
  EXPECT_EQ(put("/v1/settings/invoice-price-rules", rule, &cashier_).status, 403);
  EXPECT_EQ(bootstrap()["invoicePriceRules"], json::array()) << "refusals save nothing";

  auto saved = put("/v1/settings/invoice-price-rules", rule);
  ASSERT_EQ(saved.status, 200) << saved.body;
  json stored_rule = json_of(saved)["rule"];
  ASSERT_TRUE(stored_rule["id"].is_string());
  EXPECT_EQ(bootstrap()["invoicePriceRules"], json::array({stored_rule}));

  // The cashier may not change prices: the service charges what the rule says.
  auto rice_sale = [&](std::int64_t price, int quantity) {
    json body = {{"requestId", uuid_v4()},
                 {"branchId", id_of("SELECT id FROM branches WHERE tenant_id = ?1 ORDER BY position")},
                 {"locationId", id_of("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position")},
                 {"customerId", customer_},
                 {"sellerId", id_of("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position")},
                 {"priceListId", list},
                 {"documentType", "remittance"},
                 {"lines", json::array({{{"productId", rice}, {"quantity", quantity}, {"unitPriceCop", price}}})},
                 {"paymentMethodId", method("Efectivo")},
                 {"receivedCop", 100000}};
    return pos("POST", "/v1/sales", cashier_, tenant_, body.dump()).status;
  };
  EXPECT_EQ(rice_sale(3900, 2), 200) << "two units take the distributor's price";
  EXPECT_EQ(rice_sale(4500, 2), 403);

  // Paused by editing the same rule: the source list applies again.
  stored_rule["active"] = false;
  ASSERT_EQ(put("/v1/settings/invoice-price-rules", stored_rule).status, 200);
  EXPECT_EQ(bootstrap()["invoicePriceRules"].size(), 1u);
  EXPECT_EQ(rice_sale(4500, 2), 200);
}

}  // namespace
}  // namespace qpos::service::testing
