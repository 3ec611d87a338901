#pragma once
// HS256 JSON Web Tokens: the access tokens and the signed storage addresses.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service {

// Header {"alg":"HS256","typ":"JWT"}, the claims as given, HMAC-SHA256 with `secret`.
std::string sign_jwt(const nlohmann::json& claims, std::string_view secret);
// The claims when the token is well formed, signed with `secret` by HS256 and its
// numeric `exp` lies after `now_seconds`; a 401 Failure otherwise.
Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret,
                                  std::int64_t now_seconds);

}  // namespace qpos::service
