#pragma once
// quarvel-pos-service's request handling: the hosted sign-in and data subset
// (/auth/v1, /rest/v1, /storage/v1), the POS endpoints under /v1/, the health
// probe and the static web interface. handle() never throws: a handler that
// fails unexpectedly answers 500 with the error body of its area.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/http_types.h"
#include "http/sign_in_throttle.h"
#include "store/store.h"

namespace qpos::service {

struct ApiConfig {
  std::string publishable_key;
  std::string token_secret;
  // Key that seals the tenants' stored secrets (common/secret_box.h); empty:
  // this service refuses to keep such secrets.
  std::string secrets_key;
  // Base address written into recovery links ("http://127.0.0.1:8787").
  std::string public_base_url;
  std::optional<std::filesystem::path> web_root;
  std::int64_t access_token_seconds = 3600;
  // POST /v1/setup/tenants is open to callers without a session.
  bool public_setup = true;
  // Browser origins that may call the service besides its own address: the
  // desktop shell's and the development server's, plus any configured.
  std::vector<std::string> allowed_origins = {"quarvel://app", "http://127.0.0.1:5173", "http://localhost:5173"};
  std::function<std::int64_t()> clock;          // seconds since the epoch; wall clock when empty
  std::function<void(const std::string&)> log;  // one line of service output; stdout when empty
};

class Api {
 public:
  Api(Store& store, ApiConfig config);
  HttpResponse handle(const HttpRequest& request);
  // Sets the address written into links; call before serving.
  void set_public_base_url(std::string url) { config_.public_base_url = std::move(url); }
  // True when a page of `origin` may read the service's answers (CORS).
  bool allows_origin(const std::string& origin) const;

  // Largest request body accepted anywhere (an offline push of 100 operations).
  static constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;
  // Largest body of a storage upload (a 2 MiB file in a multipart form).
  static constexpr std::size_t kMaxUploadBodyBytes = 3 * 1024 * 1024;
  // Largest body of any other request.
  static constexpr std::size_t kMaxSmallBodyBytes = 1024 * 1024;

  // The largest body a request to `path` may carry.
  static std::size_t body_limit(const std::string& path);
  // Judges a request from its method, path and headers before its body is
  // read: a 413 when the declared length passes the route's limit, a 401 when
  // a body above the small limit comes without a valid session. nullopt:
  // read the body.
  std::optional<HttpResponse> refuse_before_body(const HttpRequest& head);

 private:
  Store& store_;
  ApiConfig config_;
  SignInThrottle sign_in_throttle_;
};

}  // namespace qpos::service
