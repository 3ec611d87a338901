#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <latch>
#include <set>
#include <thread>

#include "common/crypto.h"
#include "http/test_support.h"
#include "ledger/ledger.h"
#include "store/db.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

// The counter's sales over the demo business: "Tienda Demo" sold by its cashier.
class SalesTest : public DemoTenantTest {
 protected:
  void SetUp() override {
    DemoTenantTest::SetUp();
    cashier_ = sign_in("cajero@demo.local");
    branch_ = id_of("SELECT id FROM branches WHERE tenant_id = ?1 ORDER BY position");
    location_ = id_of("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position");
    seller_ = id_of("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position");
    price_list_ = id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position");
    walk_in_ = id_of("SELECT id FROM customers WHERE tenant_id = ?1 AND name = 'Consumidor final'");
    maria_ = id_of("SELECT id FROM customers WHERE tenant_id = ?1 AND name LIKE 'María%'");
    rice_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-001'");  // 4 500, 5 %
    oil_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-003'");   // 12 900, 19 %
    ice_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'BEB-006'");   // 3 in stock
    cash_ = method("Efectivo");
    transfer_ = method("Transferencia");
    credit_ = method("Crédito propio");
    advance_ = method("Anticipo");
    note_ = method("Nota crédito");
  }

  std::int64_t stock(const std::string& product) { return ledger::stock_on_hand(*db_, product, location_); }

  // Two rice (9 000) and one oil (12 900): 21 900, paid 10 000 cash + the rest by transfer.
  json split_sale(const std::string& request_id = uuid_v4()) {
    return {{"requestId", request_id},
            {"branchId", branch_},
            {"locationId", location_},
            {"customerId", walk_in_},
            {"sellerId", seller_},
            {"priceListId", price_list_},
            {"documentType", "remittance"},
            {"invoiceDiscountPercent", 0},
            {"lines", json::array({{{"productId", rice_}, {"quantity", 2}, {"unitPriceCop", 4500}, {"discountPercent", 0}},
                                   {{"productId", oil_}, {"quantity", 1}, {"unitPriceCop", 12900}, {"discountPercent", 0}}})},
            {"paymentMethodId", cash_},
            {"payments", json::array({{{"paymentMethodId", cash_}, {"amountCop", 10000}},
                                      {{"paymentMethodId", transfer_}, {"amountCop", 11900}, {"reference", "T-77"}}})},
            {"receivedCop", 21900 + 5000}};
  }

  HttpResponse post(const json& body) { return pos("POST", "/v1/sales", cashier_, tenant_, body.dump()); }

  json push(const std::string& device, const json& payload, const std::string& operation_id = uuid_v4(),
            const Session* as = nullptr) {
    json op = {{"id", operation_id},
               {"sequence", 1},
               {"deviceId", device},
               {"kind", "sale.create"},
               {"aggregateKey", "branch:" + branch_ + ":sales"},
               {"baseVersion", 0},
               {"occurredAt", "2030-03-17T15:00:00.000+00:00"},
               {"payload", payload},
               {"payloadHash", sha256_hex(payload.dump())}};
    auto r = pos("POST", "/v1/offline/push", as ? *as : cashier_, tenant_,
                 json{{"deviceId", device}, {"operations", json::array({op})}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["results"][0];
  }

  // Everything a refused sale must not leave behind.
  struct Books {
    std::int64_t sales, movements, stock_rows, receivables, events;
    bool operator==(const Books&) const = default;
  };
  Books books() {
    return {count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1"),
            count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1"),
            count("SELECT COUNT(*) FROM stock_ledger WHERE tenant_id = ?1"),
            count("SELECT COUNT(*) FROM receivables WHERE tenant_id = ?1"),
            count("SELECT COUNT(*) FROM change_events WHERE tenant_id = ?1")};
  }

  std::string branch_, location_, seller_, price_list_, walk_in_, maria_, rice_, oil_, ice_;
  std::string cash_, transfer_, credit_, advance_, note_;
  Session cashier_;
};

TEST_F(SalesTest, ASplitSaleWritesStockMoneyAndCustomerOnceForItsRequestId) {
  const auto rice_before = stock(rice_), oil_before = stock(oil_);
  auto body = split_sale();
  auto r = post(body);
  ASSERT_EQ(r.status, 200) << r.body;
  auto sale = json_of(r)["sale"];
  EXPECT_EQ(sale["number"], "REM-1");
  EXPECT_EQ(sale["totalCop"], 21900);
  EXPECT_EQ(sale["taxCop"], 0) << "a remittance carries no tax";
  EXPECT_EQ(sale["payments"].size(), 2u);
  EXPECT_EQ(sale["paymentMethodName"], "Pago combinado");
  EXPECT_EQ(sale["customerName"], "Consumidor final");
  EXPECT_EQ(stock(rice_), rice_before - 2000);
  EXPECT_EQ(stock(oil_), oil_before - 1000);

  sql::Stmt m(*db_,
                 "SELECT method_class, amount_cop, document_type, document_number FROM money_movements "
                 "WHERE tenant_id = ?1 AND source_kind = 'sale' ORDER BY amount_cop");
  m.bind(1, tenant_);
  std::vector<std::pair<std::string, std::int64_t>> moved;
  while (m.step()) {
    EXPECT_EQ(m.text(2), "pos");
    EXPECT_EQ(m.text(3), "REM-1");
    moved.emplace_back(m.text(0), m.integer(1));
  }
  EXPECT_EQ(moved, (std::vector<std::pair<std::string, std::int64_t>>{{"cash", 10000}, {"other", 11900}}))
      << "the drawer keeps the cash part, not what was handed over";
  EXPECT_EQ(count("SELECT purchase_count FROM customers WHERE tenant_id = ?1 AND name = 'Consumidor final'"), 1);

  // A retry with the same request id answers the first sale; the same id with
  // other content is another sale, refused rather than answered as saved.
  auto again = post(body);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(json_of(again)["sale"]["id"], sale["id"]);
  auto other = body;
  other["lines"][0]["quantity"] = 5;
  auto reused = post(other);
  EXPECT_EQ(reused.status, 409) << reused.body;
  EXPECT_EQ(json_of(reused)["error"]["message"],
            "Esta solicitud ya fue utilizada con otros datos. Revisa la venta guardada antes de registrar otra.");
  auto reused_offline = push("device-a", other);
  EXPECT_EQ(reused_offline["status"], "rejected") << reused_offline;
  EXPECT_EQ(stock(rice_), rice_before - 2000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1"), 2);

  // Both reads find it.
  auto one = pos("GET", "/v1/sales/" + sale["id"].get<std::string>(), cashier_, tenant_);
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(json_of(one)["sale"]["lines"][1]["productName"], "Aceite de girasol 1 L");
  auto list = json_of(pos("GET", "/v1/sales?limit=5&documentType=remittance", cashier_, tenant_));
  ASSERT_EQ(list["sales"].size(), 1u);
  EXPECT_EQ(list["sales"][0]["number"], "REM-1");
  EXPECT_EQ(pos("GET", "/v1/sales/not-a-sale", cashier_, tenant_).status, 404);

  // A sale invoices only an order that exists (billing an order once is a deliveries test).
  auto order = split_sale();
  order["orderId"] = "order-1";
  EXPECT_EQ(post(order).status, 404);
  EXPECT_EQ(pos("GET", "/v1/sales?limit=0", cashier_, tenant_).status, 400);
  EXPECT_EQ(pos("GET", "/v1/sales?from=yesterday", cashier_, tenant_).status, 400);
}

// A new sale is answered from what was written, not read back: the answer
// must be the document every later read gives, field for field.
TEST_F(SalesTest, TheAnswerToANewSaleIsTheSaleAsStored) {
  const std::string customer = id_of(
      "SELECT id FROM customers WHERE tenant_id = ?1 AND name <> 'Consumidor final' "
      "AND id NOT IN (SELECT customer_id FROM receivables) ORDER BY position LIMIT 1");
  struct Case {
    const char* name;
    std::function<void(json&)> change;
  };
  const std::vector<Case> cases = {
      {"split cash and transfer", [](json&) {}},
      {"electronic, discounted, one method, with notes",
       [&](json& b) {
         b["documentType"] = "electronic";
         b.erase("payments");
         b.erase("receivedCop");
         b["paymentMethodId"] = transfer_;
         b["invoiceDiscountPercent"] = 2.5;
         b["lines"][0]["discountPercent"] = 5.5;
         b["lines"][1]["quantity"] = 1.25;
         b["notes"] = "Entregar en la tarde";
       }},
      {"part on credit",
       [&](json& b) {
         b["customerId"] = customer;
         b["payments"] = json::array({{{"paymentMethodId", cash_}, {"amountCop", 1900}},
                                      {{"paymentMethodId", credit_}, {"amountCop", 20000}}});
         b["receivedCop"] = 21900;
       }},
  };
  for (const auto& c : cases) {
    auto body = split_sale();
    c.change(body);
    auto r = post(body);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body;
    auto answered = json_of(r)["sale"];
    auto read = pos("GET", "/v1/sales/" + answered["id"].get<std::string>(), cashier_, tenant_);
    ASSERT_EQ(read.status, 200) << c.name;
    EXPECT_EQ(answered, json_of(read)["sale"]) << c.name;
  }
}

// The sale stores what was handed over and the change; only cash can be handed
// over in excess, so every other figure must match the payments.
TEST_F(SalesTest, TheReceivedAmountFollowsTheCashPartOfThePayments) {
  const json cash_and_card = json::array({{{"paymentMethodId", cash_}, {"amountCop", 10000}},
                                          {{"paymentMethodId", transfer_}, {"amountCop", 11900}}});
  const json card_and_credit_note = json::array({{{"paymentMethodId", transfer_}, {"amountCop", 21900}}});
  struct Case {
    const char* name;
    json payments;  // null: the whole total on paymentMethodId
    std::string method;
    json received;  // null: not sent
    int status;
    std::int64_t received_cop, change_cop;
  };
  const Case cases[] = {
      {"split, cash part handed over exactly", cash_and_card, cash_, 21900, 200, 21900, 0},
      {"split, 20 000 handed for a cash part of 10 000", cash_and_card, cash_, 31900, 200, 31900, 10000},
      {"split, less cash than its part", cash_and_card, cash_, 21000, 400, 0, 0},
      {"split without cash states more than the total", card_and_credit_note, transfer_, 31900, 400, 0, 0},
      {"split without cash states the total", card_and_credit_note, transfer_, 21900, 200, 21900, 0},
      {"transfer with a change", nullptr, transfer_, 25000, 400, 0, 0},
      {"transfer without a received amount", nullptr, transfer_, nullptr, 200, 21900, 0},
      {"cash with a change", nullptr, cash_, 50000, 200, 50000, 28100},
      {"cash without a received amount", nullptr, cash_, nullptr, 400, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = split_sale();
    body["paymentMethodId"] = c.method;
    if (c.payments.is_null()) body.erase("payments");
    else body["payments"] = c.payments;
    if (c.received.is_null()) body.erase("receivedCop");
    else body["receivedCop"] = c.received;
    const auto before = books();
    auto r = post(body);
    ASSERT_EQ(r.status, c.status) << r.body;
    if (c.status != 200) {
      EXPECT_TRUE(before == books());
      continue;
    }
    auto sale = json_of(r)["sale"];
    EXPECT_EQ(sale["receivedCop"], c.received_cop);
    EXPECT_EQ(sale["changeCop"], c.change_cop);
  }
  auto mismatch = split_sale();
  mismatch["payments"] = card_and_credit_note;
  mismatch["receivedCop"] = 31900;
  EXPECT_EQ(json_of(post(mismatch))["error"]["message"],
            "El valor recibido no coincide con los pagos de la venta. Revisa el efectivo recibido e intenta de nuevo.");
}

TEST_F(SalesTest, AnElectronicInvoiceTakesTheTaxOutAndWaitsForTheTaxAuthority) {
  auto body = split_sale();
  body["documentType"] = "electronic";
  body.erase("payments");
  body.erase("receivedCop");
  body["paymentMethodId"] = transfer_;
  body["invoiceDiscountPercent"] = 10;  // 21 900 → 19 710
  auto r = post(body);
  ASSERT_EQ(r.status, 200) << r.body;
  auto sale = json_of(r)["sale"];
  EXPECT_EQ(sale["number"], "FE-1");
  EXPECT_EQ(sale["invoiceDiscountCop"], 2190);
  EXPECT_EQ(sale["totalCop"], 19710);
  // Rice 9 000 − 900 = 8 100 at 5 %; oil 12 900 − 1 290 = 11 610 at 19 %.
  EXPECT_EQ(sale["taxCop"], (8100 - 7714) + (11610 - 9756));
  EXPECT_EQ(sale["fiscalStatus"], "pending_cloud");
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1 AND "
                  "document_type = 'electronic_invoice' AND method_class = 'other' AND amount_cop = 19710"),
            1);
}

TEST_F(SalesTest, ACreditSaleOpensAReceivableForAnIdentifiedCustomer) {
  // A customer with nothing owed, so that no earlier debt is overdue.
  const std::string customer = id_of(
      "SELECT id FROM customers WHERE tenant_id = ?1 AND name <> 'Consumidor final' "
      "AND id NOT IN (SELECT customer_id FROM receivables) ORDER BY position LIMIT 1");
  auto balance = [&] {
    sql::Stmt s(*db_, "SELECT outstanding_balance_cop FROM customers WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, tenant_).bind(2, customer);
    s.step();
    return s.integer(0);
  };
  const auto owed_before = balance();
  auto body = split_sale();
  body["customerId"] = customer;
  body["payments"] = json::array({{{"paymentMethodId", cash_}, {"amountCop", 1900}},
                                  {{"paymentMethodId", credit_}, {"amountCop", 20000}}});
  body["receivedCop"] = 21900;
  auto r = post(body);
  ASSERT_EQ(r.status, 200) << r.body;
  auto sale = json_of(r)["sale"];
  EXPECT_EQ(sale["creditPrincipalCop"], 20000);
  EXPECT_EQ(sale["payments"][1]["isCredit"], true);
  sql::Stmt rec(*db_, "SELECT principal_cop, due_at, sale_number FROM receivables WHERE tenant_id = ?1 AND sale_id = ?2");
  rec.bind(1, tenant_).bind(2, sale["id"].get<std::string>());
  ASSERT_TRUE(rec.step());
  EXPECT_EQ(rec.integer(0), 20000);
  EXPECT_EQ(rec.text(1), "2030-04-16") << "30 days after the sale, Bogotá calendar";
  EXPECT_EQ(rec.text(2), sale["number"]);
  EXPECT_EQ(balance(), owed_before + 20000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1 AND method_class = 'credit'"), 1);

  // A customer whose earlier credit is past due gets no more until it is paid.
  sql::Stmt overdue(*db_, "UPDATE receivables SET due_at = '2000-01-01' WHERE tenant_id = ?1 AND sale_id = ?2");
  overdue.bind(1, tenant_).bind(2, sale["id"].get<std::string>()).run();
  body["requestId"] = uuid_v4();
  auto blocked = post(body);
  EXPECT_EQ(blocked.status, 409) << blocked.body;
}

TEST_F(SalesTest, AnAdvanceAndACreditNotePayOnlyWhatTheCustomerHas) {
  ledger::AdvanceMovement received{tenant_, maria_, "received", 15000, cash_, "Efectivo", "", "", "", branch_, "",
                                   "2026-12-01T15:00:00+00:00", cashier_.user_id};
  ASSERT_TRUE(ledger::record_advance_movement(*db_, received).ok());
  sql::Stmt note(*db_,
                    "INSERT INTO sales_credit_notes (id, tenant_id, customer_id, number, amount_cop, balance_cop, "
                    "issued_at) VALUES ('n1', ?1, ?2, 'NC-1', 6900, 6900, '2026-12-01T15:00:00+00:00')");
  note.bind(1, tenant_).bind(2, maria_).run();
  auto notes = json_of(pos("GET", "/v1/sales-credit-notes?customerId=" + maria_, cashier_, tenant_));
  ASSERT_EQ(notes["creditNotes"].size(), 1u);
  EXPECT_EQ(notes["creditNotes"][0]["balanceCop"], 6900);

  auto body = split_sale();
  body["customerId"] = maria_;
  body["advanceRequestId"] = body["requestId"];
  body["payments"] = json::array({{{"paymentMethodId", advance_}, {"amountCop", 15000}},
                                  {{"paymentMethodId", note_}, {"amountCop", 6900}, {"reference", "NC-1"}}});
  body["receivedCop"] = 21900;
  auto r = post(body);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(ledger::customer_advance_balance(*db_, tenant_, maria_), 0);
  EXPECT_EQ(json_of(pos("GET", "/v1/sales-credit-notes?customerId=" + maria_, cashier_, tenant_))["creditNotes"].size(),
            0u)
      << "a credit note is used whole";
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1 AND method_class = 'advance'"), 1);

  // Nothing left: the same payments on a new sale are refused and leave nothing.
  auto before = books();
  body["requestId"] = uuid_v4();
  body["advanceRequestId"] = body["requestId"];
  auto refused = post(body);
  EXPECT_EQ(refused.status / 100, 4) << refused.body;
  EXPECT_TRUE(before == books());
}

TEST_F(SalesTest, RefusedSalesAreClientErrorsThatLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    int status;
    const char* message;  // start of the message
  };
  const Case cases[] = {
      {"payments short of the total",
       [&](json& b) { b["payments"][1]["amountCop"] = 9000; }, 400, "Los pagos no cubren el total de la venta."},
      {"payments over the total",
       [&](json& b) { b["payments"][1]["amountCop"] = 19000; }, 400, "Revisa los pagos"},
      {"cash received below the total",
       [&](json& b) { b.erase("payments"); b["receivedCop"] = 20000; }, 400, "El efectivo recibido no alcanza."},
      {"credit for the walk-in customer",
       [&](json& b) { b["payments"][1]["paymentMethodId"] = credit_; }, 400, "Para vender a crédito"},
      {"advance on an electronic invoice",
       [&](json& b) {
         b["customerId"] = maria_;
         b["documentType"] = "electronic";
         b["payments"] = json::array({{{"paymentMethodId", advance_}, {"amountCop", 21900}}});
       },
       400, "El anticipo solo se puede usar en una remisión."},
      {"advance beyond the balance",
       [&](json& b) {
         b["customerId"] = maria_;
         b["receivedCop"] = 21900;  // nothing paid in cash
         b["payments"] = json::array({{{"paymentMethodId", advance_}, {"amountCop", 21900}}});
       },
       409, "El anticipo disponible del cliente no alcanza"},
      {"credit note that does not exist",
       [&](json& b) { b["payments"][1] = {{"paymentMethodId", note_}, {"amountCop", 11900}, {"reference", "NC-9"}}; },
       400, "La nota crédito NC-9"},
      {"more stock than the warehouse has",
       [&](json& b) { b["lines"][0] = {{"productId", ice_}, {"quantity", 4}, {"unitPriceCop", 2250}}; }, 409,
       "Bolsa de hielo 2 kg no tiene más unidades"},
      {"quantity with four decimals", [&](json& b) { b["lines"][0]["quantity"] = 1.2345; }, 400,
       "Escribe una cantidad positiva"},
      {"negative unit price", [&](json& b) { b["lines"][0]["unitPriceCop"] = -1; }, 400, "Revisa el valor unitario"},
      {"unknown product", [&](json& b) { b["lines"][0]["productId"] = "p-x"; }, 400, "Uno de los productos"},
      {"product of another business",
       [&](json& b) {
         sql::Stmt s(*db_, "SELECT id FROM products WHERE tenant_id <> ?1 LIMIT 1");
         s.bind(1, tenant_);
         s.step();
         b["lines"][0]["productId"] = s.text(0);
       },
       400, "Uno de los productos"},
      {"no lines", [&](json& b) { b["lines"] = json::array(); }, 400, "Agrega al menos un producto"},
      {"unknown document type", [&](json& b) { b["documentType"] = "ticket"; }, 400, "El tipo de documento"},
      {"no request id", [&](json& b) { b.erase("requestId"); }, 400, "Falta el identificador"},
      {"a request id that is not a UUID", [&](json& b) { b["requestId"] = "venta-1"; }, 400,
       "La venta trae un identificador que no es válido."},
  };
  const auto before = books();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = split_sale();
    c.change(body);
    auto r = post(body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"].get<std::string>().rfind(c.message, 0), 0u) << r.body;
    EXPECT_TRUE(before == books());
  }
  // No number was spent on a refused sale.
  auto ok = post(split_sale());
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(json_of(ok)["sale"]["number"], "REM-1");
}

TEST_F(SalesTest, AnOfflineSaleAndTheSameSalePostedOnlineAreOneSale) {
  const auto rice_before = stock(rice_);
  auto payload = split_sale();
  auto pushed = push("device-a", payload);
  ASSERT_EQ(pushed["status"], "applied") << pushed;
  auto sale = pushed["serverResult"]["sale"];
  EXPECT_EQ(sale["number"], "REM-1");
  EXPECT_EQ(sale["soldAt"], "2030-03-17T15:00:00.000+00:00") << "the counter's time, not the push's";

  // The counter never heard back and the same sale went online with its request id.
  auto online = post(payload);
  ASSERT_EQ(online.status, 200) << online.body;
  EXPECT_EQ(json_of(online)["sale"]["id"], sale["id"]);
  EXPECT_EQ(stock(rice_), rice_before - 2000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE tenant_id = ?1"), 2);

  // And the other way round: online first, then the queued copy.
  auto second = split_sale();
  ASSERT_EQ(post(second).status, 200);
  auto late = push("device-a", second);
  EXPECT_EQ(late["status"], "applied");
  EXPECT_EQ(late["serverResult"]["sale"]["number"], "REM-2");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1"), 2);
}

// Counters selling at the same moment: on a database server their sales run
// side by side, so whatever one reads before writing (the stock left, its
// request id, the next number, the branch's stream of pushes) must still hold
// when it commits.
TEST_F(SalesTest, SalesAtTheSameMomentTakeStockNumbersAndRequestIdsOnce) {
  constexpr int kCounters = 8;
  auto ice_sale = [&] {
    auto body = split_sale();
    body["lines"] = json::array({{{"productId", ice_}, {"quantity", 1}, {"unitPriceCop", 2500}}});
    body["payments"] = json::array({{{"paymentMethodId", cash_}, {"amountCop", 2500}}});
    body["receivedCop"] = 2500;
    return body;
  };
  const json repeated = split_sale();
  std::vector<json> pushed(kCounters);
  std::vector<int> ice_status(kCounters), repeated_status(kCounters);
  std::vector<std::string> repeated_ids(kCounters);
  std::vector<std::thread> counters;
  std::latch start(kCounters), ice(kCounters);
  for (int i = 0; i < kCounters; ++i)
    counters.emplace_back([&, i] {
      // One request sent by all of them at once; three ice in stock for eight
      // counters; one offline sale each on the branch's stream.
      start.arrive_and_wait();
      auto again = post(repeated);
      repeated_status[i] = again.status;
      if (again.status == 200) repeated_ids[i] = json_of(again)["sale"]["id"];
      ice.arrive_and_wait();
      ice_status[i] = post(ice_sale()).status;
      pushed[i] = push("device-" + std::to_string(i), split_sale());
    });
  for (auto& t : counters) t.join();

  EXPECT_EQ(std::count(ice_status.begin(), ice_status.end(), 200), 3);
  EXPECT_EQ(std::count(ice_status.begin(), ice_status.end(), 409), kCounters - 3);
  EXPECT_EQ(stock(ice_), 0);
  for (int i = 0; i < kCounters; ++i) {
    EXPECT_EQ(repeated_status[i], 200);
    EXPECT_EQ(repeated_ids[i], repeated_ids[0]) << "one sale for one request id";
    EXPECT_EQ(pushed[i]["status"], "applied") << pushed[i];
  }
  // 3 ice sales, 1 repeated sale, 8 pushes: numbers 1…12, each once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE tenant_id = ?1"), 3 + 1 + kCounters);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT number) FROM sales WHERE tenant_id = ?1"), 3 + 1 + kCounters);
  EXPECT_EQ(count("SELECT MAX(CAST(substr(number, 5) AS INTEGER)) FROM sales WHERE tenant_id = ?1"),
            3 + 1 + kCounters);
  // The stream's versions and the change events' order agree: each push its own version.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT aggregate_version) FROM change_events WHERE tenant_id = ?1"), kCounters);
  EXPECT_EQ(count("SELECT MAX(version) FROM offline_aggregates WHERE tenant_id = ?1"), kCounters);
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_events a JOIN change_events b ON a.tenant_id = b.tenant_id "
                  "AND a.cursor < b.cursor AND a.aggregate_version > b.aggregate_version WHERE a.tenant_id = ?1"),
            0);
}

TEST_F(SalesTest, AnOfflineSaleKeepsGoodsAlreadyHandedOverButARefusedOneLeavesNothing) {
  // Goods that left the counter offline are recorded even past the books' stock.
  auto body = split_sale();
  body["lines"] = json::array({{{"productId", ice_}, {"quantity", 4}, {"unitPriceCop", 2500}}});
  body["payments"] = json::array({{{"paymentMethodId", cash_}, {"amountCop", 10000}}});
  body["receivedCop"] = 10000;
  auto kept = push("device-a", body);
  EXPECT_EQ(kept["status"], "applied") << kept;
  EXPECT_EQ(stock(ice_), -1000);

  const auto before = books();
  auto bad = split_sale();
  bad["payments"][1]["amountCop"] = 1;
  auto refused = push("device-a", bad);
  EXPECT_EQ(refused["status"], "rejected");
  EXPECT_EQ(refused["message"], "Los pagos no cubren el total de la venta.");
  EXPECT_TRUE(before == books()) << "no sale, stock, money, receivable or change event";
}

TEST_F(SalesTest, PricesComeFromTheListsAndTotalsStayWithinTheMaximum) {
  const Session owner = sign_in("dueno@demo.local");
  const std::int64_t max_price = 999'999'999'999;
  // One rice line sold cash, priced and discounted as given.
  auto rice_sale = [&](std::int64_t price, double quantity, double discount) {
    auto b = split_sale();
    b.erase("payments");
    b["lines"] = json::array(
        {{{"productId", rice_}, {"quantity", quantity}, {"unitPriceCop", price}, {"discountPercent", discount}}});
    const std::int64_t gross = std::min<std::int64_t>(max_price, price * static_cast<std::int64_t>(quantity));
    b["receivedCop"] = gross - std::llround(static_cast<double>(gross) * discount / 100);
    return b;
  };
  struct Case {
    const char* name;
    const Session* as;
    std::function<json()> body;
    int status;               // online; an offline push is "applied" for 200, else "rejected"
    const char* message;      // start of the message, for a refusal
  };
  const char* kPrice = "El valor unitario de uno de los productos no coincide";
  const char* kDiscount = "Tu usuario puede dar descuentos de hasta 10 %";
  const Case cases[] = {
      {"the cashier sells at the public list", &cashier_, [&] { return rice_sale(4500, 1, 0); }, 200, ""},
      {"or at the wholesale list", &cashier_, [&] { return rice_sale(4100, 1, 0); }, 200, ""},
      {"but not at zero", &cashier_, [&] { return rice_sale(0, 1, 0); }, 403, kPrice},
      {"nor at a price of no list", &cashier_, [&] { return rice_sale(4499, 1, 0); }, 403, kPrice},
      {"a discount within the limit", &cashier_, [&] { return rice_sale(4500, 1, 10); }, 200, ""},
      {"a line discount of 100 %", &cashier_, [&] { return rice_sale(4500, 1, 100); }, 403, kDiscount},
      {"an invoice discount of 50 %", &cashier_,
       [&] {
         auto b = rice_sale(4500, 1, 0);
         b["invoiceDiscountPercent"] = 50;
         return b;
       },
       403, kDiscount},
      {"the owner may change the price", &owner, [&] { return rice_sale(1, 1, 100); }, 200, ""},
      {"a total beyond the maximum", &owner, [&] { return rice_sale(max_price, 2, 0); }, 400,
       "El total supera el máximo permitido"},
      {"lines that would wrap around a 64-bit sum", &owner,
       [&] {
         auto b = rice_sale(max_price, 1, 0);
         for (int i = 0; i < 9; ++i) b["lines"].push_back(b["lines"][0]);
         return b;
       },
       400, "El total supera el máximo permitido"},
  };
  for (bool offline : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (offline ? " (offline)" : " (online)"));
      const auto before = books();
      const json body = c.body();
      if (offline) {
        auto result = push("device-a", body, uuid_v4(), c.as);
        EXPECT_EQ(result["status"], c.status == 200 ? "applied" : "rejected") << result;
        if (c.status != 200)
          EXPECT_EQ(result["message"].get<std::string>().rfind(c.message, 0), 0u) << result;
      } else {
        auto r = pos("POST", "/v1/sales", *c.as, tenant_, body.dump());
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status != 200)
          EXPECT_EQ(json_of(r)["error"]["message"].get<std::string>().rfind(c.message, 0), 0u) << r.body;
      }
      if (c.status != 200) EXPECT_TRUE(before == books()) << "a refused sale leaves nothing behind";
    }
  }
}

TEST_F(SalesTest, PriceRulesAndTheTeamPermissionDecideWhatACashierMayCharge) {
  const Session owner = sign_in("dueno@demo.local");
  const std::string distributor =
      id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position LIMIT 1 OFFSET 2");
  json rules = json::array({{{"productId", rice_},
                             {"active", true},
                             {"sourcePriceListId", price_list_},
                             {"targetPriceListId", distributor},
                             {"minimumQuantity", 2}}});
  {
    sql::Stmt s(*db_, "UPDATE tenant_settings SET invoice_price_rules = ?2 WHERE tenant_id = ?1");
    s.bind(1, tenant_).bind(2, rules.dump()).run();
  }
  auto rice_sale = [&](std::int64_t price, int quantity) {
    auto b = split_sale();
    b.erase("payments");
    b["lines"] = json::array({{{"productId", rice_}, {"quantity", quantity}, {"unitPriceCop", price}}});
    b["receivedCop"] = 100000;
    return pos("POST", "/v1/sales", cashier_, tenant_, b.dump()).status;
  };
  EXPECT_EQ(rice_sale(3900, 2), 200) << "two units take the distributor's price";
  EXPECT_EQ(rice_sale(4500, 2), 403) << "the public price no longer applies to two units";
  EXPECT_EQ(rice_sale(4500, 1), 200);

  // Without the distributor's price for rice the rules toward that list are
  // left out: two units keep the price of the list they were taken from, and
  // the sale price does not stand in for the missing one.
  const std::string wholesale =
      id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position LIMIT 1 OFFSET 1");
  rules.push_back({{"productId", rice_},
                   {"active", true},
                   {"sourcePriceListId", wholesale},
                   {"targetPriceListId", distributor},
                   {"minimumQuantity", 2}});
  {
    sql::Stmt s(*db_, "UPDATE tenant_settings SET invoice_price_rules = ?2 WHERE tenant_id = ?1");
    s.bind(1, tenant_).bind(2, rules.dump()).run();
    sql::Stmt d(*db_, "DELETE FROM product_prices WHERE product_id = ?1 AND price_list_id = ?2");
    d.bind(1, rice_).bind(2, distributor).run();
  }
  EXPECT_EQ(rice_sale(4100, 2), 200) << "the wholesale price stays";
  EXPECT_EQ(rice_sale(4500, 2), 200) << "and so does the public one";
  EXPECT_EQ(rice_sale(3900, 2), 403) << "the distributor's old price is gone";

  auto permissions = json_of(pos("GET", "/v1/settings/permissions", owner, tenant_));
  EXPECT_EQ(permissions["operatorsCanChangePrices"], false) << "off for operators until management allows it";
  permissions["operatorsCanChangePrices"] = true;
  ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner, tenant_, permissions.dump()).status, 200);
  EXPECT_EQ(rice_sale(1, 1), 200);
  // A page that does not know the field keeps what is saved.
  permissions.erase("operatorsCanChangePrices");
  ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner, tenant_, permissions.dump()).status, 200);
  EXPECT_EQ(json_of(pos("GET", "/v1/settings/permissions", owner, tenant_))["operatorsCanChangePrices"], true);
}

// What a sale reads of the tenant's reference data is kept between sales;
// each change below must reach the very next sale.
TEST_F(SalesTest, AChangeOfReferenceDataReachesTheNextSale) {
  const Session owner = sign_in("dueno@demo.local");
  auto owner_sale = [&](std::int64_t price) {
    auto b = split_sale();
    b.erase("payments");
    b["lines"] = json::array({{{"productId", rice_}, {"quantity", 1}, {"unitPriceCop", price}}});
    b["receivedCop"] = 100000;
    return pos("POST", "/v1/sales", owner, tenant_, b.dump()).status;
  };
  auto rice_sale = [&](std::int64_t price, int quantity) {
    auto b = split_sale();
    b.erase("payments");
    b["lines"] = json::array({{{"productId", rice_}, {"quantity", quantity}, {"unitPriceCop", price}}});
    b["receivedCop"] = 100000;
    return post(b).status;
  };
  auto update = [&](const std::string& sql, const std::string& value) {
    sql::Stmt s(*db_, sql);
    s.bind(1, tenant_).bind(2, value).run();
  };
  struct Case {
    const char* what;
    std::function<int()> sale;
    std::function<void()> change;
  };
  const std::string distributor =
      id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position LIMIT 1 OFFSET 2");
  const Case cases[] = {
      {"a payment method turned off", [&] { return post(split_sale()).status; },
       [&] { update("UPDATE payment_methods SET active = 0 WHERE tenant_id = ?1 AND id = ?2", transfer_); }},
      {"a price rule added", [&] { return rice_sale(4500, 2); },
       [&] {
         update("UPDATE tenant_settings SET invoice_price_rules = ?2 WHERE tenant_id = ?1",
                json::array({{{"productId", rice_}, {"active", true}, {"sourcePriceListId", price_list_},
                              {"targetPriceListId", distributor}, {"minimumQuantity", 2}}}).dump());
       }},
      {"the owner made an operator", [&] { return owner_sale(1); },
       [&] { update("UPDATE tenant_memberships SET role_key = 'cashier' WHERE tenant_id = ?1 AND user_id = ?2",
                    owner.user_id); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sale(), 200) << c.what << ": before";
    EXPECT_EQ(c.sale(), 200) << c.what << ": again, from what was kept";
    c.change();
    EXPECT_NE(c.sale(), 200) << c.what << ": after";
  }
}

TEST_F(SalesTest, TeamPermissionsDecideWhichSalesAnOperatorReads) {
  const Session owner = sign_in("dueno@demo.local");
  const std::string north = id_of("SELECT id FROM branches WHERE tenant_id = ?1 ORDER BY position LIMIT 1 OFFSET 1");
  // One sale of the cashier, one of the owner in the main branch and one of
  // the owner in the other branch.
  auto sell = [&](const Session& who, const std::string& branch) {
    auto b = split_sale();
    b["branchId"] = branch;
    auto r = pos("POST", "/v1/sales", who, tenant_, b.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["sale"]["id"].get<std::string>();
  };
  const std::string own = sell(cashier_, branch_), main_branch = sell(owner, branch_), other = sell(owner, north);
  auto permissions = [&](bool team, bool other_branches, json branches) {
    json body = {{"operatorsCanViewTeamSales", team},
                 {"operatorsCanViewOtherBranches", other_branches},
                 {"branches", branches}};
    ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner, tenant_, body.dump()).status, 200);
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    std::set<std::string> visible;
  };
  const Case cases[] = {
      {"by default only their own", [&] { permissions(false, false, json::array()); }, {own}},
      {"team sales of the branches assigned to them",
       [&] { permissions(true, false, json::array({{{"userId", cashier_.user_id}, {"branchId", north}}})); },
       {own, other}},
      {"assignments do not count while team sales are hidden",
       [&] { permissions(false, false, json::array({{{"userId", cashier_.user_id}, {"branchId", north}}})); },
       {own}},
      {"team sales without assignments: their own", [&] { permissions(true, false, json::array()); }, {own}},
      {"team sales of every branch", [&] { permissions(true, true, json::array()); }, {own, main_branch, other}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    std::set<std::string> listed;
    auto list = pos("GET", "/v1/sales", cashier_, tenant_);
    ASSERT_EQ(list.status, 200) << list.body;
    const json answer = json_of(list);
    for (const auto& sale : answer["sales"])
      listed.insert(sale["id"].get<std::string>());
    EXPECT_EQ(listed, c.visible);
    for (const auto& id : {own, main_branch, other})
      EXPECT_EQ(pos("GET", "/v1/sales/" + id, cashier_, tenant_).status, c.visible.count(id) ? 200 : 404) << id;
  }
  EXPECT_EQ(json_of(pos("GET", "/v1/sales", owner, tenant_))["sales"].size(), 3u) << "management reads every sale";
}

// The change log a device pulls carries every pushed sale, so that queued work
// stays in step with the versions; the sale itself only for whom the team
// permissions show it.
TEST_F(SalesTest, APullShowsAnOperatorOnlyTheSalesTheTeamPermissionsShow) {
  const Session owner = sign_in("dueno@demo.local");
  ASSERT_EQ(push("device-c", split_sale())["status"], "applied");
  ASSERT_EQ(push("device-o", split_sale(), uuid_v4(), &owner)["status"], "applied");
  auto set_team = [&](bool team, bool other_branches) {
    json body = {{"operatorsCanViewTeamSales", team},
                 {"operatorsCanViewOtherBranches", other_branches},
                 {"branches", json::array()}};
    ASSERT_EQ(pos("PUT", "/v1/settings/permissions", owner, tenant_, body.dump()).status, 200);
  };
  // Per event of the pull, in order: whether its sale is shown.
  auto shown = [&](const Session& who) {
    auto r = pos("GET", "/v1/offline/pull?cursor=0", who, tenant_);
    EXPECT_EQ(r.status, 200) << r.body;
    std::vector<bool> out;
    const json page = json_of(r);
    for (const auto& e : page["events"]) {
      EXPECT_EQ(e["aggregateVersion"].is_number(), true) << e;
      const bool full = !e["payload"].empty();
      if (!full) EXPECT_FALSE(e.contains("serverResult")) << e;
      out.push_back(full);
    }
    return out;
  };
  struct Case {
    const char* name;
    bool team, other_branches;
    std::vector<bool> cashier_sees;
  };
  const Case cases[] = {
      {"own sales only", false, false, {true, false}},
      {"team sales without assignments", true, false, {true, false}},
      {"team sales of every branch", true, true, {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_team(c.team, c.other_branches);
    EXPECT_EQ(shown(cashier_), c.cashier_sees);
    EXPECT_EQ(shown(owner), (std::vector<bool>{true, true})) << "management reads every sale";
  }
}

}  // namespace
}  // namespace qpos::service::testing
