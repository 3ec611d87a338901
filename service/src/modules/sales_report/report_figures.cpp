#include "modules/sales_report/report_figures.h"

#include <cmath>
#include "common/json_fields.h"

namespace qpos::service::sales_report {
namespace {
using nlohmann::json;

// a / b rounded half up, as the page rounds.
std::int64_t rounded_ratio(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b) + 0.5));
}

// One figure of every line of a sale or a return, added up.
template <class Line>
std::int64_t sum_of(const std::vector<Line>& lines, std::int64_t Line::*figure) {
  std::int64_t total = 0;
  for (const auto& line : lines) total += line.*figure;
  return total;
}

}  // namespace

std::int64_t SaleRecord::cost_cop() const { return sum_of(lines, &SaleLineRecord::cost_cop); }
std::int64_t SaleRecord::quantity_milli() const { return sum_of(lines, &SaleLineRecord::quantity_milli); }
std::int64_t ReturnRecord::cost_cop() const { return sum_of(lines, &ReturnLineRecord::cost_cop); }
std::int64_t ReturnRecord::quantity_milli() const { return sum_of(lines, &ReturnLineRecord::quantity_milli); }

json margin_percent(std::int64_t profit_cop, std::int64_t base_cop) {
  if (base_cop <= 0) return nullptr;
  return rounded_ratio(profit_cop * 100, base_cop);
}

json summarise(const ReportRecords& records, bool costs_visible) {
  std::int64_t gross = 0, sales_tax = 0, sales_cost = 0, sales_profit = 0, tickets = 0, units_milli = 0;
  for (const auto& sale : records.sales) {
    if (sale.cancelled()) continue;
    const std::int64_t cost = sale.cost_cop();
    ++tickets;
    gross += sale.total_cop;
    sales_tax += sale.tax_cop;
    sales_cost += cost;
    sales_profit += sale.subtotal_cop - cost;
    units_milli += sale.quantity_milli();
  }
  std::int64_t returned = 0, returned_tax = 0, returned_cost = 0, returned_base = 0, returned_milli = 0;
  for (const auto& r : records.returns) {
    returned += r.total_cop;
    returned_tax += r.tax_cop;
    returned_cost += r.cost_cop();
    returned_base += r.subtotal_cop;
    returned_milli += r.quantity_milli();
  }
  const std::int64_t net = gross - returned;
  const std::int64_t net_tax = sales_tax - returned_tax;
  const std::int64_t profit = sales_profit - (returned_base - returned_cost);
  json summary = {{"costsVisible", costs_visible},
                  {"salesBeforeReturnsCop", gross},
                  {"returnsCop", returned},
                  {"netSalesCop", net},
                  {"taxBeforeReturnsCop", sales_tax},
                  {"taxReturnedCop", returned_tax},
                  {"netTaxCop", net_tax},
                  {"netSalesWithoutTaxCop", net - net_tax},
                  {"tickets", tickets},
                  {"averageTicketCop", tickets > 0 ? rounded_ratio(gross, tickets) : 0},
                  {"units", quantity_json(units_milli)},
                  {"returnedUnits", quantity_json(returned_milli)},
                  {"returnsCount", static_cast<std::int64_t>(records.returns.size())}};
  if (costs_visible) {
    summary["costCop"] = sales_cost - returned_cost;
    summary["grossProfitCop"] = profit;
    summary["marginPercent"] = margin_percent(profit, net - net_tax);
  }
  return summary;
}

}  // namespace qpos::service::sales_report
