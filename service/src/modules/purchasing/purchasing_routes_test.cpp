#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

#include "common/money.h"
#include "modules/purchasing/purchase_test_fixture.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

class PurchasingTest : public PurchaseTest {
 protected:
  json body(const std::string& request_id, const std::string& invoice = "FV-1001") const {
    return two_line_purchase(request_id, invoice);
  }

  HttpResponse post(const json& b) { return pos("POST", "/v1/purchases", owner_, tenant_, b.dump()); }
};

TEST_F(PurchasingTest, BootstrapCarriesSuppliersWarehousesProductsAndMethods) {
  ASSERT_EQ(boot_["suppliers"].size(), 3u);
  for (const auto& s : boot_["suppliers"]) {
    EXPECT_TRUE(s["name"].is_string());
    EXPECT_TRUE(s["identificationNumber"].is_string());
    EXPECT_TRUE(s["defaultCreditDays"].is_null() || s["defaultCreditDays"].get<int>() > 0);
  }
  EXPECT_EQ(boot_["locations"][0]["name"], "Bodega principal");
  EXPECT_EQ(product("DES-003")["costPriceCop"], 8900);
  // The capture starts each line's VAT from the product's own rate.
  EXPECT_EQ(product("DES-003")["taxRate"], 19);
  EXPECT_EQ(boot_["paymentMethods"][0],
            (json{{"id", method("Efectivo")}, {"name", "Efectivo"}, {"isDefault", true}, {"kind", "cash"}, {"role", "cash"}}));
  // What each method is, as the commercial bootstrap says it: the page pays
  // suppliers only with real money.
  std::map<std::string, std::string> roles;
  for (const auto& m : boot_["paymentMethods"]) roles[m["name"]] = m["role"];
  EXPECT_EQ(roles["Transferencia"], "other");
  EXPECT_EQ(roles["Nota crédito"], "credit_note");
  EXPECT_EQ(roles["Anticipo"], "advance");
  EXPECT_EQ(roles["Crédito propio"], "own_credit");
  EXPECT_EQ(boot_["recentPurchases"], json::array());
}

TEST_F(PurchasingTest, ServiceRecomputesTotalsAndWithholdingsAndSplitsThePayment) {
  auto b = body("0b7d4f9e-1111-4c1a-9c55-000000000001");
  // The page's own figures are not trusted: the base follows the concept.
  b["withholdings"] = json::array({{{"concept", "retefuente"}, {"customName", "Compra de productos · proveedor declarante"},
                                    {"percentage", 2.5}, {"baseCop", 1}},
                                   {{"concept", "reteiva"}, {"customName", "ReteIVA · tarifa general"},
                                    {"percentage", 15}, {"baseCop", 999999}}});
  // 157 910 − 3 525 − 2 537 = 151 848, paid 100 000 in cash and the rest by transfer.
  b["payments"] = json::array({{{"amountCop", 100000}, {"paymentType", "cash"}, {"paymentMethodId", method("Efectivo")}},
                               {{"amountCop", 51848}, {"paymentType", "other"},
                                {"paymentMethodId", method("Transferencia")}}});
  const auto oil_before = stock("DES-003");
  auto r = post(b);
  ASSERT_EQ(r.status, 201) << r.body;
  auto p = json_of(r)["purchase"];
  EXPECT_EQ(p["subtotalCop"], 141000);
  EXPECT_EQ(p["taxCop"], 16910);
  EXPECT_EQ(p["grossTotalCop"], 157910);
  EXPECT_EQ(p["totalWithholdingCop"], 3525 + 2537);
  EXPECT_EQ(p["netPayableCop"], 151848);
  EXPECT_EQ(p["lineCount"], 2);
  EXPECT_EQ(p["lines"][0]["totalCop"], 105910);
  EXPECT_EQ(p["lines"][1]["taxRate"], 0);
  EXPECT_EQ(p["withholdings"][0]["valueCop"], 3525);
  EXPECT_EQ(p["withholdings"][1]["valueCop"], 2537);
  EXPECT_EQ(p["withholdings"][1]["remittanceStatus"], "unknown");
  EXPECT_EQ(p["paymentType"], "cash");
  EXPECT_EQ(p["paymentMethodName"], "Efectivo");
  EXPECT_TRUE(p["dueAt"].is_null());
  EXPECT_EQ(p["status"], "validated");
  EXPECT_EQ(p["locationName"], "Bodega principal");
  EXPECT_EQ(p["number"], "CP-1");

  EXPECT_EQ(stock("DES-003"), oil_before + 10);
  const std::string id = p["id"];
  auto stock_rows = rows("SELECT delta_milli, source_kind FROM stock_ledger WHERE source_id = '" + id + "' ORDER BY id");
  EXPECT_EQ(stock_rows, (std::vector<std::vector<std::string>>{{"10000", "purchase"}, {"20000", "purchase"}}));
  auto money = rows("SELECT amount_cop, method_class, payment_method_name, source_kind, document_number "
                    "FROM money_movements WHERE source_id = '" + id + "' ORDER BY amount_cop");
  EXPECT_EQ(money, (std::vector<std::vector<std::string>>{{"-100000", "cash", "Efectivo", "purchase", "CP-1"},
                                                           {"-51848", "other", "Transferencia", "purchase", "CP-1"}}));
  EXPECT_TRUE(rows("SELECT 1 FROM supplier_payables").empty());
  // The product now costs what it was last bought for.
  auto again = json_of(pos("GET", "/v1/purchasing/bootstrap", owner_, tenant_));
  EXPECT_EQ(again["recentPurchases"][0]["id"], id);
}

// The inventory shows who each product was last bought from, and its cost on
// the same base the purchase recorded it (before VAT).
TEST_F(PurchasingTest, TheInventoryShowsTheLastSupplierAndCostOfEachProduct) {
  auto last_bought = [&](const std::string& reference) {
    auto inv = json_of(pos("GET", "/v1/inventory/bootstrap", owner_, tenant_));
    for (const auto& p : inv["products"])
      if (p["reference"] == reference) return std::pair{p["lastSupplierName"], p["costPriceCop"]};
    return std::pair{json("missing"), json(0)};
  };
  EXPECT_EQ(last_bought("DES-003").first, nullptr) << "never bought";
  ASSERT_EQ(post(body("0b7d4f9e-1111-4c1a-9c55-0000000000a1", "FV-1")).status, 201);
  auto second = body("0b7d4f9e-1111-4c1a-9c55-0000000000a2", "FV-2");
  second["supplierId"] = supplier(1);
  second["lines"] = json::array({second["lines"][0]});
  second["lines"][0]["unitCostBeforeTaxCop"] = 9100;
  ASSERT_EQ(post(second).status, 201);
  struct Case {
    const char* reference;
    json supplier;
    std::int64_t cost;
  };
  const Case cases[] = {
      {"DES-003", boot_["suppliers"][1]["name"], 9100},
      {"DES-004", boot_["suppliers"][0]["name"], 2600},
      {"DES-001", nullptr, 3200},
  };
  for (const auto& c : cases) {
    auto [name, cost] = last_bought(c.reference);
    EXPECT_EQ(name, c.supplier) << c.reference;
    EXPECT_EQ(cost, c.cost) << c.reference;
  }
}

TEST_F(PurchasingTest, PaymentsThatDoNotAddUpToTheNetAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    json payments;
    const char* message_part;
  };
  const Case cases[] = {
      {"short", json::array({{{"amountCop", 100000}, {"paymentType", "cash"}, {"paymentMethodId", method("Efectivo")}},
                             {{"amountCop", 50000}, {"paymentType", "transfer"}, {"paymentMethodId", method("Transferencia")}}}),
       "Los pagos suman $ 150.000 y el neto a pagar es $ 157.910."},
      {"over", json::array({{{"amountCop", 157910}, {"paymentType", "cash"}, {"paymentMethodId", method("Efectivo")}},
                            {{"amountCop", 1}, {"paymentType", "credit"}, {"creditDays", 30}}}),
       "Los pagos suman $ 157.911"},
      {"zero line", json::array({{{"amountCop", 157910}, {"paymentType", "cash"}, {"paymentMethodId", method("Efectivo")}},
                                 {{"amountCop", 0}, {"paymentType", "transfer"}, {"paymentMethodId", method("Transferencia")}}}),
       "Cada pago debe ser un valor entero mayor que cero."},
      {"two credits", json::array({{{"amountCop", 100000}, {"paymentType", "credit"}, {"creditDays", 30}},
                                   {{"amountCop", 57910}, {"paymentType", "credit"}, {"creditDays", 60}}}),
       "Solo una parte de la compra puede quedar a crédito."},
      {"unknown method", json::array({{{"amountCop", 100000}, {"paymentType", "cash"}, {"paymentMethodId", method("Efectivo")}},
                                      {{"amountCop", 57910}, {"paymentType", "transfer"}, {"paymentMethodId", "nope"}}}),
       "No encontramos el medio de pago elegido."},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Balances of customers are not money to pay a supplier with.
  for (const char* balance : {"Nota crédito", "Anticipo", "Crédito propio"})
    all.push_back({balance, json::array({{{"amountCop", 157910}, {"paymentType", "other"}, {"paymentMethodId", method(balance)}}}),
                   "no sirven para pagar a un proveedor"});
  const auto oil_before = stock("DES-003");
  int n = 0;
  for (const auto& c : all) {
    auto b = body("0b7d4f9e-2222-4c1a-9c55-00000000000" + std::to_string(n++));
    b["payments"] = c.payments;
    auto r = post(b);
    EXPECT_GE(r.status, 400) << c.name;
    EXPECT_LT(r.status, 500) << c.name;
    EXPECT_NE(json_of(r)["error"]["message"].get<std::string>().find(c.message_part), std::string::npos)
        << c.name << ": " << r.body;
  }
  EXPECT_EQ(stock("DES-003"), oil_before);
  EXPECT_TRUE(rows("SELECT 1 FROM purchases").empty());
  EXPECT_TRUE(rows("SELECT 1 FROM money_movements").empty());
}

TEST_F(PurchasingTest, ARepeatedRequestIdAnswersTheFirstPurchaseAndReceivesOnce) {
  auto b = body("0b7d4f9e-3333-4c1a-9c55-000000000001");
  const auto oil_before = stock("DES-003");
  auto first = post(b);
  ASSERT_EQ(first.status, 201) << first.body;
  auto second = post(b);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(json_of(first)["purchase"], json_of(second)["purchase"]);
  for (const auto& spelling : other_spellings(b["idempotencyKey"])) {
    auto respelled = b;
    respelled["idempotencyKey"] = spelling;
    auto r = post(respelled);
    EXPECT_EQ(r.status, 200) << spelling << ": " << r.body;
    EXPECT_EQ(json_of(r)["purchase"], json_of(first)["purchase"]) << spelling;
  }
  EXPECT_EQ(stock("DES-003"), oil_before + 10);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM money_movements")[0][0], "1");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchases")[0][0], "1");

  // The same invoice under a new request is a second receipt of one invoice.
  auto duplicate = post(body("0b7d4f9e-3333-4c1a-9c55-000000000002", " fv-1001 "));
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(json_of(duplicate)["error"]["message"], "La factura fv-1001 ya está registrada para este proveedor.");
}

TEST_F(PurchasingTest, CreditLeavesAPayableAndOnlyThePaidPartMovesMoney) {
  auto b = body("0b7d4f9e-4444-4c1a-9c55-000000000001");
  b["paymentDate"] = "";
  // Labelled cash by the page, but the method is a transfer: the drawer is not touched.
  b["payments"] = json::array({{{"amountCop", 57910}, {"paymentType", "cash"}, {"paymentMethodId", method("Transferencia")}},
                               {{"amountCop", 100000}, {"paymentType", "credit"}, {"creditDays", 30}}});
  auto r = post(b);
  ASSERT_EQ(r.status, 201) << r.body;
  auto p = json_of(r)["purchase"];
  EXPECT_EQ(p["dueAt"], "2030-04-09");
  EXPECT_EQ(p["payableCop"], 100000);
  EXPECT_EQ(p["paymentType"], "transfer");
  auto payables = rows("SELECT original_cop, paid_cop, due_at, purchase_number, supplier_invoice_number FROM supplier_payables");
  EXPECT_EQ(payables, (std::vector<std::vector<std::string>>{{"100000", "0", "2030-04-09", "CP-1", "FV-1001"}}));
  EXPECT_EQ(rows("SELECT amount_cop, method_class FROM money_movements"),
            (std::vector<std::vector<std::string>>{{"-57910", "other"}}));

  // Wholly on credit, a payment date is not needed; a cash payment dated
  // tomorrow is refused.
  auto all_credit = body("0b7d4f9e-4444-4c1a-9c55-000000000002", "FV-1002");
  all_credit["paymentType"] = "credit";
  all_credit["paymentMethodId"] = nullptr;
  all_credit["creditDays"] = 15;
  all_credit["paymentDate"] = "2030-03-18";
  auto credit = post(all_credit);
  ASSERT_EQ(credit.status, 201) << credit.body;
  EXPECT_EQ(json_of(credit)["purchase"]["paymentType"], "credit");
  EXPECT_EQ(json_of(credit)["purchase"]["dueAt"], "2030-03-25");
  auto tomorrow = body("0b7d4f9e-4444-4c1a-9c55-000000000003", "FV-1003");
  tomorrow["paymentDate"] = "2030-03-18";
  auto refused = post(tomorrow);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json_of(refused)["error"]["message"], "La fecha real del pago no puede ser posterior a hoy.");
}

TEST_F(PurchasingTest, MalformedPurchasesAreRefusedInSpanish) {
  struct Case {
    const char* field;
    json value;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"supplierInvoiceNumber", "   ", 400, "Escribe el número de la factura del proveedor."},
      {"supplierId", "unknown", 404, "No encontramos el proveedor elegido."},
      {"locationId", "unknown", 404, "No encontramos la bodega elegida."},
      {"invoiceDate", "2030-02-30", 400, "La fecha de la factura no es válida."},
      {"lines", json::array(), 400, "Agrega al menos un producto a la compra."},
      {"idempotencyKey", "", 400, "Falta el identificador de la solicitud (idempotencyKey)."},
      {"idempotencyKey", "compra-1", 400, "Falta el identificador de la solicitud (idempotencyKey)."},
      {"withholdings", json::array({{{"concept", "other"}, {"customName", " "}, {"percentage", 1}}}), 400,
       "Escribe el nombre de la otra retención."},
      {"withholdings", json::array({{{"concept", "retefuente"}, {"percentage", 2.5}},
                                    {{"concept", "retefuente"}, {"percentage", 3.5}}}),
       400, "Aplica como máximo una retención de cada tipo."},
      {"withholdings", json::array({{{"concept", "reteica"}, {"percentage", 0}}}), 400,
       "La tarifa de cada retención debe ser mayor que 0 y no superar 100 %."},
  };
  for (const auto& c : cases) {
    auto b = body("0b7d4f9e-5555-4c1a-9c55-000000000001");
    b[c.field] = c.value;
    auto r = post(b);
    EXPECT_EQ(r.status, c.status) << c.field << " " << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.field;
  }
  struct LineCase {
    const char* field;
    json value;
    const char* message;
  };
  const LineCase line_cases[] = {
      {"quantity", 0, "La cantidad de cada producto debe ser mayor que cero, con hasta 3 decimales."},
      {"quantity", 1.0001, "La cantidad de cada producto debe ser mayor que cero, con hasta 3 decimales."},
      {"unitCostBeforeTaxCop", 10.5, "El costo de cada producto debe ser un valor entero no negativo."},
      {"unitCostBeforeTaxCop", -1, "El costo de cada producto debe ser un valor entero no negativo."},
      {"taxRate", 101, "La tarifa de IVA debe estar entre 0 y 100."},
      {"productId", "unknown", "No encontramos uno de los productos de la compra."},
  };
  for (const auto& c : line_cases) {
    auto b = body("0b7d4f9e-5555-4c1a-9c55-000000000002");
    b["lines"][0][c.field] = c.value;
    auto r = post(b);
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.field << " " << r.body;
  }
  // Each line within its limits, the document beyond the total maximum.
  auto huge = body("0b7d4f9e-5555-4c1a-9c55-000000000004");
  huge["lines"][0]["quantity"] = 999'999;
  huge["lines"][0]["unitCostBeforeTaxCop"] = 1'000'000'000;
  EXPECT_EQ(json_of(post(huge))["error"]["message"], kDocumentTotalTooLarge);
  // ReteIVA needs VAT to withhold from.
  auto b = body("0b7d4f9e-5555-4c1a-9c55-000000000003");
  b["lines"] = json::array({b["lines"][1]});
  b["withholdings"] = json::array({{{"concept", "reteiva"}, {"percentage", 15}}});
  EXPECT_EQ(json_of(post(b))["error"]["message"], "Esta compra no tiene IVA; quita la ReteIVA.");
  EXPECT_TRUE(rows("SELECT 1 FROM purchases").empty());
}

TEST_F(PurchasingTest, OnlyFullAccessUsersReachPurchasing) {
  auto cashier = sign_in("cajero@demo.local");
  for (auto [method, path] : {std::pair{"GET", "/v1/purchasing/bootstrap"}, std::pair{"POST", "/v1/purchases"},
                              std::pair{"POST", "/v1/suppliers"}, std::pair{"GET", "/v1/purchases"}}) {
    auto r = pos(method, path, cashier, tenant_, method == std::string("POST") ? body("x").dump() : "");
    EXPECT_EQ(r.status, 403) << path;
  }
  EXPECT_TRUE(rows("SELECT 1 FROM purchases").empty());
}

TEST_F(PurchasingTest, SuppliersAreCreatedOncePerIdentification) {
  json s = {{"personType", "natural"}, {"identificationType", "cedula_ciudadania"}, {"name", " Pedro Gómez "},
            {"identificationNumber", "79111222"}, {"verificationDigit", "5"}, {"address", ""}, {"city", "Tunja"},
            {"department", "Boyacá"}, {"country", "Colombia"}, {"email", ""}, {"phone", ""},
            {"defaultCreditDays", 0}, {"economicActivityCode", ""}, {"contactName", ""},
            {"vatResponsible", false}, {"invoicesRequired", true}, {"taxResponsibilities", ""}, {"notes", ""}};
  auto r = pos("POST", "/v1/suppliers", owner_, tenant_, s.dump());
  ASSERT_EQ(r.status, 201) << r.body;
  auto created = json_of(r)["supplier"];
  EXPECT_EQ(created["name"], "Pedro Gómez");
  EXPECT_TRUE(created["defaultCreditDays"].is_null());
  EXPECT_EQ(created["verificationDigit"], "");  // only a NIT has one
  auto again = pos("POST", "/v1/suppliers", owner_, tenant_, s.dump());
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(json_of(again)["error"]["message"], "Ya existe un proveedor con la identificación 79111222.");
  const std::pair<const char*, json> bad[] = {{"city", ""}, {"email", "pedro@"}, {"defaultCreditDays", -1},
                                              {"identificationType", "rut"}};
  for (const auto& [field, value] : bad) {
    auto b = s;
    b["identificationNumber"] = "79111223";
    b[field] = value;
    EXPECT_EQ(pos("POST", "/v1/suppliers", owner_, tenant_, b.dump()).status, 400) << field;
  }
  // Identification numbers by their type: digits only, and a NIT's digit must be DIAN's.
  const std::tuple<const char*, const char*, const char*, int> ids[] = {
      {"nit", "900123456", "7", 400}, {"cedula_ciudadania", "abc-123", "", 400}, {"nit", "900123456", "8", 201}};
  for (const auto& [type, number, digit, status] : ids) {
    auto b = s;
    b["identificationType"] = type;
    b["identificationNumber"] = number;
    b["verificationDigit"] = digit;
    EXPECT_EQ(pos("POST", "/v1/suppliers", owner_, tenant_, b.dump()).status, status) << number << "-" << digit;
  }
  auto boot = json_of(pos("GET", "/v1/purchasing/bootstrap", owner_, tenant_));
  EXPECT_EQ(boot["suppliers"].size(), 5u);
}

TEST_F(PurchasingTest, SummaryFiltersByInvoiceDateAndSupplier) {
  auto a = body("0b7d4f9e-6666-4c1a-9c55-000000000001", "A-1");
  a["invoiceDate"] = "2030-02-27";
  ASSERT_EQ(post(a).status, 201);
  auto b = body("0b7d4f9e-6666-4c1a-9c55-000000000002", "B-1");
  b["supplierId"] = supplier(1);
  ASSERT_EQ(post(b).status, 201);
  auto numbers = [&](const std::string& query) {
    std::vector<std::string> out;
    auto r = pos("GET", "/v1/purchases" + query, owner_, tenant_);
    EXPECT_EQ(r.status, 200) << r.body;
    const auto list = json_of(r);
    for (const auto& p : list["purchases"])
      out.push_back(p["supplierInvoiceNumber"]);
    return out;
  };
  EXPECT_EQ(numbers("?limit=5000"), (std::vector<std::string>{"B-1", "A-1"}));
  EXPECT_EQ(numbers("?limit=5000&from=2030-03-01&to=2030-03-31"), (std::vector<std::string>{"B-1"}));
  EXPECT_EQ(numbers("?limit=5000&supplierId=" + supplier()), (std::vector<std::string>{"A-1"}));
  EXPECT_EQ(pos("GET", "/v1/purchases?from=marzo", owner_, tenant_).status, 400);
  EXPECT_EQ(pos("GET", "/v1/purchases?limit=0", owner_, tenant_).status, 400);
}

TEST_F(PurchasingTest, RemittanceDeclarationsNeverGoBackFromRemitted) {
  auto b = body("0b7d4f9e-7777-4c1a-9c55-000000000001");
  b["withholdings"] = json::array({{{"concept", "retefuente"}, {"percentage", 2.5}}});
  b["paymentType"] = "credit";
  b["creditDays"] = 30;
  auto p = json_of(post(b))["purchase"];
  const std::string path = "/v1/purchase-withholdings/" + p["withholdings"][0]["id"].get<std::string>() + "/remittance";

  auto short_ref = pos("POST", path, owner_, tenant_, json{{"status", "remitted"}, {"reference", "1234"}}.dump());
  EXPECT_EQ(short_ref.status, 400);
  auto cashier = sign_in("cajero@demo.local");
  EXPECT_EQ(pos("POST", path, cashier, tenant_, json{{"status", "remitted"}, {"reference", "Formulario 350"}}.dump()).status,
            403);
  auto saved = pos("POST", path, owner_, tenant_, json{{"status", "remitted"}, {"reference", "  Formulario 350 marzo "}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body;
  auto w = json_of(saved)["withholding"];
  EXPECT_EQ(w["remittanceStatus"], "remitted");
  EXPECT_EQ(w["remittanceReference"], "Formulario 350 marzo");
  EXPECT_EQ(w["valueCop"], 3525);
  EXPECT_TRUE(w["remittanceRecordedAt"].is_string());
  auto back = pos("POST", path, owner_, tenant_, json{{"status", "unremitted"}, {"reference", "Formulario 350"}}.dump());
  EXPECT_EQ(back.status, 409);
  EXPECT_EQ(json_of(back)["error"]["message"], "Una retención remitida no se puede marcar como no remitida.");
  EXPECT_EQ(pos("POST", "/v1/purchase-withholdings/unknown/remittance", owner_, tenant_,
                json{{"status", "remitted"}, {"reference", "Formulario 350"}}.dump()).status,
            404);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM purchase_withholding_declarations")[0][0], "1");
}

}  // namespace
}  // namespace qpos::service::testing
