#include "ledger/ledger.h"

#include <gtest/gtest.h>

#include "http/test_support.h"
#include "store/db.h"

namespace qpos::service::ledger {
namespace {

TEST(BogotaDate, IsTheColombianCalendarDay) {
  struct Case {
    const char* instant;
    const char* date;
  };
  const Case cases[] = {
      {"2026-03-01T04:59:59.999+00:00", "2026-02-28"},
      {"2026-03-01T05:00:00+00:00", "2026-03-01"},
      {"2026-01-01T02:00:00Z", "2025-12-31"},
      {"2026-12-31T23:30:00-05:00", "2026-12-31"},
      {"2027-01-01T00:10:00+01:00", "2026-12-31"},
      {"2024-03-01T03:00:00.5+00:00", "2024-02-29"},
  };
  for (const auto& c : cases) EXPECT_EQ(bogota_date(c.instant), c.date) << c.instant;
}

// The books over a service database with the demo business.
class LedgerTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    db_ = std::make_unique<sql::Db>(database_);
    tenant_ = tenant_id("Tienda Demo");
    sql::Stmt p(*db_, "SELECT id FROM products WHERE tenant_id = ?1 ORDER BY position LIMIT 1");
    p.bind(1, tenant_);
    ASSERT_TRUE(p.step());
    product_ = p.text(0);
    sql::Stmt l(*db_, "SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position LIMIT 2");
    l.bind(1, tenant_);
    ASSERT_TRUE(l.step());
    location_ = l.text(0);
    ASSERT_TRUE(l.step());
    other_location_ = l.text(0);
    sql::Stmt clear(*db_, "DELETE FROM product_stock WHERE product_id = ?1 AND location_id = ?2");
    clear.bind(1, product_).bind(2, other_location_).run();
  }
  std::unique_ptr<sql::Db> db_;
  std::string tenant_, product_, location_, other_location_;
};

TEST_F(LedgerTest, DocumentNumbersCountPerSeriesAndTenant) {
  EXPECT_EQ(next_document_number(*db_, tenant_, "sale:pos"), 1);
  EXPECT_EQ(next_document_number(*db_, tenant_, "sale:pos"), 2);
  EXPECT_EQ(next_document_number(*db_, tenant_, "credit_note"), 1);
  EXPECT_EQ(next_document_number(*db_, "other-tenant", "sale:pos"), 1);
  EXPECT_EQ(next_document_number(*db_, tenant_, "sale:pos"), 3);
}

// A sale takes its number first and its stock after it; a stock change
// refused there rolls back with the number, and the next document of the
// series takes the number the refused one had.
TEST_F(LedgerTest, AStockRefusalAfterTheNumberLeavesTheNumberAndTheStockAsTheyWere) {
  ASSERT_TRUE(adjust_stock(*db_, tenant_, product_, other_location_, 2000, "entry", "e-1", "2030-03-17T15:00:00Z", "u"));
  const auto recorded = [&] {
    sql::Stmt s(*db_, "SELECT COUNT(*) FROM stock_ledger WHERE product_id = ?1 AND location_id = ?2");
    s.bind(1, product_).bind(2, other_location_);
    s.step();
    return s.integer(0);
  };
  const std::int64_t movements = recorded();
  std::int64_t refused_number = 0;
  {
    sql::Transaction tx(*db_);
    NextNumber taken(*db_, tenant_, "sale:pos");
    // The first change fits (2 → 1), the second does not.
    auto moved = adjust_stocks(*db_, tenant_, other_location_, {{product_, -1000}, {product_, -5000}}, "sale", "s-1",
                               "2030-03-17T15:00:00Z", "u");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().status, 409);
    EXPECT_EQ(moved.error().message.rfind("No hay existencias suficientes", 0), 0u) << moved.error().message;
    refused_number = taken.number();
  }  // not committed
  EXPECT_EQ(stock_on_hand(*db_, product_, other_location_), 2000);
  EXPECT_EQ(recorded(), movements);
  EXPECT_EQ(next_document_number(*db_, tenant_, "sale:pos"), refused_number);
}

TEST_F(LedgerTest, StockAdjustmentsAddUpAndAreRecorded) {
  const std::int64_t before = stock_on_hand(*db_, product_, location_);
  EXPECT_EQ(*adjust_stock(*db_, tenant_, product_, location_, -2500, "sale", "s1", "2026-03-01T15:00:00+00:00", "u"),
            before - 2500);
  EXPECT_EQ(*adjust_stock(*db_, tenant_, product_, location_, 1000, "sale_return", "r1", "2026-03-01T16:00:00+00:00", "u"),
            before - 1500);
  EXPECT_EQ(*adjust_stock(*db_, tenant_, product_, other_location_, 3000, "entry", "e1", "2026-03-01T16:00:00+00:00", "u"),
            3000);
  // Only this test's rows: the demo data of other areas moves stock too.
  sql::Stmt s(*db_,
                 "SELECT source_kind, delta_milli, quantity_after_milli FROM stock_ledger "
                 "WHERE product_id = ?1 AND source_id IN ('s1', 'r1', 'e1') ORDER BY id");
  s.bind(1, product_);
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> rows;
  while (s.step()) rows.emplace_back(s.text(0), s.integer(1), s.integer(2));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("sale"), std::int64_t{-2500}, before - 2500));
  EXPECT_EQ(rows[2], std::make_tuple(std::string("entry"), std::int64_t{3000}, std::int64_t{3000}));
}

// Only an offline sale whose goods already left may take stock below zero;
// every other caller is refused and the books stay as they were.
TEST_F(LedgerTest, StockGoesBelowZeroOnlyForAnOfflineSale) {
  struct Case {
    const char* what;
    std::int64_t start, delta;
    BelowZero rule;
    bool ok;
    std::int64_t after;
  };
  const Case cases[] = {
      {"taking all that is there", 3000, -3000, BelowZero::Refuse, true, 0},
      {"taking more than there is", 3000, -3001, BelowZero::Refuse, false, 3000},
      {"an offline sale past the stock", 3000, -4000, BelowZero::KeepOfflineSale, true, -1000},
      {"an entry onto negative stock", -2000, 500, BelowZero::Refuse, true, -1500},
      {"an exit from negative stock", -2000, -1, BelowZero::Refuse, false, -2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql::Stmt set(*db_,
                     "INSERT INTO product_stock (product_id, location_id, quantity_milli) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (product_id, location_id) DO UPDATE SET quantity_milli = excluded.quantity_milli");
    set.bind(1, product_).bind(2, other_location_).bind(3, c.start).run();
    auto moved = adjust_stock(*db_, tenant_, product_, other_location_, c.delta, "sale", "g1",
                              "2026-03-01T15:00:00+00:00", "u", c.rule);
    EXPECT_EQ(moved.ok(), c.ok);
    if (!moved) {
      EXPECT_EQ(moved.error().status, 409);
    }
    EXPECT_EQ(stock_on_hand(*db_, product_, other_location_), c.after);
  }
  sql::Stmt refused(*db_, "SELECT COUNT(*) FROM stock_ledger WHERE source_id = 'g1'");
  refused.step();
  EXPECT_EQ(refused.integer(0), 3) << "refused changes leave no ledger row";
}

TEST_F(LedgerTest, MoneyMovementsWaitUnclaimedWithTheirBusinessDate) {
  MoneyMovement m;
  m.tenant_id = tenant_;
  m.branch_id = "branch-a";
  m.source_kind = "sale";
  m.source_id = "sale-1";
  m.document_type = DocumentType::Remittance;
  m.method_class = "cash";
  m.amount_cop = 15000;
  m.occurred_at = "2026-03-02T03:00:00.000+00:00";
  m.created_by = "user";
  record_money_movement(*db_, m);
  m.branch_id = "branch-b";
  record_money_movement(*db_, m);
  auto waiting = unclaimed_money_movements(*db_, tenant_, "branch-a");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].amount_cop, 15000);
  EXPECT_EQ(waiting[0].source_id, "sale-1");
  sql::Stmt d(*db_, "SELECT business_date FROM money_movements WHERE branch_id = 'branch-a'");
  ASSERT_TRUE(d.step());
  EXPECT_EQ(d.text(0), "2026-03-01");
}

TEST_F(LedgerTest, ReceivablesAndAdvancesMoveTheCustomerBalances) {
  sql::Stmt c(*db_, "SELECT id, outstanding_balance_cop FROM customers WHERE tenant_id = ?1 ORDER BY position LIMIT 1");
  c.bind(1, tenant_);
  ASSERT_TRUE(c.step());
  const std::string customer = c.text(0);
  const std::int64_t owed_before = c.integer(1);
  auto owed = [&] {
    sql::Stmt s(*db_, "SELECT outstanding_balance_cop FROM customers WHERE id = ?1");
    s.bind(1, customer);
    s.step();
    return s.integer(0) - owed_before;
  };

  Receivable r;
  r.tenant_id = tenant_;
  r.customer_id = customer;
  r.sale_id = "sale-1";
  r.issued_at = "2026-03-01T15:00:00+00:00";
  r.due_at = "2026-03-31";
  r.principal_cop = 100000;
  r.interest_cop = 5000;
  const std::string id = open_receivable(*db_, r);
  EXPECT_EQ(owed(), 105000);
  EXPECT_EQ(settle_receivable(*db_, tenant_, id, 40000).value(), 65000);
  EXPECT_EQ(owed(), 65000);
  EXPECT_EQ(settle_receivable(*db_, tenant_, id, 65001).error().message,
            "El valor supera el saldo pendiente de la cuenta.");
  EXPECT_EQ(settle_receivable(*db_, tenant_, "missing", 1).error().status, 404);
  EXPECT_EQ(owed(), 65000);
  // A voided collection goes back on the receivable, never more than was paid.
  EXPECT_EQ(reopen_receivable(*db_, tenant_, id, 10000).value(), 75000);
  EXPECT_EQ(owed(), 75000);
  EXPECT_EQ(reopen_receivable(*db_, tenant_, id, 30001).error().message, "El valor supera lo abonado a la cuenta.");
  EXPECT_EQ(owed(), 75000);

  AdvanceMovement m;
  m.tenant_id = tenant_;
  m.customer_id = customer;
  m.kind = "received";
  m.amount_cop = 50000;
  m.created_at = "2026-03-01T15:00:00+00:00";
  ASSERT_TRUE(record_advance_movement(*db_, m).ok());
  m.kind = "applied";
  m.amount_cop = 30000;
  ASSERT_TRUE(record_advance_movement(*db_, m).ok());
  m.kind = "refunded";
  m.amount_cop = 20001;
  EXPECT_EQ(record_advance_movement(*db_, m).error().message,
            "El anticipo disponible del cliente no alcanza para este valor.");
  EXPECT_EQ(customer_advance_balance(*db_, tenant_, customer), 20000);
}

}  // namespace
}  // namespace qpos::service::ledger
