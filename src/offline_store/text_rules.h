#pragma once
// Rules for texts received from the page: identifiers, logins, keys, UUIDs.
// Lengths are UTF-8 byte lengths; white space is Unicode White_Space.

#include <string>
#include <string_view>

#include "qpos/result.h"

namespace qpos::offline_store {

// The text without leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view text);

// True when some character is below U+0020 or within U+007F … U+009F.
bool has_control_character(std::string_view text);

// True when some character is not Unicode white space.
bool has_non_space(std::string_view text);

// `field` ("tenantId", "userId"): 1 to 128 bytes after trimming, no control characters.
Status validate_identifier(std::string_view field, std::string_view text);

// Trimmed and fully lower-cased login: 2 to 254 bytes, no control characters.
Result<std::string> normalize_login_identifier(std::string_view text);

// Untrimmed 2 to 180 bytes without control characters, else "invalid cache key".
Status validate_cache_key(std::string_view key);

// A UUID written as 32 hex digits, 8-4-4-4-12, {8-4-4-4-12} or urn:uuid:8-4-4-4-12;
// else "invalid UUID: " + the text.
Status validate_operation_id(std::string_view text);

}  // namespace qpos::offline_store
