#pragma once
// What a business area's routes use of the HTTP layer: the context of a
// request, who is calling, and the answer shapes. Areas include this header
// (through modules/module.h's PosRequest), never http/endpoints.h or
// http/pos_context.h, which stay private to the HTTP layer.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "http/api.h"

namespace qpos::service {

class SignInThrottle;

// What every handler shares: the store, the settings, the clock and the log.
struct Context {
  Store& store;
  const ApiConfig& config;
  SignInThrottle& sign_in_throttle;
  std::int64_t now() const;
  void log(const std::string& line) const;
};

// The signed-in user of a request.
struct Caller {
  std::string user_id;
  std::string email;
  std::string session_id;
  std::string platform_role;
  bool recovery = false;  // the session was opened by a recovery link
};

// The caller of a /v1/ request with its tenant and role there.
struct PosCaller {
  Caller user;
  std::string tenant_id;
  std::string role;
};

// Opens a session for the user and answers its tokens (snake-case session
// record: access_token, refresh_token, expires_in, expires_at, user), the one
// way every door of the service signs someone in.
// `recovery`: opened by a recovery link, so it may set a new password without
// the current one (its access token says so in "amr").
Result<nlohmann::json> open_session(const Context& ctx, const User& user, bool recovery = false);

// Largest file of the bucket of electronic-invoicing resolution documents
// (the storage endpoint takes it, the activation area reads it).
inline constexpr std::size_t kMaxResolutionDocumentBytes = 20 * 1024 * 1024;

HttpResponse json_response(int status, const nlohmann::json& body);
HttpResponse empty_response(int status);
// {"error": {"message": …}} of the POS endpoints.
HttpResponse pos_error(int status, const std::string& message);
// The hosted data shape: {"code", "details", "hint", "message"}.
HttpResponse rest_error(int status, const std::string& code, const std::string& message,
                        const nlohmann::json& details = nullptr);
// The body as a JSON object; 400 with a Spanish message otherwise.
Result<nlohmann::json> parse_json_object(const std::string& body);

}  // namespace qpos::service
