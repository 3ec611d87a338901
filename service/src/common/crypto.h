#pragma once
// Small cryptographic helpers over OpenSSL and libsodium.
#include <optional>
#include <string>
#include <string_view>

namespace qpos::service {

// Unpadded URL-safe base64 (RFC 4648 §5), as JWTs use it.
std::string base64url_encode(std::string_view bytes);
// Decodes unpadded or padded URL-safe base64; nullopt on any other character.
std::optional<std::string> base64url_decode(std::string_view text);
// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);
// Raw 32-byte HMAC-SHA256.
std::string hmac_sha256(std::string_view key, std::string_view data);
// Compares in time independent of where the texts differ.
bool constant_time_equal(std::string_view a, std::string_view b);
// `bytes` random bytes from the operating system, as unpadded base64url.
std::string random_token(std::size_t bytes = 32);
// A random version 4 UUID in lower-case hyphenated form.
std::string uuid_v4();
// A version 7 UUID (the time in milliseconds, then random bits) in the same
// form. Ids of rows written at every sale take it: new keys land beside each
// other at the end of their indexes instead of on a random page each.
std::string uuid_v7();
// True for a UUID in 8-4-4-4-12 hexadecimal form (any case, any version).
bool is_uuid(std::string_view text);
// The one spelling of a UUID written as 36 characters with hyphens, 32 hex
// digits, in braces or as "urn:uuid:…", in any case: lower case with hyphens.
// nullopt when the text is none of these.
std::optional<std::string> normalized_uuid(std::string_view text);

}  // namespace qpos::service
