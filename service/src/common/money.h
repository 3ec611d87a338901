#pragma once
// Limits of money figures in whole pesos. Every amount the counter accepts has
// at most 12 digits, and so has the total of any one document: sums are made
// wide and checked against this bound, so no total can wrap around.
#include <cstdint>
#include <optional>
#include <string>

namespace qpos::service {

inline constexpr std::int64_t kMaxDocumentTotalCop = 999'999'999'999;
inline constexpr const char* kDocumentTotalTooLarge =
    "El total supera el máximo permitido por documento ($ 999.999.999.999). Divide la operación en varios "
    "documentos.";

// numerator ÷ denominator rounded to the nearest whole number, halves upward,
// for a non-negative numerator and a positive denominator; 128-bit so that a
// price times a quantity times a rate cannot overflow.
inline std::int64_t round_half_up_div(__int128 numerator, __int128 denominator) {
  return static_cast<std::int64_t>((2 * numerator + denominator) / (2 * denominator));
}

// The whole pesos of a line: a quantity in thousandths times a unit value
// (a cost or a price in pesos), halves away from zero. 128-bit inside, so a
// large quantity cannot wrap around before the division.
inline std::int64_t line_value_cop(std::int64_t quantity_milli, std::int64_t unit_cop) {
  const __int128 product = static_cast<__int128>(quantity_milli) * unit_cop;
  return static_cast<std::int64_t>(product >= 0 ? (product + 500) / 1000 : -((-product + 500) / 1000));
}

// "$ 1.414.098", "-$ 950": pesos as every screen and document shows them.
std::string format_cop(std::int64_t amount_cop);

// Adds non-negative figures one by one; `total()` is empty once the sum has
// passed the document maximum (or a figure was negative).
class CheckedSum {
 public:
  CheckedSum& add(std::int64_t value) {
    if (value < 0 || value > kMaxDocumentTotalCop) over_ = true;
    else sum_ += value;
    if (sum_ > kMaxDocumentTotalCop) over_ = true;
    return *this;
  }
  // value × quantity in thousandths, rounded half up, then added.
  CheckedSum& add_scaled(std::int64_t value, std::int64_t milli) {
    const __int128 product = static_cast<__int128>(value) * milli;
    if (value < 0 || milli < 0 || product > static_cast<__int128>(kMaxDocumentTotalCop) * 1000) {
      over_ = true;
      return *this;
    }
    return add(static_cast<std::int64_t>((product + 500) / 1000));
  }
  std::optional<std::int64_t> total() const {
    if (over_) return std::nullopt;
    return static_cast<std::int64_t>(sum_);
  }

 private:
  __int128 sum_ = 0;
  bool over_ = false;
};

}  // namespace qpos::service
