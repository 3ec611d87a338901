#include "common/jwt.h"

#include "common/crypto.h"

namespace qpos::service {
namespace {
Failure invalid() { return failure(401, "invalid JWT", "bad_jwt"); }
}  // namespace

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret) {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input =
      header + "." +
      base64url_encode(claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret,
                                  std::int64_t now_seconds) {
  auto first = token.find('.');
  if (first == std::string_view::npos) return invalid();
  auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return invalid();
  std::string_view signing_input = token.substr(0, second);
  auto signature = base64url_decode(token.substr(second + 1));
  if (!signature || !constant_time_equal(*signature, hmac_sha256(secret, signing_input)))
    return invalid();
  auto header_text = base64url_decode(token.substr(0, first));
  auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!header_text || !payload_text) return invalid();
  auto header = nlohmann::json::parse(*header_text, nullptr, false);
  if (!header.is_object() || header.value("alg", "") != "HS256") return invalid();
  auto claims = nlohmann::json::parse(*payload_text, nullptr, false);
  if (!claims.is_object()) return invalid();
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number_integer()) return invalid();
  if (exp->get<std::int64_t>() <= now_seconds)
    return failure(401, "token is expired", "bad_jwt");
  return claims;
}

}  // namespace qpos::service
