#include "modules/sales/sale_totals.h"

#include <gtest/gtest.h>

namespace qpos::service::sales {
namespace {

struct Case {
  const char* name;
  std::vector<TotalsLine> lines;
  std::int64_t invoice_discount_hundredths;
  std::vector<std::int64_t> shares;
  std::int64_t subtotal, tax, total, total_discount;
};

TEST(SaleTotals, FollowTheCounterArithmetic) {
  const Case cases[] = {
      {"invoice discount spread by net", {{30000, 1000, 0, 0}, {10000, 1000, 0, 0}}, 1000, {3000, 1000},
       36000, 0, 36000, 4000},
      {"the last line takes the remainder", {{1, 1000, 0, 0}, {1, 1000, 0, 0}, {1, 1000, 0, 0}}, 5000, {1, 1, 0},
       1, 0, 1, 2},
      {"remittance carries no tax", {{11900, 1000, 0, 0}}, 0, {0}, 11900, 0, 11900, 0},
      {"electronic takes the tax out", {{11900, 1000, 0, 19}}, 0, {0}, 10000, 1900, 11900, 0},
      {"fractional quantity rounds half up", {{1001, 1500, 0, 0}}, 0, {0}, 1502, 0, 1502, 0},
      {"line discount rounds half up", {{1000, 1000, 1250, 0}}, 0, {0}, 875, 0, 875, 125},
      {"zero net does not divide by zero", {{0, 1000, 0, 0}, {0, 2000, 0, 0}}, 5000, {0, 0}, 0, 0, 0, 0},
      {"a huge price times a huge quantity stays exact", {{999'999'999'999, 999'999'999, 0, 0}}, 0, {0},
       999'999'998'999'000'000, 0, 999'999'998'999'000'000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = compute_sale_totals(c.lines, c.invoice_discount_hundredths);
    ASSERT_EQ(t.lines.size(), c.shares.size());
    for (std::size_t i = 0; i < c.shares.size(); ++i) EXPECT_EQ(t.lines[i].invoice_discount_share_cop, c.shares[i]);
    EXPECT_EQ(t.subtotal_cop, c.subtotal);
    EXPECT_EQ(t.tax_cop, c.tax);
    EXPECT_EQ(t.total_cop, c.total);
    EXPECT_EQ(t.total_discount_cop, c.total_discount);
    EXPECT_EQ(t.total_cop, t.subtotal_cop + t.tax_cop);
  }
}

}  // namespace
}  // namespace qpos::service::sales
