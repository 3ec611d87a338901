#pragma once
// The fingerprint a repeated request is compared by: a request sent again
// with its key carries the same body, and one key reused for other content
// is refused. The hash is stored with the record, so its rule never changes
// for a kind of request once records exist.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/crypto.h"

namespace qpos::service {

// SHA-256 of the body with its key member `key_field` set to `key`, the key's
// one spelling (a UUID in lower case with hyphens, as the request was read).
inline std::string body_hash_with_key(nlohmann::json body, const char* key_field, std::string key) {
  body[key_field] = std::move(key);
  return sha256_hex(body.dump());
}

// SHA-256 of the body without its key member `key_field`: the key says which
// attempt this is, not what it asks for.
inline std::string body_hash_without_key(nlohmann::json body, const char* key_field) {
  body.erase(key_field);
  return sha256_hex(body.dump());
}

}  // namespace qpos::service
