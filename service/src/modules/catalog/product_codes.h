#pragma once
// Codes the service makes for a product created without them.
#include <cstdint>
#include <string>

namespace qpos::service::catalog {

// Check digit of the first 12 digits of an EAN-13 code.
char ean13_check_digit(const std::string& first12);

// The n-th EAN-13 code of the store's own range: prefix "29" (restricted
// circulation, never printed by a manufacturer), n in 10 digits, check digit.
std::string generated_barcode(std::int64_t n);

// The n-th generated reference, "PRD-00001".
std::string generated_reference(std::int64_t n);

}  // namespace qpos::service::catalog
