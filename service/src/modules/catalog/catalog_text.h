#pragma once
// Text helpers of the catalogue: names are counted in characters, not bytes.
#include <cstddef>
#include <string>

namespace qpos::service::catalog {

// Without leading and trailing ASCII white space.
std::string trimmed(const std::string& text);
// Number of UTF-8 characters.
std::size_t char_length(const std::string& text);
// True for a non-empty text of ASCII digits only.
bool only_digits(const std::string& text);

}  // namespace qpos::service::catalog
