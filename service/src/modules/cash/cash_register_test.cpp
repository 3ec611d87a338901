#include <gtest/gtest.h>

#include <functional>

#include "common/crypto.h"
#include "http/test_support.h"
#include "ledger/ledger.h"
#include "store/db.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

// The test clock stands at 2030-03-17T17:46:40Z; movements happen before it.
constexpr const char* kSaleTime = "2030-03-17T15:00:00.000+00:00";

class CashRegister : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    tenant_ = tenant_id("Tienda Demo");
    owner_ = sign_in("dueno@demo.local");
    cashier_ = sign_in("cajero@demo.local");
    auto bootstrap = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
    branch_ = bootstrap["branches"][0]["id"].get<std::string>();
  }

  json status(const Session& who) {
    auto r = pos("GET", "/v1/cash-register/status?branchId=" + branch_, who, tenant_);
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r);
  }

  HttpResponse authorise(std::int64_t amount, const Session* who = nullptr) {
    return pos("PUT", "/v1/cash-register/initial-balance", who ? *who : owner_, tenant_,
               json{{"amountCop", amount}, {"branchId", branch_}}.dump());
  }

  json open_body(json counts, const std::string& request_id = uuid_v4()) {
    return {{"requestId", request_id}, {"branchId", branch_}, {"counts", counts}, {"registerName", "Sede Centro"},
            {"responsibleName", "  Laura Gómez "}};
  }

  json close_body(const std::string& session_id, json counts, std::int64_t base, json extra = json::object()) {
    json body = {{"requestId", uuid_v4()},          {"sessionId", session_id},  {"counts", counts},
                 {"baseForNextDayCop", base},       {"safeguardedCashCop", 0},  {"bankDepositEnabled", false},
                 {"cashExpenses", json::array()},   {"otherIncome", json::array()}, {"justification", ""}};
    body.update(extra);
    return body;
  }

  HttpResponse post(const std::string& path, const json& body, const Session* who = nullptr) {
    return pos("POST", path, who ? *who : cashier_, tenant_, body.dump());
  }

  void record(const char* kind, const char* method_class, std::int64_t amount, const char* document_type = "pos",
              const std::string& source = uuid_v4()) {
    sql::Db db(database_);
    ledger::MoneyMovement m;
    m.tenant_id = tenant_;
    m.branch_id = branch_;
    m.source_kind = kind;
    m.source_id = source;
    m.document_number = "R-" + source.substr(0, 4);
    m.document_type = document_type_from_ledger(document_type);
    m.payment_method_name = std::string(method_class) == "cash" ? "Efectivo" : "Transferencia";
    m.method_class = method_class;
    m.amount_cop = amount;
    m.occurred_at = kSaleTime;
    m.created_by = "test";
    ledger::record_money_movement(db, m);
  }

  // How many closures claimed each movement: every one must be in exactly one
  // once its shift closed.
  std::vector<std::pair<std::string, std::int64_t>> claims() {
    sql::Db db(database_);
    sql::Stmt s(db, "SELECT COALESCE(cash_session_id, ''), COUNT(*) FROM money_movements GROUP BY 1 ORDER BY 1");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (s.step()) out.emplace_back(s.text(0), s.integer(1));
    return out;
  }

  std::int64_t count_rows(const std::string& table) {
    sql::Db db(database_);
    sql::Stmt s(db, "SELECT COUNT(*) FROM " + table);
    s.step();
    return s.integer(0);
  }

  std::string open_shift(json counts = {{"50000", 2}}) {
    auto r = post("/v1/cash-register/open", open_body(counts));
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["session"]["id"].get<std::string>();
  }

  void permissions(bool team, bool other_branches, json branches) {
    json body = {{"operatorsCanViewTeamSales", team},
                 {"operatorsCanViewOtherBranches", other_branches},
                 {"branches", branches}};
    ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner_, tenant_, body.dump()).status, 200);
  }

  void operator_modules(json modules) {
    auto r = hosted("PATCH", "/rest/v1/tenant_operator_module_visibility?tenant_id=eq." + tenant_, &owner_,
                    json{{"visible_modules", modules}}.dump());
    ASSERT_LT(r.status, 300) << r.body;
  }

  std::string tenant_, branch_;
  Session owner_, cashier_;
};

TEST_F(CashRegister, FirstOpeningWaitsForTheOwnersInitialBalance) {
  auto fresh = status(cashier_);
  EXPECT_EQ(fresh["state"], "unopened");
  EXPECT_FALSE(fresh.contains("session"));
  EXPECT_EQ(fresh["initialBalanceRequired"], true);
  EXPECT_EQ(fresh["canSetInitialBalance"], false) << "a cashier may not authorise it";
  EXPECT_EQ(status(owner_)["canSetInitialBalance"], true);
  EXPECT_EQ(fresh["dailySummary"]["branchName"], "Sede Centro");

  auto early = post("/v1/cash-register/open", open_body({{"50000", 2}}));
  EXPECT_EQ(early.status, 409) << early.body;
  EXPECT_EQ(authorise(100000, &cashier_).status, 403);
  EXPECT_EQ(authorise(-1).status, 400);

  auto authorised = authorise(100000);
  ASSERT_EQ(authorised.status, 200) << authorised.body;
  EXPECT_EQ(json_of(authorised)["initialBalanceCop"], 100000);
  EXPECT_EQ(json_of(authorised)["expectedOpeningCop"], 100000);
  EXPECT_EQ(json_of(authorised)["initialBalanceRequired"], false);
  EXPECT_EQ(authorise(100000, &cashier_).status, 403) << "still the owner's alone";
}

TEST_F(CashRegister, TheOwnerCorrectsTheInitialBalanceWithAnAuditTrail) {
  ASSERT_EQ(authorise(1000000).status, 200);  // a zero too many
  auto corrected = authorise(100000);
  ASSERT_EQ(corrected.status, 200) << corrected.body;
  EXPECT_EQ(json_of(corrected)["initialBalanceCop"], 100000);
  EXPECT_EQ(json_of(corrected)["expectedOpeningCop"], 100000);

  sql::Db db(database_);
  sql::Stmt s(db,
              "SELECT previous_cop, amount_cop, changed_by FROM cash_initial_balance_changes "
              "WHERE tenant_id = ?1 ORDER BY changed_at, amount_cop DESC");
  s.bind(1, tenant_);
  std::vector<std::pair<std::int64_t, std::int64_t>> changes;
  while (s.step()) {
    changes.emplace_back(s.is_null(0) ? -1 : s.integer(0), s.integer(1));
    EXPECT_EQ(s.text(2), owner_.user_id);
  }
  EXPECT_EQ(changes, (std::vector<std::pair<std::int64_t, std::int64_t>>{{-1, 1000000}, {1000000, 100000}}));

  // A closure already handed its cash over: the next opening expects that,
  // whatever the owner sets afterwards.
  const std::string id = open_shift({{"50000", 2}});
  ASSERT_EQ(post("/v1/cash-register/close", close_body(id, {{"50000", 2}}, 50000)).status, 200);
  ASSERT_EQ(authorise(70000).status, 200);
  EXPECT_EQ(status(owner_)["expectedOpeningCop"], 50000);
}

TEST_F(CashRegister, CashRulesAreSavedPerBranchByTheOwnerOnly) {
  auto bootstrap = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
  const std::string other = bootstrap["branches"][1]["id"].get<std::string>();
  auto put = [&](const Session& who, json body) {
    return pos("PUT", "/v1/settings/cash-register", who, tenant_, body.dump());
  };
  struct Case {
    const char* name;
    const Session* who;
    json body;
    int status;
  };
  const Case refused[] = {
      {"a cashier", &cashier_, {{"branchId", branch_}, {"allowCashierOpenClose", false}}, 403},
      {"no branch", &owner_, {{"allowCashierOpenClose", false}}, 400},
      {"unknown branch", &owner_, {{"branchId", "nope"}, {"allowCashierOpenClose", false}}, 404},
      {"a flag that is not a boolean", &owner_,
       {{"branchId", branch_}, {"allowCashierOpenClose", false}, {"allowCashDifference", "no"}}, 400},
  };
  for (const auto& c : refused) {
    auto r = put(*c.who, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_TRUE(json_of(r)["error"]["message"].is_string()) << c.name;
  }
  EXPECT_EQ(status(owner_)["settings"]["allowCashierOpenClose"], true) << "a refusal changes nothing";

  auto saved = put(owner_, {{"branchId", branch_},
                            {"settings", {{"requireCashierHandoff", false}, {"allowCashierOpenClose", false},
                                          {"allowCashDifference", true}, {"allowSalesWithoutOpenCash", true}}}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(json_of(saved)["settings"]["allowCashierOpenClose"], false);
  EXPECT_EQ(status(owner_)["settings"],
            (json{{"requireCashierHandoff", false}, {"allowCashierOpenClose", false},
                  {"allowCashDifference", true}, {"allowSalesWithoutOpenCash", true}}));
  auto norte = json_of(pos("GET", "/v1/cash-register/status?branchId=" + other, owner_, tenant_));
  EXPECT_EQ(norte["settings"]["allowCashierOpenClose"], true) << "the other branch keeps its own rules";
  EXPECT_EQ(norte["settings"]["requireCashierHandoff"], true);
}

TEST_F(CashRegister, TheRegisterObeysTheBranchsCashRules) {
  ASSERT_EQ(authorise(100000).status, 200);
  auto rules = [&](json flags) {
    flags["branchId"] = branch_;
    auto r = pos("PUT", "/v1/settings/cash-register", owner_, tenant_, flags.dump());
    ASSERT_EQ(r.status, 200) << r.body;
  };
  struct Case {
    const char* name;
    json flags;
    const Session* who;
    json counts;  // 100 000 is expected
    int status;
  };
  const Case openings[] = {
      {"cashier, open and close off", {{"allowCashierOpenClose", false}}, &cashier_, {{"50000", 2}}, 403},
      {"owner, open and close off", {{"allowCashierOpenClose", false}}, &owner_, {{"50000", 2}}, 200},
      {"difference off, count short", {{"allowCashDifference", false}}, &cashier_, {{"50000", 1}}, 409},
      {"difference off, owner short too", {{"allowCashDifference", false}}, &owner_, {{"50000", 1}}, 409},
      {"difference off, exact count", {{"allowCashDifference", false}}, &cashier_, {{"50000", 2}}, 200},
      {"difference on, count short", {{"allowCashDifference", true}}, &cashier_, {{"50000", 1}}, 200},
  };
  for (const auto& c : openings) {
    json flags = {{"allowCashierOpenClose", true}, {"allowCashDifference", true}};
    flags.update(c.flags);
    rules(flags);
    const auto before = count_rows("cash_register_sessions");
    auto r = post("/v1/cash-register/open", open_body(c.counts), c.who);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (r.status != 200) {
      EXPECT_EQ(count_rows("cash_register_sessions"), before) << c.name;
      continue;
    }
    // Close again with the owner and an exact count so the next case starts clean.
    rules({{"allowCashierOpenClose", true}, {"allowCashDifference", true}});
    auto open = json_of(r);
    const std::int64_t counted = open["session"]["openingCountedCop"].get<std::int64_t>();
    json counts = {{"50000", counted / 50000}};
    auto closed = post("/v1/cash-register/close",
                       close_body(open["session"]["id"].get<std::string>(), counts, 100000 > counted ? counted : 100000,
                                  {{"justification", "Cierre de prueba"}}),
                       &owner_);
    ASSERT_EQ(closed.status, 200) << c.name << ": " << closed.body;
  }

  // Closing: the same rules, checked against the closing count.
  const std::string id = open_shift({{"50000", 2}});
  rules({{"allowCashierOpenClose", false}, {"allowCashDifference", true}});
  auto by_cashier = post("/v1/cash-register/close", close_body(id, {{"50000", 2}}, 0));
  EXPECT_EQ(by_cashier.status, 403) << by_cashier.body;
  rules({{"allowCashierOpenClose", true}, {"allowCashDifference", false}});
  auto short_count = post("/v1/cash-register/close",
                          close_body(id, {{"50000", 1}}, 0, {{"justification", "Faltante del día"}}));
  EXPECT_EQ(short_count.status, 409) << short_count.body;
  EXPECT_EQ(status(cashier_)["state"], "open");
  EXPECT_EQ(post("/v1/cash-register/close", close_body(id, {{"50000", 2}}, 0)).status, 200);
}

TEST_F(CashRegister, ANewCashierHandsTheOpenShiftOverBeforeWritingInIt) {
  ASSERT_EQ(authorise(100000).status, 200);
  auto created = pos("POST", "/v1/settings/operators", owner_, tenant_,
                     json{{"displayName", "Pedro Caja"}, {"username", "pedro.caja"}, {"email", "pedro@tienda.co"},
                          {"password", "pedro-clave-7"}}.dump());
  ASSERT_EQ(created.status, 201) << created.body;
  const Session pedro = sign_in("pedro@tienda.co", "pedro-clave-7");
  auto handoff = [&](bool on) {
    auto r = pos("PUT", "/v1/settings/cash-register", owner_, tenant_,
                 json{{"branchId", branch_}, {"requireCashierHandoff", on}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
  };
  const std::string laura_shift = open_shift({{"50000", 2}});  // opened by the demo cashier
  auto note = [&](const Session& who, const std::string& id) {
    return hosted("POST", "/rest/v1/rpc/save_cash_turn_note", &who,
                  json{{"p_tenant_id", tenant_}, {"p_session_id", laura_shift}, {"p_id", id},
                       {"p_kind", "cash_expense"}, {"p_concept", "Pago de transporte"}, {"p_amount_cop", 1000}}.dump());
  };
  const std::string lauras_note = uuid_v4();
  ASSERT_EQ(note(cashier_, lauras_note).status, 200);

  struct Case {
    const char* name;
    bool rule;
    const Session* who;
    bool due;
  };
  const Case cases[] = {
      {"another cashier, rule on", true, &pedro, true},
      {"the cashier who opened it", true, &cashier_, false},
      {"Dirección", true, &owner_, false},
      {"another cashier, rule off", false, &pedro, false},
  };
  for (const auto& c : cases) {
    handoff(c.rule);
    EXPECT_EQ(status(*c.who)["handoffRequired"], c.due) << c.name;
    auto written = note(*c.who, uuid_v4());
    EXPECT_EQ(written.status, c.due ? 409 : 200) << c.name << ": " << written.body;
    if (c.due) {
      EXPECT_NE(written.body.find("CASH_HANDOFF_REQUIRED"), std::string::npos) << c.name;
    }
  }
  handoff(true);
  const auto notes = count_rows("cash_turn_journal");
  auto voided = hosted("POST", "/rest/v1/rpc/void_cash_turn_note", &pedro,
                       json{{"p_tenant_id", tenant_}, {"p_session_id", laura_shift}, {"p_id", lauras_note}}.dump());
  EXPECT_EQ(voided.status, 409) << voided.body;
  EXPECT_EQ(json_of(hosted("GET", "/rest/v1/cash_turn_journal?id=eq." + lauras_note, &owner_))[0]["voided_at"], nullptr);
  EXPECT_EQ(count_rows("cash_turn_journal"), notes);

  // The handoff itself: Pedro counts and closes the shift, then opens his own.
  // expected = 100 000 − four expenses of 1 000 (the cashier's two, Dirección's, Pedro's with the rule off)
  const json counted = {{"50000", 1}, {"20000", 2}, {"5000", 1}, {"1000", 1}};
  auto closed = post("/v1/cash-register/close", close_body(laura_shift, counted, 96000), &pedro);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(json_of(closed)["session"]["closingDifferenceCop"], 0);
  auto own = post("/v1/cash-register/open", open_body(counted), &pedro);
  ASSERT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(json_of(own)["handoffRequired"], false);
  EXPECT_EQ(status(cashier_)["handoffRequired"], true) << "now the demo cashier is the one who arrives";
}

TEST_F(CashRegister, OpeningRecordsTheCountAndItsDifference) {
  ASSERT_EQ(authorise(100000).status, 200);
  json body = open_body({{"50000", 1}, {"20000", 2}, {"coin-1000", 3}, {"1000", 2}});
  body["differenceNote"] = "Faltan 5.000 del cambio";
  auto r = post("/v1/cash-register/open", body);
  ASSERT_EQ(r.status, 200) << r.body;
  auto doc = json_of(r);
  EXPECT_EQ(doc["state"], "open");
  const auto& s = doc["session"];
  EXPECT_EQ(s["openingCountedCop"], 95000);
  EXPECT_EQ(s["openingExpectedCop"], 100000);
  EXPECT_EQ(s["openingDifferenceCop"], -5000);
  EXPECT_EQ(s["responsibleName"], "Laura Gómez");
  EXPECT_EQ(s["shiftNumber"], 1);
  EXPECT_EQ(s["businessDate"], "2030-03-17");
  EXPECT_EQ(s["differenceNote"], "Faltan 5.000 del cambio");

  // A second opening of the same branch is refused and changes nothing.
  EXPECT_EQ(post("/v1/cash-register/open", open_body({{"50000", 2}})).status, 409);
  EXPECT_EQ(count_rows("cash_register_sessions"), 1);
}

TEST_F(CashRegister, ClosingReconcilesSalesOfSeveralMethodsOnce) {
  ASSERT_EQ(authorise(100000).status, 200);
  // Made before any shift was open: it waits for the first closure.
  record("sale", "cash", 12000);
  const std::string first = open_shift({{"50000", 2}});
  record("sale", "cash", 30000);
  record("sale", "other", 20000, "electronic_invoice");
  record("sale", "credit", 15000);
  record("portfolio_payment", "cash", 5000);
  record("portfolio_payment", "other", 4000);
  record("advance", "cash", 7000);

  auto live = status(cashier_);
  EXPECT_EQ(live["sales"]["cashSalesCop"], 42000);
  EXPECT_EQ(live["sales"]["nonCashSalesCop"], 20000);
  EXPECT_EQ(live["sales"]["creditSalesCop"], 15000);
  EXPECT_EQ(live["sales"]["totalSalesCop"], 77000);
  EXPECT_EQ(live["sales"]["documentCount"], 4);
  EXPECT_EQ(live["sales"]["electronicDocumentCount"], 1);
  EXPECT_EQ(live["collections"]["cashCop"], 5000);
  EXPECT_EQ(live["collections"]["totalCop"], 9000);
  EXPECT_EQ(live["cashAdjustments"]["otherIncomeCop"], 7000);
  EXPECT_EQ(live["session"]["expectedCashCop"], 100000 + 42000 + 5000 + 7000);

  // expected = 100 000 + 42 000 + 5 000 + 7 000 + 3 000 (income) − 1 000 (expense) − 20 000 (safe) = 136 000
  json counts = {{"100000", 1}, {"20000", 1}, {"10000", 1}, {"5000", 1}};  // 135 000: 1 000 short
  json extra = {{"safeguardedCashCop", 20000},
                {"bankDepositEnabled", true},
                {"otherIncome", json::array({{{"amountCop", 3000}, {"concept", "Venta de cajas"}}})},
                {"cashExpenses", json::array({{{"amountCop", 1000}, {"concept", "Bolsas"}}})}};
  auto unexplained = post("/v1/cash-register/close", close_body(first, counts, 100000, extra));
  EXPECT_EQ(unexplained.status, 400) << unexplained.body;
  extra["justification"] = "  ok  ";
  EXPECT_EQ(post("/v1/cash-register/close", close_body(first, counts, 100000, extra)).status, 400)
      << "two characters do not explain a difference";
  EXPECT_EQ(status(cashier_)["state"], "open") << "a refused closing leaves the shift open";

  extra["justification"] = "Cambio mal entregado";
  auto closed = post("/v1/cash-register/close", close_body(first, counts, 100000, extra));
  ASSERT_EQ(closed.status, 200) << closed.body;
  auto doc = json_of(closed);
  EXPECT_EQ(doc["state"], "closed");
  EXPECT_EQ(doc["canStartNextShift"], true);
  EXPECT_EQ(doc["session"]["expectedCashCop"], 136000);
  EXPECT_EQ(doc["session"]["countedCashCop"], 135000);
  EXPECT_EQ(doc["session"]["closingDifferenceCop"], -1000);
  EXPECT_EQ(doc["session"]["bankDepositCop"], 35000);
  EXPECT_EQ(doc["session"]["justification"], "Cambio mal entregado");
  EXPECT_EQ(doc["expectedOpeningCop"], 100000);
  EXPECT_EQ(doc["sales"]["totalSalesCop"], 77000);
  EXPECT_EQ(claims(), (std::vector<std::pair<std::string, std::int64_t>>{{first, 7}}));

  // A sale after the closing, with no shift open, belongs to the next shift only.
  record("sale", "cash", 9000);
  EXPECT_EQ(status(cashier_)["sales"]["totalSalesCop"], 77000) << "the closed view keeps its own figures";
  const std::string second = open_shift({{"50000", 2}});
  EXPECT_EQ(status(cashier_)["session"]["openingExpectedCop"], 100000);
  EXPECT_EQ(status(cashier_)["session"]["shiftNumber"], 2);
  EXPECT_EQ(status(cashier_)["sales"]["totalSalesCop"], 9000);
  auto again = post("/v1/cash-register/close", close_body(second, {{"100000", 1}, {"5000", 1}, {"2000", 2}}, 109000));
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(json_of(again)["session"]["closingDifferenceCop"], 0);
  auto by_session = claims();
  ASSERT_EQ(by_session.size(), 2u);
  std::map<std::string, std::int64_t> counted(by_session.begin(), by_session.end());
  EXPECT_EQ(counted[first], 7);
  EXPECT_EQ(counted[second], 1);
  EXPECT_EQ(counted.count(""), 0u) << "nothing is left unclaimed";

  // The adjustments of the first closure are its detail lines.
  auto adjustments = json_of(hosted("GET", "/rest/v1/cash_register_adjustments?session_id=eq." + first, &owner_));
  ASSERT_EQ(adjustments.size(), 3u);
  std::int64_t income = 0, expense = 0;
  for (const auto& a : adjustments) (a["kind"] == "other_income" ? income : expense) += a["amount_cop"].get<std::int64_t>();
  EXPECT_EQ(income, 10000);
  EXPECT_EQ(expense, 1000);
}

TEST_F(CashRegister, RefusalsLeaveNothingBehind) {
  const auto sessions_before = count_rows("cash_register_sessions");
  auto unopened = post("/v1/cash-register/close", close_body(uuid_v4(), {{"50000", 1}}, 0));
  EXPECT_EQ(unopened.status, 409) << unopened.body;
  EXPECT_TRUE(json_of(unopened)["error"]["message"].is_string());

  ASSERT_EQ(authorise(100000).status, 200);
  const std::string id = open_shift({{"50000", 2}});
  record("sale", "cash", 10000);
  struct Case {
    const char* name;
    json body;
    int status;
  };
  const Case cases[] = {
      {"base above the counted cash", close_body(id, {{"50000", 2}}, 100001, {{"justification", "Faltante del día"}}), 400},
      {"unknown denomination", close_body(id, {{"70000", 1}}, 0), 400},
      {"count above the limit", close_body(id, {{"50", 10001}}, 0), 400},
      {"difference without explanation", close_body(id, {{"50000", 2}}, 0), 400},
      {"no request id", [&] { auto b = close_body(id, {{"50000", 2}}, 0); b.erase("requestId"); return b; }(), 400},
  };
  for (const auto& c : cases) {
    auto r = post("/v1/cash-register/close", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
  }
  EXPECT_EQ(post("/v1/cash-register/open", json::object()).status, 400);
  EXPECT_EQ(pos("POST", "/v1/cash-register/open", cashier_, tenant_, "not json").status, 400);
  EXPECT_EQ(pos("GET", "/v1/cash-register/status?branchId=nope", cashier_, tenant_).status, 404);
  EXPECT_EQ(pos("GET", "/v1/cash-register/status", cashier_, tenant_).status, 400);

  EXPECT_EQ(status(cashier_)["state"], "open");
  EXPECT_EQ(count_rows("cash_register_sessions"), sessions_before + 1);
  EXPECT_EQ(count_rows("cash_register_adjustments"), 0);
  EXPECT_EQ(claims(), (std::vector<std::pair<std::string, std::int64_t>>{{"", 1}}));
}

TEST_F(CashRegister, ARepeatedRequestIdAnswersTheFirstResult) {
  ASSERT_EQ(authorise(100000).status, 200);
  const std::string request = uuid_v4();
  auto first = post("/v1/cash-register/open", open_body({{"50000", 2}}, request));
  ASSERT_EQ(first.status, 200);
  auto second = post("/v1/cash-register/open", open_body({{"50000", 2}}, request));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(json_of(second), json_of(first));
  EXPECT_EQ(post("/v1/cash-register/open", open_body({{"50000", 3}}, request)).status, 409)
      << "the same id with other data";
  EXPECT_EQ(count_rows("cash_register_sessions"), 1);

  const std::string id = json_of(first)["session"]["id"];
  json close = close_body(id, {{"50000", 2}}, 100000);
  auto closed = post("/v1/cash-register/close", close);
  ASSERT_EQ(closed.status, 200) << closed.body;
  record("sale", "cash", 5000);
  auto repeated = post("/v1/cash-register/close", close);
  ASSERT_EQ(repeated.status, 200) << repeated.body;
  EXPECT_EQ(json_of(repeated), json_of(closed));
  EXPECT_EQ(claims(), (std::vector<std::pair<std::string, std::int64_t>>{{"", 1}}))
      << "the repeat claimed nothing new";
}

class CashRegisterOffline : public CashRegister {
 protected:
  json operation(const char* kind, const std::string& key, json payload, std::uint64_t sequence,
                 std::uint64_t base_version = 0, const std::string& id = uuid_v4()) {
    return {{"id", id},
            {"sequence", sequence},
            {"deviceId", device_},
            {"kind", kind},
            {"aggregateKey", key},
            {"baseVersion", base_version},
            {"occurredAt", "2030-03-17T16:00:00.000+00:00"},
            {"payload", payload},
            {"payloadHash", sha256_hex(payload.dump())}};
  }

  json push(const json& operations) {
    auto r = pos("POST", "/v1/offline/push", cashier_, tenant_,
                 json{{"deviceId", device_}, {"operations", operations}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["results"];
  }

  const std::string device_ = "desk-1";
};

TEST_F(CashRegisterOffline, OpenAndCloseQueuedOnTheDeviceApplyOnce) {
  ASSERT_EQ(authorise(100000).status, 200);
  json open = operation("cash.open", "branch:" + branch_ + ":cash", open_body({{"50000", 2}}), 1);
  auto applied = push(json::array({open}));
  ASSERT_EQ(applied[0]["status"], "applied") << applied;
  EXPECT_EQ(applied[0]["serverResult"]["cashSessionId"], open["id"]) << "the shift keeps the device's id";
  EXPECT_EQ(push(json::array({open}))[0]["status"], "duplicate");
  EXPECT_EQ(count_rows("cash_register_sessions"), 1);
  auto opened = status(cashier_);
  EXPECT_EQ(opened["session"]["openedAt"], "2030-03-17T16:00:00.000+00:00");

  record("sale", "cash", 8000);
  const std::string session_id = open["id"];
  json refused = operation("cash.close", "cash-session:" + session_id,
                           close_body(session_id, {{"50000", 2}}, 200000, {{"justification", "Sobran 8.000"}}), 2);
  auto rejected = push(json::array({refused}));
  EXPECT_EQ(rejected[0]["status"], "rejected");
  EXPECT_EQ(rejected[0]["message"], "La base del siguiente turno no puede superar el efectivo contado.");
  EXPECT_EQ(status(cashier_)["state"], "open");

  json close = operation("cash.close", "cash-session:" + session_id,
                         close_body(session_id, {{"50000", 2}, {"5000", 1}, {"1000", 3}}, 100000), 3);
  auto closed = push(json::array({close}));
  ASSERT_EQ(closed[0]["status"], "applied") << closed;
  EXPECT_EQ(closed[0]["serverResult"]["cashState"], "closed");
  EXPECT_EQ(push(json::array({close}))[0]["status"], "duplicate");
  auto doc = status(cashier_);
  EXPECT_EQ(doc["session"]["closingDifferenceCop"], 0);
  EXPECT_EQ(doc["session"]["closedAt"], "2030-03-17T16:00:00.000+00:00");
  EXPECT_EQ(claims(), (std::vector<std::pair<std::string, std::int64_t>>{{session_id, 1}}));
}

TEST_F(CashRegisterOffline, AnOnlineOpeningRetriedOfflineIsNotOpenedTwice) {
  ASSERT_EQ(authorise(100000).status, 200);
  // The answer of the online request was lost; the page queued the same input.
  json body = open_body({{"50000", 2}});
  ASSERT_EQ(post("/v1/cash-register/open", body).status, 200);
  json open = operation("cash.open", "branch:" + branch_ + ":cash", body, 1);
  auto results = push(json::array({open}));
  EXPECT_EQ(results[0]["status"], "applied") << results;
  EXPECT_EQ(count_rows("cash_register_sessions"), 1);

  // The device then closed the shift it knows by its own id.
  const std::string device_session = open["id"];
  json close = operation("cash.close", "cash-session:" + device_session,
                         close_body(device_session, {{"50000", 2}}, 100000), 2);
  auto closed = push(json::array({close}));
  ASSERT_EQ(closed[0]["status"], "applied") << closed;
  EXPECT_EQ(status(cashier_)["state"], "closed");
}

TEST_F(CashRegister, TurnJournalCountsInTheShiftUntilVoided) {
  ASSERT_EQ(authorise(100000).status, 200);
  const std::string id = open_shift({{"50000", 2}});
  auto save = [&](const std::string& entry, const char* kind, const char* concept_text, std::int64_t amount,
                  const Session& who) {
    return hosted("POST", "/rest/v1/rpc/save_cash_turn_note", &who,
                  json{{"p_tenant_id", tenant_}, {"p_session_id", id}, {"p_id", entry}, {"p_kind", kind},
                       {"p_concept", concept_text}, {"p_amount_cop", amount}}.dump());
  };
  const std::string expense = uuid_v4(), income = uuid_v4(), note = uuid_v4();
  EXPECT_EQ(save(expense, "cash_expense", "Pago de transporte", 6000, cashier_).status, 200);
  EXPECT_EQ(save(expense, "cash_expense", "Pago de transporte", 6000, cashier_).status, 200) << "a retried save";
  for (const auto& spelling : other_spellings(expense))
    EXPECT_EQ(save(spelling, "cash_expense", "Pago de transporte", 6000, cashier_).status, 200) << spelling;
  EXPECT_EQ(save("gasto-1", "cash_expense", "Pago de transporte", 6000, cashier_).status, 400);
  EXPECT_EQ(save(expense, "cash_expense", "Otro concepto", 6000, cashier_).status, 409);
  EXPECT_EQ(save(income, "other_income", "Propina", 2000, cashier_).status, 200);
  EXPECT_EQ(save(note, "note", "Llamar al proveedor", 0, cashier_).status, 200);
  EXPECT_EQ(save(uuid_v4(), "note", "Con valor", 100, cashier_).status, 400);
  EXPECT_EQ(save(uuid_v4(), "cash_expense", "x", 100, cashier_).status, 400);
  EXPECT_EQ(save(uuid_v4(), "bribe", "Algo", 100, cashier_).status, 400);

  auto journal = json_of(hosted("GET", "/rest/v1/cash_turn_journal?session_id=eq." + id + "&order=created_at.asc,id.asc", &cashier_));
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0]["is_portfolio_void"], false);
  EXPECT_EQ(status(cashier_)["session"]["expectedCashCop"], 100000 - 6000 + 2000);

  auto voided = hosted("POST", "/rest/v1/rpc/void_cash_turn_note", &cashier_,
                       json{{"p_tenant_id", tenant_}, {"p_session_id", id}, {"p_id", expense}}.dump());
  EXPECT_EQ(voided.status, 200) << voided.body;
  EXPECT_EQ(status(cashier_)["session"]["expectedCashCop"], 102000);

  auto closed = post("/v1/cash-register/close", close_body(id, {{"100000", 1}, {"2000", 1}}, 100000));
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(json_of(closed)["session"]["closingDifferenceCop"], 0);
  auto late = save(uuid_v4(), "note", "Tarde", 0, cashier_);
  EXPECT_EQ(late.status, 409);
  EXPECT_NE(late.body.find("CASH_SESSION_CLOSED"), std::string::npos);

  // Someone who is not a member of the tenant cannot write into its journal.
  auto other_tenant = tenant_id("Tienda Demo Norte");
  auto stranger = hosted("POST", "/rest/v1/rpc/save_cash_turn_note", &cashier_,
                         json{{"p_tenant_id", other_tenant}, {"p_session_id", id}, {"p_id", uuid_v4()},
                              {"p_kind", "note"}, {"p_concept", "Hola"}, {"p_amount_cop", 0}}.dump());
  EXPECT_EQ(stranger.status, 403) << stranger.body;
}

TEST_F(CashRegister, HistoryReadsClosedShiftsReturnsAndAdvances) {
  ASSERT_EQ(authorise(0).status, 200);
  const std::string id = open_shift({{"50000", 1}});
  record("sale", "cash", 30000);
  record("sale", "advance", 4000);
  record("sale_return", "cash", -10000);
  ASSERT_EQ(post("/v1/cash-register/close", close_body(id, {{"50000", 1}, {"20000", 1}}, 50000)).status, 200);
  record("sale_return", "other", -2500);  // not yet in any closure

  auto sessions_reply = (hosted("GET", "/rest/v1/cash_register_sessions?tenant_id=eq." + tenant_ + "&branch_id=eq." +
                                            branch_ + "&status=eq.closed&business_date=in.(2030-03-16,2030-03-17)",
                                        &owner_));
  auto sessions = json_of(sessions_reply);
  ASSERT_EQ(sessions_reply.status, 200) << sessions_reply.body;
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["sales_total_cop"], 34000);
  EXPECT_EQ(sessions[0]["cash_expense_cop"], 10000) << "the cash refund left the drawer";
  EXPECT_EQ(sessions[0]["closing_counts"]["20000"], 1);

  json args = {{"p_tenant_id", tenant_}, {"p_branch_id", branch_}, {"p_start_date", "2030-03-01"},
               {"p_end_date", "2030-03-31"}, {"p_offset", 0}, {"p_limit", 200}};
  auto adjustments = json_of(hosted("POST", "/rest/v1/rpc/cash_history_adjustments_v1", &owner_, args.dump()));
  ASSERT_EQ(adjustments.size(), 2u) << adjustments;
  // Both happened at the same instant; the attributed one first.
  if (adjustments[0]["cash_session_id"].is_null()) std::swap(adjustments[0], adjustments[1]);
  EXPECT_EQ(adjustments[0]["kind"], "return");
  EXPECT_EQ(adjustments[0]["cash_session_id"], id);
  EXPECT_EQ(adjustments[0]["session_status"], "closed");
  EXPECT_EQ(adjustments[0]["total_cop"], 10000);
  EXPECT_TRUE(adjustments[1]["cash_session_id"].is_null());
  auto tenders = json_of(hosted("POST", "/rest/v1/rpc/cash_history_advance_tenders_v1", &owner_, args.dump()));
  ASSERT_EQ(tenders.size(), 1u);
  EXPECT_EQ(tenders[0]["advance_applied_cop"], 4000);

  args["p_end_date"] = "2030-02-01";
  EXPECT_EQ(hosted("POST", "/rest/v1/rpc/cash_history_adjustments_v1", &owner_, args.dump()).status, 400);
}

TEST_F(CashRegister, ClosuresOfOthersFollowTheTeamPermissions) {
  ASSERT_EQ(authorise(0).status, 200);
  auto opened = post("/v1/cash-register/open", open_body({{"50000", 2}}), &owner_);
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string id = json_of(opened)["session"]["id"].get<std::string>();
  ASSERT_EQ(post("/v1/cash-register/close", close_body(id, {{"50000", 2}}, 100000), &owner_).status, 200);
  auto seen = [&](const Session& who, const char* table) {
    auto r = hosted("GET", std::string("/rest/v1/") + table + "?select=id", &who);
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r).size();
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    std::size_t sessions;
  };
  const Case cases[] = {
      {"another's closure is hidden by default", [&] { permissions(false, false, json::array()); }, 0},
      {"team sales of an assigned branch",
       [&] { permissions(true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", branch_}}})); }, 1},
      {"team sales of other branches only", [&] { permissions(true, false, json::array()); }, 0},
      {"every branch", [&] { permissions(true, true, json::array()); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(seen(cashier_, "cash_register_sessions"), c.sessions);
    EXPECT_EQ(seen(owner_, "cash_register_sessions"), 1u) << "management reads every closure";
  }

  // Managing another business, or that business's permissions, opens nothing here.
  permissions(false, false, json::array());
  const std::string north = tenant_id("Tienda Demo Norte");
  {
    sql::Db db(database_);
    sql::Stmt s(db,
                   "INSERT INTO tenant_memberships (id, tenant_id, user_id, role_key, status, created_at) "
                   "VALUES (?1, ?2, ?3, 'owner', 'active', '2030-03-17T10:00:00.000+00:00')");
    s.bind(1, uuid_v4()).bind(2, north).bind(3, cashier_.user_id).run();
  }
  json open_north = {{"operatorsCanViewTeamSales", true}, {"operatorsCanViewOtherBranches", true},
                     {"branches", json::array()}};
  ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner_, north, open_north.dump()).status, 200);
  EXPECT_EQ(seen(cashier_, "cash_register_sessions"), 0u);
}

// A cashier assigned to one branch calls the service directly for the other
// branch's register: every door is closed, and their own branch stays open.
TEST_F(CashRegister, AnOperatorWorksOnlyTheRegistersOfTheirBranches) {
  auto bootstrap = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
  ASSERT_GE(bootstrap["branches"].size(), 2u);
  const std::string mine = branch_, other = bootstrap["branches"][1]["id"].get<std::string>();
  ASSERT_EQ(authorise(100000).status, 200);
  ASSERT_EQ(pos("PUT", "/v1/cash-register/initial-balance", owner_, tenant_,
                json{{"amountCop", 50000}, {"branchId", other}}.dump()).status, 200);
  branch_ = other;
  auto opened = post("/v1/cash-register/open", open_body({{"50000", 1}}), &owner_);
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string their_shift = json_of(opened)["session"]["id"];
  const std::string owner_note_id = uuid_v4();
  auto owner_note = hosted("POST", "/rest/v1/rpc/save_cash_turn_note", &owner_,
                           json{{"p_tenant_id", tenant_}, {"p_session_id", their_shift}, {"p_id", owner_note_id},
                                {"p_kind", "note"}, {"p_concept", "Cambio en la caja fuerte"}, {"p_amount_cop", 0}}.dump());
  ASSERT_EQ(owner_note.status, 200) << owner_note.body;
  branch_ = mine;
  permissions(true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", mine}}}));

  auto note = [&](const std::string& shift, const char* kind, std::int64_t amount) {
    return hosted("POST", "/rest/v1/rpc/save_cash_turn_note", &cashier_,
                  json{{"p_tenant_id", tenant_}, {"p_session_id", shift}, {"p_id", uuid_v4()}, {"p_kind", kind},
                       {"p_concept", "Pago de transporte"}, {"p_amount_cop", amount}}.dump());
  };
  json open_other = open_body({{"50000", 1}});
  open_other["branchId"] = other;
  struct Case {
    const char* name;
    std::function<HttpResponse()> call;
  };
  const Case refused[] = {
      {"status of the other branch",
       [&] { return pos("GET", "/v1/cash-register/status?branchId=" + other, cashier_, tenant_); }},
      {"opening the other branch", [&] { return post("/v1/cash-register/open", open_other); }},
      {"an expense on the other branch's open shift", [&] { return note(their_shift, "cash_expense", 90000); }},
      {"voiding a note of that shift",
       [&] {
         return hosted("POST", "/rest/v1/rpc/void_cash_turn_note", &cashier_,
                       json{{"p_tenant_id", tenant_}, {"p_session_id", their_shift}, {"p_id", owner_note_id}}.dump());
       }},
      {"closing that shift with an expense",
       [&] {
         return post("/v1/cash-register/close",
                     close_body(their_shift, {{"50000", 1}}, 0,
                                {{"cashExpenses", json::array({{{"amountCop", 50000}, {"concept", "Retiro"}}})}}));
       }},
  };
  for (const auto& c : refused) {
    auto r = c.call();
    EXPECT_EQ(r.status, 403) << c.name << ": " << r.body;
  }
  auto journal = [&](const Session& who) {
    auto r = hosted("GET", "/rest/v1/cash_turn_journal?select=id,session_id", &who);
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r).size();
  };
  EXPECT_EQ(journal(cashier_), 0u) << "the other branch's notes are not read either";
  EXPECT_EQ(journal(owner_), 1u);
  EXPECT_EQ(status(owner_)["state"], "unopened");
  branch_ = other;
  EXPECT_EQ(status(owner_)["state"], "open") << "the refused calls changed nothing";
  EXPECT_EQ(count_rows("cash_turn_journal"), 1);
  branch_ = mine;

  // Their own branch's register works as before, notes included.
  const std::string shift = open_shift({{"50000", 2}});
  EXPECT_EQ(note(shift, "cash_expense", 1000).status, 200);
  EXPECT_EQ(journal(cashier_), 1u);

  // Without assignments, or with other branches visible, every branch is theirs.
  permissions(true, true, json::array());
  EXPECT_EQ(pos("GET", "/v1/cash-register/status?branchId=" + other, cashier_, tenant_).status, 200);
  permissions(false, false, json::array());
  EXPECT_EQ(pos("GET", "/v1/cash-register/status?branchId=" + other, cashier_, tenant_).status, 200);
  EXPECT_EQ(journal(cashier_), 2u);

  // With the cash module off for operators, no register and no notes at all.
  operator_modules({{"sales", true}, {"cash", false}});
  EXPECT_EQ(pos("GET", "/v1/cash-register/status?branchId=" + mine, cashier_, tenant_).status, 403);
  EXPECT_EQ(note(shift, "note", 0).status, 403);
  EXPECT_EQ(journal(cashier_), 0u);
  EXPECT_EQ(journal(owner_), 2u) << "management reads every note";
}

// Everyone's cash counts in the register, but the list of the shift's sales
// shows a cashier only what the team permissions let them read.
TEST_F(CashRegister, TheShiftsSalesListFollowsTheTeamPermissions) {
  ASSERT_EQ(authorise(100000).status, 200);
  open_shift({{"50000", 2}});
  sql::Db db(database_);
  auto first = [&](const char* sql) {
    sql::Stmt s(db, sql);
    s.bind(1, tenant_);
    EXPECT_TRUE(s.step()) << sql;
    return s.text(0);
  };
  const std::string cash = first("SELECT id FROM payment_methods WHERE tenant_id = ?1 AND name = 'Efectivo'");
  const json sale = {
      {"branchId", branch_},
      {"locationId", first("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position")},
      {"customerId", first("SELECT id FROM customers WHERE tenant_id = ?1 AND name = 'Consumidor final'")},
      {"sellerId", first("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position")},
      {"priceListId", first("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position")},
      {"documentType", "remittance"},
      {"invoiceDiscountPercent", 0},
      {"lines", json::array({{{"productId", first("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-001'")},
                              {"quantity", 1}, {"unitPriceCop", 4500}, {"discountPercent", 0}}})},
      {"paymentMethodId", cash},
      {"payments", json::array({{{"paymentMethodId", cash}, {"amountCop", 4500}}})},
      {"receivedCop", 4500}};
  for (const Session* who : {&owner_, &cashier_}) {
    json body = sale;
    body["requestId"] = uuid_v4();
    auto r = pos("POST", "/v1/sales", *who, tenant_, body.dump());
    ASSERT_EQ(r.status, 200) << r.body;
  }
  struct Case {
    const char* name;
    bool team, other_branches;
    json branches;
    std::size_t listed;
  };
  const Case cases[] = {
      {"own sales only", false, false, json::array(), 1},
      {"team sales of the assigned branch", true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", branch_}}}), 2},
      {"every branch", true, true, json::array(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    permissions(c.team, c.other_branches, c.branches);
    auto doc = status(cashier_);
    EXPECT_EQ(doc["documents"].size(), c.listed);
    EXPECT_EQ(doc["sales"]["cashSalesCop"], 9000) << "the register counts both";
    EXPECT_EQ(doc["session"]["expectedCashCop"], 109000);
    EXPECT_EQ(status(owner_)["documents"].size(), 2u);
  }
}

TEST_F(CashRegister, ARequestIdSpelledAnotherWayIsTheSameRequest) {
  ASSERT_EQ(authorise(100000).status, 200);
  const std::string request = uuid_v4();
  std::string upper = request;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto first = post("/v1/cash-register/open", open_body({{"50000", 2}}, request));
  ASSERT_EQ(first.status, 200) << first.body;
  for (const std::string& spelling : {upper, "{" + request + "}", "urn:uuid:" + request}) {
    auto again = post("/v1/cash-register/open", open_body({{"50000", 2}}, spelling));
    EXPECT_EQ(again.status, 200) << spelling << ": " << again.body;
    EXPECT_EQ(json_of(again), json_of(first)) << spelling;
  }
  EXPECT_EQ(post("/v1/cash-register/open", open_body({{"50000", 2}}, "apertura-1")).status, 400);
  EXPECT_EQ(count_rows("cash_register_sessions"), 1);
}

// A cashier assigned to one branch pushes register work for another: the
// push checks it as theirs, like the online routes.
TEST_F(CashRegisterOffline, PushedRegisterWorkIsCheckedAgainstTheSignedInPerson) {
  auto bootstrap = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
  const std::string mine = branch_, other = bootstrap["branches"][1]["id"].get<std::string>();
  ASSERT_EQ(pos("PUT", "/v1/cash-register/initial-balance", owner_, tenant_,
                json{{"amountCop", 50000}, {"branchId", other}}.dump()).status, 200);
  branch_ = other;
  auto opened = post("/v1/cash-register/open", open_body({{"50000", 1}}), &owner_);
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string their_shift = json_of(opened)["session"]["id"];
  permissions(true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", mine}}}));

  json close = operation("cash.close", "cash-session:" + their_shift,
                         close_body(their_shift, {{"50000", 1}}, 0), 1);
  json open = operation("cash.open", "branch:" + other + ":cash", open_body({{"50000", 1}}), 2);
  auto results = push(json::array({close, open}));
  for (const auto& r : results) {
    EXPECT_EQ(r["status"], "rejected") << r;
    EXPECT_EQ(r["message"], "Esta caja es de una sucursal que no tienes asignada.") << r;
  }
  auto still = status(owner_);
  EXPECT_EQ(still["state"], "open");
  EXPECT_EQ(still["session"]["id"], their_shift);
}

// A push that conflicts is answered with the register's current value: the
// other branch's shift is shown only to whom the team permissions show it.
TEST_F(CashRegisterOffline, AConflictShowsAnotherBranchsShiftOnlyUnderTheTeamPermissions) {
  auto bootstrap = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
  const std::string mine = branch_, other = bootstrap["branches"][1]["id"].get<std::string>();
  ASSERT_EQ(pos("PUT", "/v1/cash-register/initial-balance", owner_, tenant_,
                json{{"amountCop", 50000}, {"branchId", other}}.dump()).status, 200);
  branch_ = other;
  const std::string key = "branch:" + other + ":cash";
  json owners = operation("cash.open", key, open_body({{"50000", 1}}), 1);
  owners["deviceId"] = "desk-owner";
  auto opened = pos("POST", "/v1/offline/push", owner_, tenant_,
                    json{{"deviceId", "desk-owner"}, {"operations", json::array({owners})}}.dump());
  ASSERT_EQ(json_of(opened)["results"][0]["status"], "applied") << opened.body;
  branch_ = mine;

  struct Case {
    const char* name;
    bool team, other_branches;
    json branches;
    bool shown;
  };
  const Case cases[] = {
      {"assigned to their own branch", true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", mine}}}),
       false},
      {"every branch", true, true, json::array(), true},
  };
  std::uint64_t sequence = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    permissions(c.team, c.other_branches, c.branches);
    auto results = push(json::array({operation("cash.open", key, open_body({{"50000", 1}}), sequence++)}));
    ASSERT_EQ(results[0]["status"], "conflict") << results;
    EXPECT_EQ(results[0]["serverResult"]["aggregateVersion"], 1);
    EXPECT_EQ(results[0]["serverResult"]["payload"].empty(), !c.shown) << results;
  }
}

// An offline closure takes what was dated up to its own moment; a sale made
// after it, or one whose date cannot be read, waits for the next shift.
TEST_F(CashRegisterOffline, AnOfflineCloseClaimsOnlyUpToItsOwnTime) {
  ASSERT_EQ(authorise(100000).status, 200);
  const std::string shift = open_shift({{"50000", 2}});
  record("sale", "cash", 8000);  // 15:00, before the closure
  const std::string later = uuid_v4(), undated = uuid_v4();
  record("sale", "cash", 3000, "pos", later);
  record("sale", "cash", 2000, "pos", undated);
  {
    sql::Db db(database_);
    sql::Stmt s(db, "UPDATE money_movements SET occurred_at = ?2 WHERE source_id = ?1");
    s.bind(1, later).bind(2, "2030-03-17T16:30:00.000+00:00").run();
    s.reset();
    s.bind(1, undated).bind(2, "ayer por la tarde").run();
  }
  json close = operation("cash.close", "cash-session:" + shift,
                         close_body(shift, {{"50000", 2}, {"5000", 1}, {"1000", 3}}, 100000), 1);  // 16:00
  auto closed = push(json::array({close}));
  ASSERT_EQ(closed[0]["status"], "applied") << closed;
  EXPECT_EQ(status(cashier_)["session"]["closingDifferenceCop"], 0) << "only the 8 000 sale was expected";
  std::map<std::string, std::int64_t> by_session;
  for (const auto& [session, n] : claims()) by_session[session] = n;
  EXPECT_EQ(by_session[shift], 1);
  EXPECT_EQ(by_session[""], 2) << "the later and the undated sale wait";

  // The next shift, closed online, takes both once.
  const std::string next = open_shift({{"50000", 2}, {"5000", 1}, {"1000", 3}});
  auto again = post("/v1/cash-register/close", close_body(next, {{"100000", 1}, {"10000", 1}, {"2000", 1}, {"1000", 1}}, 100000));
  ASSERT_EQ(again.status, 200) << again.body;
  by_session.clear();
  for (const auto& [session, n] : claims()) by_session[session] = n;
  EXPECT_EQ(by_session[next], 2);
  EXPECT_EQ(by_session.count(""), 0u);
}

}  // namespace
}  // namespace qpos::service::testing
