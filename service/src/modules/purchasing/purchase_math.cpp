#include "modules/purchasing/purchase_math.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace qpos::service::purchasing {
namespace {

// Half-up division of a non-negative numerator; the page rounds the same way.
std::int64_t round_div(__int128 numerator, __int128 denominator) {
  return static_cast<std::int64_t>((numerator + denominator / 2) / denominator);
}

}  // namespace

LineAmounts line_amounts(std::int64_t quantity_milli, std::int64_t unit_cost_cop, bool tax_applies,
                         std::int64_t tax_rate_milli) {
  const __int128 cost_milli = static_cast<__int128>(quantity_milli) * unit_cost_cop;
  LineAmounts out;
  out.subtotal_cop = round_div(cost_milli, 1000);
  // rate in thousandths of a percent: ÷ 1000 for the quantity, ÷ 100 000 for the rate.
  out.tax_cop = tax_applies ? round_div(cost_milli * tax_rate_milli, static_cast<__int128>(1000) * 100000) : 0;
  out.total_cop = out.subtotal_cop + out.tax_cop;
  return out;
}

std::int64_t withholding_value(std::int64_t base_cop, std::int64_t percentage_milli) {
  return round_div(static_cast<__int128>(base_cop) * percentage_milli, 100000);
}

std::optional<std::int64_t> to_milli(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double scaled = value * 1000.0;
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) > 1e-5) return std::nullopt;
  if (std::fabs(nearest) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(nearest);
}

std::string format_cop(std::int64_t amount_cop) {
  std::string digits = std::to_string(amount_cop < 0 ? -amount_cop : amount_cop);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  return std::string(amount_cop < 0 ? "-" : "") + "$ " + grouped;
}

bool is_valid_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  using namespace std::chrono;
  const year_month_day ymd{year{std::stoi(text.substr(0, 4))},
                           month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                           day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  return ymd.ok() && ymd.year() >= year{1900};
}

std::string add_days(const std::string& date, int days) {
  using namespace std::chrono;
  const year_month_day start{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
  const year_month_day end{sys_days{start} + std::chrono::days{days}};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(end.year()), static_cast<unsigned>(end.month()),
                static_cast<unsigned>(end.day()));
  return out;
}

}  // namespace qpos::service::purchasing
