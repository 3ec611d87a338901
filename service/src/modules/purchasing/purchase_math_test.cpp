#include "modules/purchasing/purchase_math.h"

#include <gtest/gtest.h>

namespace qpos::service::purchasing {
namespace {

TEST(PurchaseMath, LineAmountsRoundEachFigureToWholePesos) {
  struct Case {
    std::int64_t quantity_milli;
    std::int64_t cost;
    bool tax_applies;
    std::int64_t rate_milli;
    LineAmounts expected;
  };
  const Case cases[] = {
      {10'000, 8'900, true, 19'000, {89'000, 16'910, 105'910}},
      {3'000, 1'050, true, 19'000, {3'150, 599, 3'749}},     // 598.5 rounds up
      {1'000, 1'000, false, 19'000, {1'000, 0, 1'000}},      // VAT box unticked
      {1'000, 3'333, true, 5'000, {3'333, 167, 3'500}},      // 166.65
      {500, 333, true, 19'000, {167, 32, 199}},              // half a unit: 166.5 and 31.635
      {1'500, 0, true, 19'000, {0, 0, 0}},                   // bonus goods at no cost
      {2'000, 1'000, true, 2'500, {2'000, 50, 2'050}},       // 2.5 % VAT
      {999'999'999, 1'000'000'000, true, 100'000, {999'999'999'000'000, 999'999'999'000'000, 1'999'999'998'000'000}},
  };
  for (const auto& c : cases) {
    auto got = line_amounts(c.quantity_milli, c.cost, c.tax_applies, c.rate_milli);
    EXPECT_EQ(got.subtotal_cop, c.expected.subtotal_cop) << c.quantity_milli << " × " << c.cost;
    EXPECT_EQ(got.tax_cop, c.expected.tax_cop) << c.quantity_milli << " × " << c.cost;
    EXPECT_EQ(got.total_cop, c.expected.total_cop) << c.quantity_milli << " × " << c.cost;
  }
}

TEST(PurchaseMath, WithholdingValueRoundsHalfUp) {
  struct Case {
    std::int64_t base;
    std::int64_t percentage_milli;
    std::int64_t expected;
  };
  const Case cases[] = {
      {1'414'098, 2'500, 35'352},  // 35 352.45
      {1'414'098, 3'500, 49'493},  // 49 493.43
      {16'910, 15'000, 2'537},     // 2 536.5
      {100, 500, 1},               // 0.5
      {99, 500, 0},                // 0.495
      {1'000'000, 9'660, 96'600},  // a municipal rate with three decimals
  };
  for (const auto& c : cases) EXPECT_EQ(withholding_value(c.base, c.percentage_milli), c.expected) << c.base;
}

TEST(PurchaseMath, DecimalsWithMoreThanThreePlacesAreRefused) {
  EXPECT_EQ(to_milli(2.5), 2'500);
  EXPECT_EQ(to_milli(0.001), 1);
  EXPECT_EQ(to_milli(1.005), 1'005);
  EXPECT_EQ(to_milli(0.0001), std::nullopt);
  EXPECT_EQ(to_milli(1.0 / 3.0), std::nullopt);
}

TEST(PurchaseMath, DatesAndPesos) {
  EXPECT_TRUE(is_valid_date("2030-02-28"));
  EXPECT_FALSE(is_valid_date("2030-02-30"));
  EXPECT_FALSE(is_valid_date("2030-2-28"));
  EXPECT_EQ(add_days("2030-01-31", 30), "2030-03-02");
  EXPECT_EQ(add_days("2029-12-20", 15), "2030-01-04");
  EXPECT_EQ(format_cop(1'414'098), "$ 1.414.098");
  EXPECT_EQ(format_cop(0), "$ 0");
  EXPECT_EQ(format_cop(-950), "-$ 950");
}

}  // namespace
}  // namespace qpos::service::purchasing
