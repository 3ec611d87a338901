#include "modules/sales/sale_totals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/shared_cases.h"
#include "modules/sales/sale_prices.h"
#include "modules/sales/sale_request.h"

namespace qpos::service::sales {
namespace {
using nlohmann::json;

// A line as the request parser reads it: quantity in thousandths, discount in
// hundredths of a percent, and no tax on a remittance.
TotalsLine totals_line(const json& line, bool electronic) {
  TotalsLine l;
  l.unit_price_cop = line.at("unitPriceCop").get<std::int64_t>();
  l.quantity_milli = scaled_decimal(line.at("quantity"), 3, 1, 999'999'999).value();
  l.discount_hundredths = scaled_decimal(line.at("discountPercent"), 2, 0, 10000).value();
  l.tax_rate = electronic ? line.at("taxRate").get<int>() : 0;
  return l;
}

TEST(SaleTotals, FollowTheSharedCases) {
  const json file = testing::shared_cases("sale_totals");
  ASSERT_FALSE(file.at("cases").empty());
  for (const auto& c : file.at("cases")) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const bool electronic = c.at("documentType") == "electronic";
    std::vector<TotalsLine> lines;
    for (const auto& l : c.at("lines")) lines.push_back(totals_line(l, electronic));
    const auto invoice = scaled_decimal(c.at("invoiceDiscountPercent"), 2, 0, 10000).value();
    auto checked = checked_sale_totals(lines, invoice);
    ASSERT_TRUE(checked.ok());
    const SaleTotals& t = *checked;
    ASSERT_EQ(t.lines.size(), c.at("shares").size());
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      EXPECT_EQ(t.lines[i].net_cop, c.at("nets")[i].get<std::int64_t>());
      EXPECT_EQ(t.lines[i].invoice_discount_share_cop, c.at("shares")[i].get<std::int64_t>());
    }
    EXPECT_EQ(t.subtotal_cop, c.at("subtotal").get<std::int64_t>());
    EXPECT_EQ(t.tax_cop, c.at("tax").get<std::int64_t>());
    EXPECT_EQ(t.total_cop, c.at("total").get<std::int64_t>());
    EXPECT_EQ(t.total_discount_cop, c.at("totalDiscount").get<std::int64_t>());
    EXPECT_EQ(t.total_cop, t.subtotal_cop + t.tax_cop);
  }
}

TEST(SaleTotals, AHugePriceTimesAHugeQuantityStaysExact) {
  // Beyond the document maximum (the sale is refused), but the arithmetic
  // itself must not wrap: it is 128-bit.
  auto t = compute_sale_totals({{999'999'999'999, 999'999'999, 0, 0}}, 0);
  EXPECT_EQ(t.total_cop, 999'999'998'999'000'000);
  EXPECT_FALSE(checked_sale_totals({{999'999'999'999, 999'999'999, 0, 0}}, 0).ok());
}

TEST(SaleQuantities, FollowTheSharedCases) {
  const json file = testing::shared_cases("quantity_text");
  ASSERT_FALSE(file.at("numbers").empty());
  for (const auto& c : file.at("numbers")) {
    SCOPED_TRACE(c.at("quantity").dump());
    auto milli = scaled_decimal(c.at("quantity"), 3, 1, 999'999'999);
    if (c.at("milli").is_null()) {
      EXPECT_FALSE(milli.has_value());
    } else {
      ASSERT_TRUE(milli.has_value());
      EXPECT_EQ(*milli, c.at("milli").get<std::int64_t>());
    }
  }
}

TEST(SalePriceRules, FollowTheSharedCases) {
  const json file = testing::shared_cases("price_rules");
  ASSERT_FALSE(file.at("cases").empty());
  const auto tenant_lists = file.at("priceLists").get<std::vector<std::string>>();
  std::map<std::string, std::vector<std::string>> product_lists;
  for (const auto& p : file.at("products"))
    product_lists[p.at("id").get<std::string>()] = p.at("priceLists").get<std::vector<std::string>>();
  for (const auto& c : file.at("cases")) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const auto milli = scaled_decimal(c.at("quantity"), 3, 1, 999'999'999).value();
    const std::string product = c.at("productId");
    EXPECT_EQ(effective_price_list(file.at("rules"), product, {tenant_lists, product_lists.at(product)},
                                   c.at("sourcePriceListId"), milli),
              c.at("priceListId").get<std::string>());
  }
}

}  // namespace
}  // namespace qpos::service::sales
