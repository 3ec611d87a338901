#pragma once
// Private to the HTTP layer: sign-in, the hosted error shapes and the handler
// of each path prefix. What areas use (the context, the caller, the answer
// shapes) is in http/area_api.h, which this header includes.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/api.h"
#include "http/area_api.h"

namespace qpos::service {

// The hosted sign-in shape: {"code", "error_code", "msg"}.
HttpResponse auth_error(const Failure& f);
// The hosted storage shape: {"statusCode", "error", "message"}.
HttpResponse storage_error(int status, const std::string& error, const std::string& message);

// The bearer token of the Authorization header, when there is one.
std::optional<std::string> bearer_token(const HttpRequest& request);
// The signed-in caller of a valid, unexpired access token of a live session;
// a 401 Failure with code "bad_jwt" or "session_not_found" otherwise.
Result<Caller> authenticate(const Context& ctx, const std::string& token);
// True when the request carries the publishable key in "apikey" (header or query).
bool has_publishable_key(const Context& ctx, const HttpRequest& request);

// The user record as the hosted sign-in service answers it.
nlohmann::json user_json(const User& user);
// Access token of an existing session.
std::string access_token_for(const Context& ctx, const User& user, const std::string& session_id, bool recovery,
                             std::int64_t expires_at);
// Spends about the time of a password check when there is no user to check against.
bool verify_password_or_decoy(const std::optional<User>& user, const std::string& password);

// verify_password_or_decoy behind the sign-in throttle of the user (or, for
// no such user, of `account`: the identifier as typed, lower-cased) and the
// request's client address.
struct ThrottledCheck {
  bool matched = false;
  std::int64_t retry_after_seconds = 0;  // > 0: not checked, the caller must wait
};
ThrottledCheck throttled_password_check(const Context& ctx, const HttpRequest& req, const std::string& account,
                                        const std::optional<User>& user, const std::string& password);
// 429 with Retry-After, in the POS or the hosted sign-in shape.
HttpResponse too_many_attempts(std::int64_t retry_after_seconds, bool hosted);

HttpResponse handle_auth(const Context& ctx, const HttpRequest& request, std::string_view path);
HttpResponse handle_rest(const Context& ctx, const HttpRequest& request, std::string_view table);
HttpResponse handle_storage(const Context& ctx, const HttpRequest& request, std::string_view path);
HttpResponse handle_pos(const Context& ctx, const HttpRequest& request);
HttpResponse handle_static(const Context& ctx, const HttpRequest& request);

}  // namespace qpos::service
