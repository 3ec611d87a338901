#include "modules/catalog/product_codes.h"

#include <cstdio>

namespace qpos::service::catalog {

char ean13_check_digit(const std::string& first12) {
  int sum = 0;
  for (std::size_t i = 0; i < 12 && i < first12.size(); ++i) {
    int digit = first12[i] - '0';
    sum += (i % 2 == 0) ? digit : digit * 3;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string generated_barcode(std::int64_t n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "29%010lld", static_cast<long long>(n % 10'000'000'000LL));
  std::string code(digits);
  return code + ean13_check_digit(code);
}

std::string generated_reference(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "PRD-%05lld", static_cast<long long>(n));
  return text;
}

}  // namespace qpos::service::catalog
