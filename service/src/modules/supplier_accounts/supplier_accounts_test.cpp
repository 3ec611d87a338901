#include <gtest/gtest.h>

#include "common/crypto.h"
#include "modules/purchasing/purchase_test_fixture.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

class SupplierAccountsTest : public PurchaseTest {
 protected:
  // The two-line purchase (157 910) bought on credit: all of it owed.
  json purchase(const std::string& invoice, const std::string& invoice_date = "2030-03-10", int credit_days = 30,
                std::size_t supplier_index = 0, json withholdings = json::array()) {
    json b = two_line_purchase(uuid_v4(), invoice, invoice_date, invoice_date, supplier_index);
    b.erase("paymentDate");
    b["paymentType"] = "credit";
    b["paymentMethodId"] = nullptr;
    b["creditDays"] = credit_days;
    b["withholdings"] = std::move(withholdings);
    auto r = pos("POST", "/v1/purchases", owner_, tenant_, b.dump());
    if (r.status != 201) throw std::runtime_error(r.body);
    return json_of(r)["purchase"];
  }

  json payables() { return json_of(pos("GET", "/v1/supplier-payables", owner_, tenant_)); }
  json payable_of(const json& purchase) {
    const json all = payables();
    for (const auto& p : all["payables"])
      if (p["purchaseNumber"] == purchase["number"]) return p;
    throw std::runtime_error("no payable for " + purchase["number"].dump());
  }

  json payment(const json& payable, std::int64_t amount, const std::string& method_name = "Transferencia",
               const std::string& key = uuid_v4()) const {
    return {{"applications", json::array({{{"amountCop", amount}, {"payableId", payable["id"]}}})},
            {"idempotencyKey", key},
            {"paidAt", kToday},
            {"paymentMethodId", method(method_name)},
            {"supplierId", payable["supplierId"]},
            {"valueCop", amount}};
  }
  HttpResponse pay(const json& body) { return pos("POST", "/v1/supplier-payments", owner_, tenant_, body.dump()); }

  json return_body(const json& purchase, std::size_t line, double quantity, const std::string& key = uuid_v4()) const {
    const auto& l = purchase["lines"][line];
    return {{"purchaseId", purchase["id"]},
            {"reason", "defective"},
            {"returnedAt", kToday},
            {"lines", json::array({{{"productId", l["productId"]}, {"purchaseLineId", l["id"]}, {"quantity", quantity}}})},
            {"idempotencyKey", key}};
  }
  HttpResponse send_back(const json& body) {
    return pos("POST", "/v1/supplier-returns", owner_, tenant_, body.dump());
  }
  std::string count(const std::string& sql) { return rows(sql)[0][0]; }

  // Opens the register of the branch that pays for purchases (any shift open before is closed).
  void open_shift() {
    const std::string branch = rows("SELECT branch_id FROM supplier_payables LIMIT 1")[0][0];
    sql::Db db(database_);
    sql::Stmt close(db, "UPDATE cash_register_sessions SET status = 'closed' WHERE tenant_id = ?1 AND status = 'open'");
    close.bind(1, tenant_).run();
    sql::Stmt s(db,
                "INSERT INTO cash_register_sessions (id, tenant_id, branch_id, branch_name, business_date, "
                "register_name, responsible_name, shift_number, status, opened_at, opened_by, "
                "opening_expected_cop, opening_counted_cop, opening_counts) "
                "VALUES (?1, ?2, ?3, 'Sede', ?4, 'Caja 1', 'Cajero', 1, 'open', ?5, ?6, 0, 0, '[]')");
    s.bind(1, uuid_v4()).bind(2, tenant_).bind(3, branch).bind(4, kToday).bind(5, "2030-03-17T13:00:00.000+00:00");
    s.bind(6, owner_.user_id).run();
  }
  void close_shifts() {
    sql::Db db(database_);
    sql::Stmt close(db, "UPDATE cash_register_sessions SET status = 'closed' WHERE tenant_id = ?1 AND status = 'open'");
    close.bind(1, tenant_).run();
  }
};

TEST_F(SupplierAccountsTest, PartialPaymentsLowerTheBalanceUntilPaidAndNeverPastIt) {
  const auto bought = purchase("FV-2001");
  const auto payable = payable_of(bought);
  EXPECT_EQ(payable["originalCop"], 157910);
  EXPECT_EQ(payable["balanceCop"], 157910);
  EXPECT_EQ(payable["dueAt"], "2030-04-09");
  EXPECT_EQ(payable["status"], "open");

  struct Step {
    std::int64_t amount;
    int status;
    std::int64_t balance_after, paid_after;
    const char* status_after;
    const char* refusal;
  };
  const Step steps[] = {
      {50000, 201, 107910, 50000, "open", ""},
      {107911, 409, 107910, 50000, "open", "El pago supera el saldo de la factura. Puedes pagar máximo $ 107.910."},
      {7910, 201, 100000, 57910, "open", ""},
      {100000, 201, 0, 157910, "paid", ""},
      {1, 409, 0, 157910, "paid", "Esta factura ya no tiene saldo por pagar."},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.amount);
    auto r = pay(payment(payable, s.amount));
    ASSERT_EQ(r.status, s.status) << r.body;
    if (s.status == 409) {
      EXPECT_EQ(json_of(r)["error"]["message"], s.refusal);
    }
    auto now = payable_of(bought);
    EXPECT_EQ(now["balanceCop"], s.balance_after);
    EXPECT_EQ(now["paidCop"], s.paid_after);
    EXPECT_EQ(now["status"], s.status_after);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_payments"), "3");
  EXPECT_EQ(count("SELECT COALESCE(SUM(amount_cop), 0) FROM money_movements WHERE source_kind = 'supplier_payment'"),
            "-157910");
}

TEST_F(SupplierAccountsTest, SummaryCountsOnlyWhatIsOwedAndTellsTheOverdue) {
  const auto later = purchase("FV-2001");                          // due 2030-04-09
  const auto late = purchase("FV-2002", "2030-03-01", 10, 1);      // due 2030-03-11, 6 days late
  const auto settled = purchase("FV-2003", "2030-03-05", 5, 2);    // paid in full below
  ASSERT_EQ(pay(payment(payable_of(settled), 157910)).status, 201);
  ASSERT_EQ(pay(payment(payable_of(late), 57910)).status, 201);

  auto doc = payables();
  EXPECT_EQ(doc["summary"], (json{{"openInvoiceCount", 2},
                                  {"overdueCop", 100000},
                                  {"overdueInvoiceCount", 1},
                                  {"supplierCount", 2},
                                  {"totalBalanceCop", 257910}}));
  auto overdue = payable_of(late);
  EXPECT_EQ(overdue["status"], "overdue");
  EXPECT_EQ(overdue["daysOverdue"], 6);
  EXPECT_EQ(payable_of(later)["daysOverdue"], 0);
  EXPECT_EQ(payable_of(settled)["status"], "paid");
}

TEST_F(SupplierAccountsTest, BadPaymentsAreRefusedInSpanishAndChangeNothing) {
  const auto payable = payable_of(purchase("FV-2001"));
  auto with = [&](auto change) {
    json b = payment(payable, 1000);
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    json body;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"decimals", with([](json& b) { b["valueCop"] = 1000.5; b["applications"][0]["amountCop"] = 1000.5; }), 400,
       "El valor del pago debe ser un número entero de pesos mayor que cero."},
      {"negative", with([](json& b) { b["valueCop"] = -1000; b["applications"][0]["amountCop"] = -1000; }), 400,
       "El valor del pago debe ser un número entero de pesos mayor que cero."},
      {"zero", with([](json& b) { b["valueCop"] = 0; b["applications"][0]["amountCop"] = 0; }), 400,
       "El valor del pago debe ser un número entero de pesos mayor que cero."},
      {"applied differs", with([](json& b) { b["applications"][0]["amountCop"] = 999; }), 400,
       "El valor aplicado a la factura debe ser el valor del pago."},
      {"tomorrow", with([](json& b) { b["paidAt"] = "2030-03-18"; }), 400,
       "La fecha real del pago no puede ser posterior a hoy."},
      {"unknown payable", with([](json& b) { b["applications"][0]["payableId"] = uuid_v4(); }), 404,
       "No encontramos la cuenta por pagar de este proveedor."},
      {"unknown supplier", with([](json& b) { b["supplierId"] = uuid_v4(); }), 404,
       "No encontramos el proveedor en este negocio."},
      {"another supplier's payable", with([&](json& b) { b["supplierId"] = supplier(1); }), 404,
       "No encontramos la cuenta por pagar de este proveedor."},
      {"own credit is not money", with([&](json& b) { b["paymentMethodId"] = method("Nota crédito"); }), 400,
       "Elige un medio de pago activo distinto de Crédito propio."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = pay(c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message);
  }
  EXPECT_EQ(payable_of(purchase("FV-2009"))["balanceCop"], 157910);
  EXPECT_EQ(payables()["summary"]["totalBalanceCop"], 2 * 157910);
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_payments"), "0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE source_kind = 'supplier_payment'"), "0");
}

TEST_F(SupplierAccountsTest, OnlyCashMethodsTakeMoneyOutOfTheOpenShift) {
  const auto payable = payable_of(purchase("FV-2001"));
  struct Case {
    const char* method;
    bool shift_open;
    int status;
    const char* method_class;  // of the money movement, empty: none
  };
  const Case cases[] = {
      {"Efectivo", true, 201, "cash"},
      {"Transferencia", true, 201, "other"},
      {"Transferencia", false, 201, "other"},
      {"Efectivo", false, 409, ""},  // the drawer pays only while its shift is open
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.shift_open ? " with shift" : " without shift"));
    if (c.shift_open) open_shift();
    else close_shifts();
    auto body = payment(payable, 1000, c.method);
    // The page's word about the method is not asked for nor trusted.
    body["paymentType"] = "other";
    auto r = pay(body);
    ASSERT_EQ(r.status, c.status) << r.body;
    if (c.status == 409) {
      EXPECT_EQ(json_of(r)["error"]["message"], "Abre la caja antes de pagar en efectivo.");
      continue;
    }
    const std::string id = json_of(r)["payment"]["id"];
    EXPECT_EQ(rows("SELECT amount_cop, method_class, payment_method_name FROM money_movements WHERE source_id = '" +
                   id + "'"),
              (std::vector<std::vector<std::string>>{{"-1000", c.method_class, c.method}}));
  }
  EXPECT_EQ(payable_of(purchase("FV-2002"))["balanceCop"], 157910);
  EXPECT_EQ(payables()["payables"][0]["balanceCop"], 157910 - 3000);
}

TEST_F(SupplierAccountsTest, ARepeatedKeyAnswersTheFirstAndAReusedKeyIsRefused) {
  const auto bought = purchase("FV-2001");
  const auto payable = payable_of(bought);
  const std::string key = uuid_v4();
  auto first = pay(payment(payable, 20000, "Transferencia", key));
  ASSERT_EQ(first.status, 201) << first.body;
  auto again = pay(payment(payable, 20000, "Transferencia", key));
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(json_of(again)["payment"], json_of(first)["payment"]);
  auto other = pay(payment(payable, 30000, "Transferencia", key));
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(json_of(other)["error"]["message"],
            "Este pago ya fue registrado con otros datos. Revisa el comprobante antes de registrar otro pago.");
  EXPECT_EQ(payable_of(bought)["balanceCop"], 137910);
  EXPECT_EQ(count("SELECT COUNT(*) FROM money_movements WHERE source_kind = 'supplier_payment'"), "1");

  const std::string return_key = uuid_v4();
  auto returned = send_back(return_body(bought, 0, 2, return_key));
  ASSERT_EQ(returned.status, 201) << returned.body;
  auto repeat = send_back(return_body(bought, 0, 2, return_key));
  ASSERT_EQ(repeat.status, 200) << repeat.body;
  EXPECT_EQ(json_of(repeat)["supplierReturn"], json_of(returned)["supplierReturn"]);
  auto changed = send_back(return_body(bought, 0, 3, return_key));
  EXPECT_EQ(changed.status, 409);
  EXPECT_EQ(json_of(changed)["error"]["message"],
            "Esta devolución ya fue registrada con otros datos. Revisa el comprobante antes de registrar otra.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_returns"), "1");
  EXPECT_EQ(count("SELECT returned_quantity_milli FROM purchase_lines WHERE id = '" +
                  bought["lines"][0]["id"].get<std::string>() + "'"),
            "2000");
}

TEST_F(SupplierAccountsTest, ReturnsAreCappedAtWhatWasBoughtLessEarlierReturns) {
  const auto bought = purchase("FV-2001");
  const auto oil_before = stock("DES-003");
  struct Step {
    double quantity;
    int status;
    std::int64_t balance_after;  // 8 900 × 1.19 = 10 591 a bottle
    const char* purchase_status;
  };
  const Step steps[] = {
      {4, 201, 157910 - 4 * 10591, "partially_returned"},
      {5, 201, 157910 - 9 * 10591, "partially_returned"},
      {2, 409, 157910 - 9 * 10591, "partially_returned"},  // one bottle is left
      {0.5, 201, 157910 - 9 * 10591 - 5296, "partially_returned"},  // 5 295.5 rounded up
      {0.5, 201, 157910 - 10 * 10591, "partially_returned"},         // the halves add up to the bottle
      {0.001, 409, 157910 - 10 * 10591, "partially_returned"},
  };
  double returned = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.quantity);
    auto r = send_back(return_body(bought, 0, s.quantity));
    ASSERT_EQ(r.status, s.status) << r.body;
    if (s.status == 201) {
      returned += s.quantity;
      EXPECT_EQ(json_of(r)["supplierReturn"]["accountPayableAdjustmentCop"], json_of(r)["supplierReturn"]["totalCop"]);
      EXPECT_EQ(json_of(r)["supplierReturn"]["supplierCreditCop"], 0);
    }
    EXPECT_EQ(payable_of(bought)["balanceCop"], s.balance_after);
    auto list = json_of(pos("GET", "/v1/purchases", owner_, tenant_));
    EXPECT_EQ(list["purchases"][0]["status"], s.purchase_status);
    EXPECT_EQ(list["purchases"][0]["lines"][0]["returnedQuantity"], returned);
  }
  auto refused = send_back(return_body(bought, 0, 2));
  EXPECT_EQ(json_of(refused)["error"]["message"],
            "De " + bought["lines"][0]["productName"].get<std::string>() +
                " puedes devolver máximo 0: se compraron 10 y ya se devolvieron 10.");
  EXPECT_EQ(stock("DES-003"), oil_before - 10);
  EXPECT_EQ(count("SELECT SUM(delta_milli) FROM stock_ledger WHERE source_kind = 'supplier_return'"), "-10000");

  // The last line goes back whole: the purchase is returned.
  ASSERT_EQ(send_back(return_body(bought, 1, 20)).status, 201);
  EXPECT_EQ(json_of(pos("GET", "/v1/purchases", owner_, tenant_))["purchases"][0]["status"], "returned");
  EXPECT_EQ(payable_of(bought)["balanceCop"], 0);
  EXPECT_EQ(json_of(pos("GET", "/v1/supplier-returns", owner_, tenant_))["returns"].size(), 5u);
}

TEST_F(SupplierAccountsTest, AReturnOfPaidGoodsLeavesACreditWithTheSupplier) {
  const auto bought = purchase("FV-2001");
  ASSERT_EQ(pay(payment(payable_of(bought), 150000)).status, 201);
  // Two bottles are worth 21 182; only 7 910 is still owed.
  auto r = send_back(return_body(bought, 0, 2));
  ASSERT_EQ(r.status, 201) << r.body;
  auto doc = json_of(r)["supplierReturn"];
  EXPECT_EQ(doc["totalCop"], 21182);
  EXPECT_EQ(doc["accountPayableAdjustmentCop"], 7910);
  EXPECT_EQ(doc["supplierCreditCop"], 21182 - 7910);
  EXPECT_TRUE(doc["withholdingReversedCop"].is_null());
  EXPECT_TRUE(doc["settlementCop"].is_null());
  EXPECT_FALSE(doc.contains("reconciliationPendingCop"));
  EXPECT_EQ(doc["totalQuantity"], 2);
  EXPECT_EQ(doc["purchaseNumber"], bought["number"]);
  EXPECT_EQ(doc["lines"][0]["totalCop"], 21182);
  EXPECT_EQ(payable_of(bought)["balanceCop"], 0);
  EXPECT_EQ(payable_of(bought)["status"], "paid");
}

TEST_F(SupplierAccountsTest, WithholdingsOfAReturnAreReversedOnlyWhenDeclaredNotRemitted) {
  // Retefuente 2.5 % of 141 000 = 3 525 and ReteICA 1 % = 1 410; owed 152 975.
  const auto bought = purchase("FV-2001", "2030-03-10", 30, 0,
                               json::array({{{"concept", "retefuente"}, {"percentage", 2.5}},
                                            {{"concept", "reteica"}, {"percentage", 1}}}));
  ASSERT_EQ(bought["netPayableCop"], 152975);
  const std::string retefuente = bought["withholdings"][0]["id"];
  auto declared = pos("POST", "/v1/purchase-withholdings/" + retefuente + "/remittance", owner_, tenant_,
                      json{{"status", "unremitted"}, {"reference", "Soporte 2030-03"}}.dump());
  ASSERT_EQ(declared.status, 200) << declared.body;

  // The whole purchase goes back: 157 910 of goods.
  json body = return_body(bought, 0, 10);
  body["lines"].push_back({{"productId", bought["lines"][1]["productId"]},
                           {"purchaseLineId", bought["lines"][1]["id"]},
                           {"quantity", 20}});
  auto r = send_back(body);
  ASSERT_EQ(r.status, 201) << r.body;
  auto doc = json_of(r)["supplierReturn"];
  EXPECT_EQ(doc["totalCop"], 157910);
  EXPECT_EQ(doc["withholdingReversedCop"], 3525);
  EXPECT_EQ(doc["reconciliationPendingCop"], 1410);  // not confirmed: left to reconcile
  EXPECT_EQ(doc["settlementCop"], 152975);
  EXPECT_EQ(doc["accountPayableAdjustmentCop"], 152975);
  EXPECT_EQ(doc["supplierCreditCop"], 0);
  EXPECT_EQ(payable_of(bought)["balanceCop"], 0);
}

TEST_F(SupplierAccountsTest, BadReturnsAreRefusedAndChangeNothing) {
  const auto bought = purchase("FV-2001");
  const auto other = purchase("FV-2002");
  auto with = [&](auto change) {
    json b = return_body(bought, 0, 1);
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    json body;
    int status;
  };
  const Case cases[] = {
      {"no lines", with([](json& b) { b["lines"] = json::array(); }), 400},
      {"negative", with([](json& b) { b["lines"][0]["quantity"] = -1; }), 400},
      {"four decimals", with([](json& b) { b["lines"][0]["quantity"] = 0.0001; }), 400},
      {"unknown reason", with([](json& b) { b["reason"] = "changed_mind"; }), 400},
      {"tomorrow", with([](json& b) { b["returnedAt"] = "2030-03-18"; }), 400},
      {"unknown purchase", with([](json& b) { b["purchaseId"] = uuid_v4(); }), 404},
      {"line of another purchase", with([&](json& b) { b["lines"][0]["purchaseLineId"] = other["lines"][0]["id"]; }),
       404},
      {"line twice", with([](json& b) { b["lines"].push_back(b["lines"][0]); }), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = send_back(c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_FALSE(json_of(r)["error"]["message"].get<std::string>().empty());
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_returns"), "0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_ledger WHERE source_kind = 'supplier_return'"), "0");
  EXPECT_EQ(payable_of(bought)["balanceCop"], 157910);
}

TEST_F(SupplierAccountsTest, PerformanceRanksSuppliersByWhatTheyWereBoughtFor) {
  const auto first = purchase("FV-2001", "2030-03-01", 30, 0);
  purchase("FV-2002", "2030-03-05", 30, 0);
  purchase("FV-2003", "2030-03-05", 30, 1);
  ASSERT_EQ(pay(payment(payable_of(first), 1000)).status, 201);  // 16 days after the invoice
  ASSERT_EQ(send_back(return_body(first, 0, 3)).status, 201);    // 31 773 back

  auto list = json_of(pos("GET", "/v1/supplier-performance", owner_, tenant_))["suppliers"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["supplierId"], supplier(0));
  EXPECT_EQ(list[0]["purchaseCount"], 2);
  EXPECT_EQ(list[0]["totalPurchasedCop"], 2 * 157910);
  EXPECT_EQ(list[0]["averagePurchaseCop"], 157910);
  EXPECT_DOUBLE_EQ(list[0]["walletSharePercent"].get<double>(), 66.7);
  EXPECT_DOUBLE_EQ(list[0]["returnRatePercent"].get<double>(), 10.1);
  EXPECT_DOUBLE_EQ(list[0]["averagePaymentDays"].get<double>(), 16);
  EXPECT_DOUBLE_EQ(list[0]["costTrendPercent"].get<double>(), 0);
  EXPECT_EQ(list[1]["supplierId"], supplier(1));
  EXPECT_FALSE(list[1].contains("averagePaymentDays"));
  EXPECT_FALSE(list[1].contains("costTrendPercent"));
  EXPECT_DOUBLE_EQ(list[1]["returnRatePercent"].get<double>(), 0);
}

TEST_F(SupplierAccountsTest, OnlyTheOwnerReachesSupplierAccounts) {
  const auto cashier = sign_in("cajero@demo.local");
  const auto bought = purchase("FV-2001");
  const auto payable = payable_of(bought);
  const std::pair<std::string, std::string> routes[] = {
      {"GET", "/v1/supplier-payables"},   {"POST", "/v1/supplier-payments"}, {"GET", "/v1/supplier-payments"},
      {"POST", "/v1/supplier-returns"},   {"GET", "/v1/supplier-returns"},   {"GET", "/v1/supplier-performance"},
  };
  for (const auto& [verb, path] : routes) {
    SCOPED_TRACE(verb + " " + path);
    const std::string body = path == "/v1/supplier-payments" ? payment(payable, 1000).dump()
                             : path == "/v1/supplier-returns" ? return_body(bought, 0, 1).dump()
                                                              : "";
    auto r = pos(verb, path, cashier, tenant_, body);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(json_of(r)["error"]["message"], "Solo Dirección puede gestionar las cuentas con proveedores.");
  }
  EXPECT_EQ(payable_of(bought)["balanceCop"], 157910);
  EXPECT_EQ(count("SELECT COUNT(*) FROM supplier_returns"), "0");
}

TEST_F(SupplierAccountsTest, AnotherTenantNeitherSeesNorTouchesThePayables) {
  const auto bought = purchase("FV-2001");
  const auto payable = payable_of(bought);
  // The same owner, working in the other business.
  const std::string north = tenant_id("Tienda Demo Norte");
  auto seen = json_of(pos("GET", "/v1/supplier-payables", owner_, north));
  EXPECT_EQ(seen["payables"], json::array());
  EXPECT_EQ(seen["summary"]["totalBalanceCop"], 0);
  auto paid = pos("POST", "/v1/supplier-payments", owner_, north, payment(payable, 1000).dump());
  EXPECT_EQ(paid.status, 404) << paid.body;
  auto returned = pos("POST", "/v1/supplier-returns", owner_, north, return_body(bought, 0, 1).dump());
  EXPECT_EQ(returned.status, 404) << returned.body;
  EXPECT_EQ(json_of(returned)["error"]["message"], "No encontramos la compra en este negocio.");
  EXPECT_EQ(json_of(pos("GET", "/v1/supplier-performance", owner_, north))["suppliers"], json::array());
  EXPECT_EQ(payable_of(bought)["balanceCop"], 157910);
}

}  // namespace
}  // namespace qpos::service::testing
