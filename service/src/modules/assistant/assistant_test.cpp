/*
 * Checks the shop assistant from two sides: its text functions called directly, and its HTTP
 * endpoints called through a demo tenant's sessions. The direct tests fold a question, then
 * classify it, read its period or pick a help topic. The endpoint tests share a fixture: SetUp
 * signs in an owner and a cashier and looks up ids, then record_fixture writes sales, debts, lots,
 * purchases and a register. That order matters, because the recording helpers use the ids from
 * SetUp, and the clock must be back on 2030-03-17 before questions are asked. Expected figures are
 * worked out from the recorded rows.
 */
#include <gtest/gtest.h>

#include "common/crypto.h"
#include "http/test_support.h"
#include "ledger/ledger.h"
#include "modules/assistant/answer_parts.h"
#include "modules/assistant/assistant_help.h"
#include "modules/assistant/assistant_question.h"
#include "modules/assistant/assistant_speech.h"
#include "store/db.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;
using namespace qpos::service::assistant;

// Topic and how-to are two separate readings of the same question: "¿Cómo está la caja?" and
// "¿Cómo abro la caja?" share Topic::Cash, and the second one alone asks for instructions.
TEST(AssistantQuestion, TopicsOfSpanishQuestions) {
  struct Case {
    const char* question;
    Topic topic;
    bool how_to;
  };
  // Several rows share words across topics, so the choice between rules is what they pin. "Cartera
  // vencida" is Receivables and not Expiring, "cuentas por pagar vencen" is SupplierDebts, and "lo
  // más vendido" is BestSellers although it also speaks of selling. "¿Dónde registro una compra?"
  // has no data topic but is still a how-to.
  const Case cases[] = {
      {"¿Cuánto vendí hoy?", Topic::Sales, false},
      {"¿Cómo van mis ventas?", Topic::Sales, false},
      {"¿Cuál fue la utilidad de ayer?", Topic::Sales, false},
      {"¿Qué es lo más vendido del mes?", Topic::BestSellers, false},
      {"¿Cómo está mi inventario?", Topic::Inventory, false},
      {"¿Qué productos se están agotando?", Topic::LowStock, false},
      {"¿Qué productos están por vencer?", Topic::Expiring, false},
      {"¿Cuánta cartera vencida tengo?", Topic::Receivables, false},
      {"¿Quién me debe más?", Topic::Receivables, false},
      {"Sin contar la cartera vencida", Topic::Receivables, false},
      {"¿Cómo está la caja?", Topic::Cash, false},
      {"¿Cuánto le debo a los proveedores?", Topic::SupplierDebts, false},
      {"¿Qué cuentas por pagar vencen esta semana?", Topic::SupplierDebts, false},
      {"¿Cómo abro la caja?", Topic::Cash, true},
      {"¿Dónde registro una compra?", Topic::None, true},
      {"¿Cuál es la capital de Francia?", Topic::None, false},
  };
  for (const auto& c : cases) {
    // The classifiers take the folded question, not the raw one, so a new case must pass through
    // fold_question first, as period_of and best_help_topic also expect here.
    const std::string folded = fold_question(c.question);
    EXPECT_EQ(topic_of(folded), c.topic) << c.question;
    EXPECT_EQ(asks_how_to(folded), c.how_to) << c.question;
  }
}

// Today is Sunday 2030-03-17 in Bogotá.
TEST(AssistantQuestion, PeriodsAreBogotaDaysEndingToday) {
  struct Case {
    const char* question;
    const char* from;  // nullptr: no period named
    const char* to;
  };
  // The reference day is a Sunday, so "esta semana" runs from Monday the 11th to the 17th, and the
  // last 7 days give the same range because today counts as one of them. A month without a year is
  // the latest one already begun: December means 2029. 900 days are cut to start one year back,
  // reversed dates are put in order, and a future date is pulled back to today.
  const Case cases[] = {
      {"¿cuánto vendí hoy?", "2030-03-17", "2030-03-17"},
      {"y ayer?", "2030-03-16", "2030-03-16"},
      {"ventas de antier", "2030-03-15", "2030-03-15"},
      {"ventas de esta semana", "2030-03-11", "2030-03-17"},
      {"ventas de la semana pasada", "2030-03-04", "2030-03-10"},
      {"ventas del mes pasado", "2030-02-01", "2030-02-28"},
      {"ventas de marzo", "2030-03-01", "2030-03-17"},
      {"ventas de diciembre", "2029-12-01", "2029-12-31"},
      {"ventas de enero de 2029", "2029-01-01", "2029-01-31"},
      {"ventas de los últimos 7 días", "2030-03-11", "2030-03-17"},
      {"ventas de los ultimos 900 dias", "2029-03-17", "2030-03-17"},
      {"ventas entre el 5/3/2030 y el 2030-03-01", "2030-03-01", "2030-03-05"},
      {"ventas del 2030-03-20", "2030-03-17", "2030-03-17"},
      {"ventas en lo que va del año", "2030-01-01", "2030-03-17"},
      {"¿cuánto vendí?", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto p = period_of(fold_question(c.question), "2030-03-17");
    // A null `from` means the question names no period. The result must then be empty, which
    // leaves the choice of a default to the caller.
    if (!c.from) {
      EXPECT_FALSE(p) << c.question;
      continue;
    }
    // ASSERT and not EXPECT, because the next two lines dereference the optional.
    ASSERT_TRUE(p) << c.question;
    EXPECT_EQ(p->from, c.from) << c.question;
    EXPECT_EQ(p->to, c.to) << c.question;
  }
  // A period cut to today is named by the days it covers.
  EXPECT_EQ(period_of(fold_question("ventas del 2030-03-20"), "2030-03-17")->label, "el 17 de marzo de 2030");
  // The current month keeps its plain name even though its range stops at the 17th, unlike a
  // single future day, which is renamed to the day it was cut to.
  EXPECT_EQ(period_of(fold_question("ventas de marzo"), "2030-03-17")->label, "en marzo de 2030");
}

TEST(AssistantHelp, EveryTopicOfTheHelpTextHasKeysAndAnAnswer) {
  // Guards the loop below, which would pass without checking anything if the topic list came back
  // empty.
  ASSERT_GE(help_topics().size(), 10u);
  for (const auto& t : help_topics()) {
    EXPECT_FALSE(t.keys.empty()) << t.title;
    EXPECT_GT(t.text.size(), 40u) << t.title;
  }
  struct Case {
    const char* question;
    const char* title;
  };
  const Case cases[] = {{"¿Cómo cierro la caja?", "Cerrar la caja y cuadrar"},
                        {"¿cómo creo un producto nuevo?", "Crear un producto"},
                        {"¿Puedo vender sin internet?", "Trabajar sin internet"},
                        {"¿Dónde registro una compra?", "Registrar una compra"}};
  for (const auto& c : cases) {
    const std::string folded = fold_question(c.question);
    // The how-to reading of the same folded text is passed along with it, so the match can depend
    // on both. The result is a pointer that is null when no topic fits, hence the ASSERT before
    // its title is read.
    const HelpTopic* t = best_help_topic(folded, asks_how_to(folded));
    ASSERT_NE(t, nullptr) << c.question;
    EXPECT_EQ(t->title, c.title) << c.question;
  }
}

TEST(AssistantFacts, QuantitiesAreWrittenAsTheScreensWriteThem) {
  // Colombian notation: a dot groups thousands and a comma marks decimals, so 1250.125 becomes
  // "1.250,125". Whole quantities show no decimals, and up to three are kept, which matches
  // quantities stored in thousandths.
  const std::pair<double, const char*> cases[] = {{3, "3"}, {2.5, "2,5"}, {0.125, "0,125"}, {1250.125, "1.250,125"},
                                                  {-4, "-4"}, {1000000, "1.000.000"}};
  for (const auto& [quantity, text] : cases) EXPECT_EQ(quantity_text(quantity), text) << quantity;
}

TEST(AssistantSpeech, AmountsAreReadAsPesos) {
  // The sign and the currency move around the number: "-$ 950" becomes "menos 950 pesos". The line
  // break after "netos." adds no second full stop, since the sentence already ends in one.
  EXPECT_EQ(speech_text("Hoy vendiste $ 30.900 netos.\nDevoluciones: -$ 950"),
            "Hoy vendiste 30.900 pesos netos. Devoluciones: menos 950 pesos");
  // A break after a colon becomes a plain space, while the one after "Gemini" gains a full stop so
  // that the voice pauses between list items.
  EXPECT_EQ(speech_text("Lo más vendido:\n1. Gemini\n2. Arroz"), "Lo más vendido: 1. Gemini. 2. Arroz");
  // The peso sign is recognised without a space after it, and the percent sign is left as it is.
  EXPECT_EQ(speech_text("Margen 30 %, $5"), "Margen 30 %, 5 pesos");
}

// The assistant over a small fixture in the demo business "Tienda Demo",
// today 2030-03-17 in Bogotá: rice DES-001 renamed "Gemini" (4 500, cost
// 3 200) and oil DES-003 (12 900, cost 8 900).
class AssistantTest : public DemoTenantTest {
 protected:
  // The base SetUp runs first because the sign-ins and queries below use the tenant and database
  // it prepares. Products are looked up by reference, not name, so renaming DES-001 at the end
  // does not disturb later lookups.
  void SetUp() override {
    DemoTenantTest::SetUp();
    owner_ = sign_in("dueno@demo.local");
    cashier_ = sign_in("cajero@demo.local");
    auto boot = json_of(pos("GET", "/v1/commercial/bootstrap", owner_, tenant_));
    branch_ = boot["branches"][0]["id"];
    // Filled before record_fixture creates Claude Pérez, so this map holds the demo customers and
    // the new one must be taken from the creation response.
    for (const auto& c : boot["customers"]) customers_[c["name"].get<std::string>()] = c["id"];
    location_ = id_of("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position");
    rice_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-001'");
    oil_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-003'");
    run("UPDATE products SET name = 'Gemini' WHERE tenant_id = ?1 AND reference = 'DES-001'");
  }

  // Binds the tenant as ?1, so a statement passed here must use ?1 for the tenant and have no
  // other parameters.
  void run(const std::string& sql) {
    sql::Stmt s(*db_, sql);
    s.bind(1, tenant_).run();
  }

  // Records a one-line cash sale through the API as `who`, which decides whose sale it is when
  // permissions narrow the report. It returns a value, so it uses EXPECT: gtest's ASSERT macros
  // need a void function.
  json sell(const std::string& product, int quantity, std::int64_t price, const Session& who) {
    json body = {{"requestId", uuid_v4()},
                 {"branchId", branch_},
                 {"locationId", location_},
                 {"customerId", customers_.begin()->second},
                 {"sellerId", id_of("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position")},
                 {"priceListId", id_of("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position")},
                 {"documentType", "remittance"},
                 {"invoiceDiscountPercent", 0},
                 {"lines", json::array({{{"productId", product}, {"quantity", quantity}, {"unitPriceCop", price},
                                         {"discountPercent", 0}}})},
                 {"paymentMethodId", method("Efectivo")},
                 {"receivedCop", 1'000'000}};
    auto r = pos("POST", "/v1/sales", who, tenant_, body.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["sale"];
  }

  HttpResponse ask_raw(const Session& who, const json& body) {
    return pos("POST", "/v1/assistant/questions", who, tenant_, body.dump());
  }
  // Expects status 200 even for refused, unknown or overlong questions, since those are told apart
  // by `outcome` in the body. Use ask_raw when another status is expected. `previous` is sent as
  // context only when it is not empty.
  json ask(const Session& who, const std::string& question, const std::string& previous = "") {
    json body = {{"question", question}, {"module", "quarvel-ai"}, {"app_version", "1.0.0"}};
    if (!previous.empty()) body["context"] = {{"page_id", "facturacion"}, {"previous_user_question", previous}};
    auto r = ask_raw(who, body);
    EXPECT_EQ(r.status, 200) << question << ": " << r.body;
    return json_of(r);
  }

  // Gives the first fact with this key, or JSON null when there is none, so callers can test for
  // absence with is_null. For repeated keys such as best_seller or debtor, the first one is the
  // top of the ranking.
  static json fact(const json& answer, const std::string& key) {
    for (const auto& f : answer["facts"])
      if (f["key"] == key) return f;
    return nullptr;
  }
  // Collects the labels under a repeated key, for checks where the position in the list does not
  // matter.
  static std::vector<std::string> labels(const json& answer, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& f : answer["facts"])
      if (f["key"] == key) out.push_back(f["label"]);
    return out;
  }

  // Sales of today and yesterday, receivables of two customers (one called
  // Claude Pérez), a low and an empty product, lots inside and outside the
  // next 30 days, two credit purchases (one overdue) and an open register.
  void record_fixture() {
    sell(rice_, 4, 4500, cashier_);  // 18 000, cost 12 800
    sell(oil_, 1, 12900, cashier_);  // 12 900, cost 8 900
    // The clock steps back one day, in seconds, so the next sale is dated the 16th. It must be
    // moved forward again, as the later rows and questions rely on today being the 17th.
    now_ -= 86'400;
    sell(oil_, 2, 12900, owner_);  // yesterday: 25 800
    now_ += 86'400;

    json claude = {{"name", "Claude Pérez"}, {"documentNumber", "1020304050"}, {"phone", "3001112233"},
                   {"email", ""},            {"address", "Calle 9 # 8-7"},    {"city", "Bogotá"},
                   {"country", "Colombia"}};
    auto created = pos("POST", "/v1/customers", owner_, tenant_, claude.dump());
    ASSERT_EQ(created.status, 201) << created.body;
    // The baseline is read after the sales and before the two debts, so the difference the tests
    // expect is exactly those debts: 850 000 in total, 800 000 of it overdue.
    portfolio_before_ = json_of(pos("GET", "/v1/portfolio", owner_, tenant_))["summary"];
    owe(json_of(created)["customer"]["id"], 800'000, "2030-03-01");    // overdue, more than any demo customer
    owe(customers_.at("Carlos Andrés Pérez"), 50'000, "2030-04-10");  // current

    // Thresholds are in thousandths, so this is 100 000 units. Oil therefore counts as low
    // whatever the sales, lots and purchases here do to its stock.
    run("UPDATE products SET low_stock_threshold_milli = 100000000 WHERE tenant_id = ?1 AND reference = 'DES-003'");
    // Must be set before purchase() runs, which puts this product on the second line of the
    // invoice.
    empty_ = id_of("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-004'");
    run("UPDATE product_stock SET quantity_milli = 0 WHERE product_id IN "
        "(SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-004')");
    // The first lot expires 10 days from today and the second 74 days, one on each side of the
    // 30-day limit.
    receive(oil_, "L-77", "2030-03-27");
    receive(oil_, "L-99", "2030-05-30");

    purchase("FP-1", "2030-03-10");  // due 2030-04-09
    purchase("FP-0", "2030-01-10");  // due 2030-02-09: overdue
    open_register();
  }

  // Opens a debt straight in the ledger, with a random sale id and no sale behind it, so the sales
  // figures stay as they are. The issue date is fixed at 1 February, so due dates passed here
  // should fall after it.
  void owe(const std::string& customer, std::int64_t amount, const std::string& due) {
    ledger::Receivable r;
    r.tenant_id = tenant_;
    r.customer_id = customer;
    r.sale_id = uuid_v4();
    r.sale_number = "REM-" + due;
    r.branch_id = branch_;
    r.issued_at = "2030-02-01T15:00:00.000+00:00";
    r.due_at = due;
    r.principal_cop = amount;
    ledger::open_receivable(*db_, r);
  }

  // Adds 4 units of a product in a dated lot through the inventory API. An ASSERT that fails here
  // leaves this helper, not the test that called it.
  void receive(const std::string& product, const std::string& lot, const std::string& expires) {
    json body = {{"requestId", uuid_v4()},   {"kind", "entry"},          {"locationId", location_},
                 {"effectiveDate", "2030-03-17"},
                 {"lines", json::array({{{"productId", product}, {"quantity", 4}, {"unitCostCop", 8900},
                                         {"lot", lot}, {"expiresOn", expires}}})}};
    auto r = pos("POST", "/v1/inventory/movements", owner_, tenant_, body.dump());
    ASSERT_LT(r.status, 300) << r.body;
  }

  // Ten bottles of oil at 8 900 + 19 % VAT and twenty packs of lentils at
  // 2 600 on 30 days' credit: 157 910 owed.
  void purchase(const std::string& invoice, const std::string& date) {
    // Supplier and location are the first ones of the bootstrap, so both fixture invoices are owed
    // to the same supplier. The total is 89 000 + 16 910 VAT + 52 000 = 157 910, and 315 820 for
    // the two.
    auto boot = json_of(pos("GET", "/v1/purchasing/bootstrap", owner_, tenant_));
    json b = {{"idempotencyKey", uuid_v4()},
              {"supplierId", boot["suppliers"][0]["id"]},
              {"supplierInvoiceNumber", invoice},
              {"invoiceDate", date},
              {"deliveredAt", date},
              {"locationId", boot["locations"][0]["id"]},
              {"lines", json::array({{{"productId", oil_}, {"quantity", 10}, {"taxApplies", true}, {"taxRate", 19},
                                      {"unitCostBeforeTaxCop", 8900}},
                                     {{"productId", empty_}, {"quantity", 20}, {"taxApplies", false}, {"taxRate", 0},
                                      {"unitCostBeforeTaxCop", 2600}}})},
              {"paymentType", "credit"},
              {"paymentMethodId", nullptr},
              {"creditDays", 30},
              {"withholdings", json::array()}};
    auto r = pos("POST", "/v1/purchases", owner_, tenant_, b.dump());
    ASSERT_EQ(r.status, 201) << r.body;
    // The purchase received lentils; they are out of stock again for the fixture.
    run("UPDATE product_stock SET quantity_milli = 0 WHERE product_id IN "
        "(SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-004')");
  }

  // A shift opened this morning with 50 000 counted.
  void open_register() {
    // Written directly to the table, with the opening time at 08:00 in Bogotá (13:00 UTC).
    // Expected and counted cash are both 50 000, so the shift starts without a difference.
    sql::Stmt s(*db_,
                "INSERT INTO cash_register_sessions (id, tenant_id, branch_id, branch_name, business_date, "
                "register_name, responsible_name, shift_number, status, opened_at, opened_by, "
                "opening_expected_cop, opening_counted_cop, opening_counts) "
                "VALUES (?1, ?2, ?3, 'Sede', '2030-03-17', 'Caja 1', 'Cajero', 1, 'open', "
                "'2030-03-17T13:00:00.000+00:00', ?4, 50000, 50000, '{}')");
    s.bind(1, uuid_v4()).bind(2, tenant_).bind(3, branch_).bind(4, cashier_.user_id).run();
  }

  // Turns on the sales report for the tenant's operators. It is an upsert, so it works whether or
  // not the tenant already has a visibility row, but it replaces the whole set of visible modules.
  void show_sales_report_to_operators() {
    run("INSERT INTO tenant_operator_module_visibility (tenant_id, visible_modules, updated_at) "
        "VALUES (?1, '{\"salesReports\":true}', '2030-01-01T00:00:00+00:00') "
        "ON CONFLICT (tenant_id) DO UPDATE SET visible_modules = excluded.visible_modules");
  }

  Session owner_, cashier_;
  std::map<std::string, std::string> customers_;
  std::string branch_, location_, rice_, oil_, empty_;
  json portfolio_before_;  // the demo's own receivables
};

TEST_F(AssistantTest, BusinessQuestionsAnswerTheFixturesFigures) {
  record_fixture();
  // Receivables are compared as baseline plus change, so the demo data may hold debts of its own.
  // The case table calls this, and so has to be built after record_fixture.
  const auto before = [&](const char* field) { return portfolio_before_[field].get<std::int64_t>(); };
  const std::string oil_name = id_of("SELECT name FROM products WHERE tenant_id = ?1 AND reference = 'DES-003'");
  struct Check {
    const char* key;
    json value;
  };
  struct Case {
    const char* question;
    const char* previous;
    const char* topic;
    std::vector<Check> facts;
    const char* says;  // part of the answer text
  };
  // Today's two sales give 18 000 + 12 900 = 30 900, an average of 15 450 and a profit of 30 900 -
  // 21 700 = 9 200. A question without a period covers the month so far: adding yesterday's 25 800
  // gives 56 700 in 3 sales. "Y ayer?" gets its topic from the previous question. The unpaid
  // invoice due on 9 April is 23 days away and is not yet due soon, so that figure is 0.
  const Case cases[] = {
      {"¿Cuánto vendí hoy?", "", "sales",
       {{"net_sales_cop", 30900}, {"tickets", 2}, {"average_ticket_cop", 15450}, {"gross_profit_cop", 30900 - 21700}},
       "vendiste $ 30.900 netos en 2 ventas"},
      {"y ayer?", "¿Cuánto vendí hoy?", "sales", {{"net_sales_cop", 25800}, {"tickets", 1}}, "Ayer (16 de marzo de 2030)"},
      {"ventas de la semana pasada", "", "sales", {{"net_sales_cop", 0}, {"tickets", 0}}, "no hay ventas registradas"},
      {"¿Cómo van mis ventas?", "", "sales", {{"net_sales_cop", 56700}, {"tickets", 3}}, "En lo que va del mes"},
      {"¿Qué es lo más vendido?", "", "best_sellers", {{"best_seller", 4}}, "1. Gemini: 4 unidades ($ 18.000)"},
      {"¿Cuánta cartera vencida tengo?", "", "receivables",
       {{"total_balance_cop", before("totalBalanceCop") + 850000},
        {"overdue_cop", before("overdueCop") + 800000},
        {"overdue_customer_count", before("overdueCustomerCount") + 1}},
       "Tu cartera pendiente es"},
      {"¿Quién me debe más?", "", "receivables", {{"debtor", 800000}},
       "Quien más te debe es Claude Pérez, con $ 800.000 ($ 800.000 vencidos)"},
      {"¿Qué productos se están agotando?", "", "low_stock", {}, "Para pedir"},
      {"¿Qué productos están por vencer?", "", "expiring_stock", {{"expiring_lot_count", 1}}, "vence el 27 de marzo de 2030"},
      {"¿Cuánto le debo a los proveedores?", "", "supplier_debts",
       {{"total_balance_cop", 315820}, {"overdue_cop", 157910}, {"overdue_invoice_count", 1}, {"due_soon_cop", 0}},
       "Debes $ 315.820"},
      {"¿Cómo está la caja?", "", "cash", {{"cash_register", "open"}}, "abierta (turno 1, Cajero)"},
  };
  for (const auto& c : cases) {
    const json a = ask(owner_, c.question, c.previous);
    EXPECT_EQ(a["mode"], "tenant_business") << c.question;
    EXPECT_EQ(a["outcome"], "answered") << c.question;
    EXPECT_EQ(a["topic"], c.topic) << c.question;
    // The test clock's fixed instant, 12:46:40 in Bogotá, which also shows that the fixture put
    // the clock back after yesterday's sale.
    EXPECT_EQ(a["as_of"], "2030-03-17T17:46:40.000+00:00") << c.question;
    for (const auto& check : c.facts) {
      const json f = fact(a, check.key);
      // Stops before the value is read: indexing a constant JSON null by key is not allowed, and
      // the dump shows which facts did arrive.
      ASSERT_TRUE(f.is_object()) << c.question << ": no fact " << check.key << " in " << a.dump();
      EXPECT_EQ(f["value"], check.value) << c.question << ": " << check.key;
    }
    EXPECT_NE(a["answer"].get<std::string>().find(c.says), std::string::npos) << c.question << ": " << a["answer"];
  }

  const json stock = ask(owner_, "¿Cómo está mi inventario?");
  // Other demo products may be low or out of stock too, so the checks below look for the two
  // prepared names instead of comparing whole lists.
  const auto low = labels(stock, "low_stock"), out = labels(stock, "out_of_stock");
  EXPECT_NE(std::find(low.begin(), low.end(), oil_name), low.end()) << stock.dump();
  const std::string empty_name = id_of("SELECT name FROM products WHERE tenant_id = ?1 AND reference = 'DES-004'");
  EXPECT_NE(std::find(out.begin(), out.end(), empty_name), out.end()) << stock.dump();
  EXPECT_EQ(fact(stock, "expiring_lot")["lot"], "L-77") << "the lot of May is not within 30 days";

  // The register's own figures, as the cash screen shows them.
  const json register_status = json_of(pos("GET", "/v1/cash-register/status?branchId=" + branch_, owner_, tenant_));
  const json cash = fact(ask(owner_, "¿Cómo está la caja?"), "cash_register");
  EXPECT_EQ(cash["branchId"], branch_);
  ASSERT_EQ(register_status["state"], "open");
  EXPECT_EQ(cash["expectedCashCop"], register_status["session"]["expectedCashCop"]);
  EXPECT_GE(cash["expectedCashCop"].get<std::int64_t>(), 50000);
}

// The vendor-name guard of the widget speaks for the assistant alone: names
// that come from the shop's books reach the answer unchanged.
TEST_F(AssistantTest, NamesFromTheTenantsDataAreNeverFiltered) {
  record_fixture();
  const json who = ask(owner_, "¿Quién me debe más?");
  EXPECT_EQ(fact(who, "debtor")["label"], "Claude Pérez");
  EXPECT_NE(who["answer"].get<std::string>().find("Claude Pérez"), std::string::npos);
  const json best = ask(owner_, "¿Cuáles son los productos más vendidos de hoy?");
  EXPECT_EQ(fact(best, "best_seller")["label"], "Gemini");
  EXPECT_NE(best["answer"].get<std::string>().find("Gemini"), std::string::npos);
  // Listed apart, so that the widget checks only the assistant's own words.
  for (const auto& [answer, name] : {std::pair{who, "Claude Pérez"}, std::pair{best, "Gemini"}}) {
    // Names from the shop's records must be listed here as well as appear in the text. The help
    // answer checked after the loop quotes no records, so its list is empty.
    const auto& terms = answer["tenant_terms"];
    EXPECT_NE(std::find(terms.begin(), terms.end(), name), terms.end()) << answer["tenant_terms"];
  }
  const json help = ask(owner_, "¿Cómo abro la caja?");
  EXPECT_TRUE(help["tenant_terms"].empty());
}

TEST_F(AssistantTest, OperatorsGetTheirPermissionsAndNoCostsOrProfit) {
  record_fixture();
  // Asked before the report is enabled for operators: the refusal is an ordinary answer with its
  // own outcome and an empty fact list.
  const json hidden = ask(cashier_, "¿Cuánto vendí hoy?");
  EXPECT_EQ(hidden["outcome"], "not_permitted");
  EXPECT_TRUE(hidden["facts"].empty());

  show_sales_report_to_operators();
  const json sales = ask(cashier_, "¿Cuánto vendí hoy?");
  EXPECT_EQ(sales["outcome"], "answered");
  // Both of today's sales were made by the cashier, so a view limited to their own sales still
  // adds up to 30 900.
  EXPECT_EQ(fact(sales, "net_sales_cop")["value"], 30900) << "the cashier's own sales";
  for (const char* key : {"cost_cop", "gross_profit_cop", "margin_percent"})
    EXPECT_TRUE(fact(sales, key).is_null()) << key;
  // The first letter is left out so that the search catches both "Utilidad" and "utilidad".
  EXPECT_EQ(sales["answer"].get<std::string>().find("tilidad"), std::string::npos) << sales["answer"];

  // The same question from the owner does carry the profit, which shows that the cashier's missing
  // facts come from the role and not from the data.
  const json owner_sales = ask(owner_, "¿Cuánto vendí hoy?");
  EXPECT_EQ(fact(owner_sales, "gross_profit_cop")["value"], 9200);

  // Enabling the sales report opens nothing else: supplier debts stay closed to the cashier.
  const json suppliers = ask(cashier_, "¿Cuánto le debo a los proveedores?");
  EXPECT_EQ(suppliers["outcome"], "not_permitted");
  EXPECT_TRUE(suppliers["facts"].empty());
  EXPECT_EQ(suppliers["answer"].get<std::string>().find("$"), std::string::npos) << "no figure";
}

TEST_F(AssistantTest, ProductQuestionsAndTheRestGetHonestAnswers) {
  const json help = ask(owner_, "¿Cómo abro la caja?");
  EXPECT_EQ(help["mode"], "product_knowledge");
  EXPECT_EQ(help["outcome"], "answered");
  EXPECT_EQ(fact(help, "help_topic")["value"], "Abrir la caja");
  // Compared against the app_version that ask() sends, 1.0.0.
  EXPECT_EQ(help["version_status"], "current");
  EXPECT_EQ(help["knowledge_release"], help_release());

  // A previous question lends its topic only to a real follow-up. "¿y el mes pasado?" adds just a
  // period and inherits receivables, while this one asks about buying and must not be answered
  // with debts.
  const json new_question = ask(owner_, "¿Cuál de ellos compró más?", "¿Quién me debe más?");
  EXPECT_EQ(new_question["outcome"], "unknown") << "what was bought is not what is owed";
  EXPECT_EQ(ask(owner_, "¿y el mes pasado?", "¿Quién me debe más?")["topic"], "receivables");

  const json unknown = ask(owner_, "¿Cuál es la capital de Francia?");
  EXPECT_EQ(unknown["outcome"], "unknown");
  EXPECT_TRUE(unknown["facts"].empty());
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(unknown["answer"].get<std::string>().rfind("No sé responder eso todavía.", 0), 0u);
  EXPECT_NE(unknown["answer"].get<std::string>().find("cartera vencida"), std::string::npos) << "says what it can answer";
}

TEST_F(AssistantTest, BadQuestionsAreRefusedInSpanish) {
  struct Case {
    const char* name;
    json body;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {{"question", "   "}}, 400, "Escribe una pregunta para el asistente."},
      {"missing", {{"module", "quarvel-ai"}}, 400, "Escribe una pregunta para el asistente."},
      {"not a text", {{"question", 12}}, 400, "Escribe una pregunta para el asistente."},
  };
  for (const auto& c : cases) {
    auto r = ask_raw(owner_, c.body);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.name;
  }
  // One character over the limit. Unlike an empty question, which is a 400, this is a normal 200
  // answer whose outcome explains the problem; 1 000 characters are still processed and end as
  // unknown.
  const json long_one = ask(owner_, std::string(1001, 'a'));
  EXPECT_EQ(long_one["outcome"], "question_too_long");
  EXPECT_EQ(long_one["answer"],
            "Tu pregunta es muy larga: escríbela en menos de 1.000 caracteres, con lo esencial de lo que necesitas saber.");
  EXPECT_EQ(ask(owner_, std::string(1000, 'a'))["outcome"], "unknown") << "1 000 characters are read";

  // The /v1/ guard: a token and a tenant the user belongs to.
  EXPECT_EQ(call("POST", "/v1/assistant/questions", json{{"question", "¿Cuánto vendí hoy?"}}.dump()).status, 401);
  EXPECT_EQ(pos("POST", "/v1/assistant/questions", owner_, uuid_v4(), json{{"question", "hola"}}.dump()).status, 403);
}

TEST_F(AssistantTest, ProblemReportsAreStoredWithAnIncidentId) {
  json body = {{"app_version", "1.0.0"},   {"correlation_id", nullptr},  {"description", "  La compra no cambió el inventario. "},
               {"kind", "bug"},            {"module", "compras"},        {"occurred_at", "2030-03-17T17:40:00.000Z"},
               {"page", "/"},              {"scope", "tenant_specific"}};
  // Sent by the cashier, so reporting a problem needs no owner role. The spaces around the
  // description are there to show that it is trimmed before it is stored.
  auto r = pos("POST", "/v1/assistant/feedback", cashier_, tenant_, body.dump());
  ASSERT_EQ(r.status, 201) << r.body;
  const std::string id = json_of(r)["feedback"]["incident_id"];
  EXPECT_EQ(id.size(), 36u);
  {
    sql::Stmt s(*db_, "SELECT tenant_id, user_id, kind, description, module, scope FROM assistant_feedback WHERE id = ?1");
    s.bind(1, id);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), tenant_);
    EXPECT_EQ(s.text(1), cashier_.user_id);
    EXPECT_EQ(s.text(2), "bug");
    EXPECT_EQ(s.text(3), "La compra no cambió el inventario.");
    EXPECT_EQ(s.text(4), "compras");
    EXPECT_EQ(s.text(5), "tenant_specific");
  }

  EXPECT_EQ(pos("POST", "/v1/assistant/feedback", owner_, tenant_, json{{"kind", "helpful"}}.dump()).status, 201)
      << "a rating needs no text";
  struct Case {
    json body;
    const char* message;
  };
  // Each row breaks one rule: "ok" has 2 characters where a bug needs 3, and the others carry a
  // kind, a scope or a date outside what is accepted.
  const Case refused[] = {
      {{{"kind", "bug"}, {"description", "ok"}}, "Cuéntanos brevemente qué ocurrió (al menos 3 caracteres)."},
      {{{"kind", "great"}}, "El tipo de reporte debe ser helpful, not_helpful o bug."},
      {{{"kind", "helpful"}, {"scope", "everyone"}}, "El alcance debe ser tenant_specific o product_general."},
      {{{"kind", "helpful"}, {"occurred_at", "ayer"}}, "La fecha del reporte (occurred_at) no es válida."},
  };
  for (const auto& c : refused) {
    auto bad = pos("POST", "/v1/assistant/feedback", owner_, tenant_, c.body.dump());
    EXPECT_EQ(bad.status, 400) << c.body;
    EXPECT_EQ(json_of(bad)["error"]["message"], c.message) << c.body;
  }
  // The bug and the rating are stored; the four refused reports must leave no row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assistant_feedback WHERE tenant_id = ?1"), 2);
}

// Runs the real synthesiser, so the machine needs espeak-ng and its voice installed; without them
// the first request would not return 200.
TEST_F(AssistantTest, VoiceRepliesAreRealAudioAndTheRestSaysItIsNotAvailable) {
  auto r = pos("POST", "/v1/assistant/elevenlabs/speech", owner_, tenant_,
               json{{"text", "Hoy vendiste $ 26.400 netos en 2 ventas."}}.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "audio/wav");
  // Well above the size of a WAV header, so the reply must hold audio samples too.
  ASSERT_GT(r.body.size(), 1000u);
  EXPECT_EQ(r.body.substr(0, 4), "RIFF");
  EXPECT_EQ(r.body.substr(8, 4), "WAVE");
  // Reads four bytes as a little-endian number, the byte order of RIFF. Going through unsigned
  // char keeps bytes of 0x80 and above from being sign-extended into the higher bits.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(r.body[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(r.body[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(r.body[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(r.body[at + 3])) << 24;
  };
  // RIFF counts what follows its first 8 bytes, the tag and the length itself. This holds only
  // once settle_wav_lengths has replaced the synthesiser's placeholder.
  EXPECT_EQ(u32(4), r.body.size() - 8) << "the RIFF length is the real one";

  // A blank text counts as no text, and 3 001 characters are one more than kMaxSpeechChars.
  EXPECT_EQ(pos("POST", "/v1/assistant/elevenlabs/speech", owner_, tenant_, json{{"text", " "}}.dump()).status, 400);
  EXPECT_EQ(pos("POST", "/v1/assistant/elevenlabs/speech", owner_, tenant_, json{{"text", std::string(3001, 'a')}}.dump())
                .status,
            413);
  // A text that looks like an option is read, not obeyed.
  EXPECT_EQ(pos("POST", "/v1/assistant/elevenlabs/speech", owner_, tenant_, json{{"text", "--version"}}.dump()).status, 200);

  // Both endpoints exist but answer 501, and the body must not contain a "text" field that a
  // client could take for a transcription.
  for (const char* path : {"/v1/assistant/elevenlabs/transcribe", "/v1/assistant/elevenlabs/session"}) {
    auto na = pos("POST", path, owner_, tenant_, json{{"audio_base64", "AAAA"}, {"mime_type", "audio/webm"}}.dump());
    EXPECT_EQ(na.status, 501) << path;
    EXPECT_EQ(json_of(na)["error"]["message"], "Quarvel AI todavía no está disponible en esta beta.") << path;
    EXPECT_EQ(na.body.find("\"text\""), std::string::npos) << "no transcription is made up";
  }
}

}  // namespace
}  // namespace qpos::service::testing
