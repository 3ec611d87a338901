#include "http/api.h"

#include <iostream>

#include "common/clock.h"
#include "http/endpoints.h"
#include "modules/module.h"
#include "store/driver.h"

namespace qpos::service {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The origin of an address: "http://127.0.0.1:8787/x" → "http://127.0.0.1:8787".
std::string origin_of(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto path = url.find('/', scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

bool allowed_origin(const ApiConfig& config, const std::string& origin) {
  if (origin.empty()) return false;
  for (const auto& o : config.allowed_origins)
    if (o == origin) return true;
  const std::string own = origin_of(config.public_base_url);
  if (origin == own) return true;
  // The service's own page may be opened as localhost or as 127.0.0.1.
  const std::string loopback = "http://127.0.0.1:";
  if (own.rfind(loopback, 0) == 0 && origin == "http://localhost:" + own.substr(loopback.size())) return true;
  return false;
}

// Tokens travel in headers, so CORS decides which web pages may use a
// signed-in browser's service at all: the interface's own origin, the
// desktop shell's and the configured ones. Other pages get no CORS headers
// and the browser keeps the answer from them.
void add_cors(const ApiConfig& config, const HttpRequest& req, HttpResponse& r) {
  r.headers.emplace_back("Vary", "Origin");
  auto origin = req.header("Origin");
  if (!origin || !allowed_origin(config, *origin)) return;
  r.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  r.headers.emplace_back("Access-Control-Expose-Headers",
                         "Content-Range, Content-Length, X-Supabase-Api-Version, Retry-After");
}

HttpResponse preflight() {
  HttpResponse r = empty_response(204);
  r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  r.headers.emplace_back(
      "Access-Control-Allow-Headers",
      "authorization, apikey, content-type, x-client-info, x-tenant-id, x-supabase-api-version, "
      "x-upsert, x-retry-count, prefer, range, accept-profile, content-profile, cache-control, "
      "x-metadata");
  r.headers.emplace_back("Access-Control-Max-Age", "86400");
  return r;
}

HttpResponse route(const Context& ctx, const HttpRequest& req) {
  const std::string& path = req.path;
  if (req.method == "OPTIONS") return preflight();
  if (path == "/health/live") {
    if (req.method != "GET" && req.method != "HEAD") return pos_error(405, "Método no permitido.");
    return json_response(200, {{"status", "ok"}});
  }
  if (starts_with(path, "/auth/v1/")) return handle_auth(ctx, req, std::string_view(path).substr(9));
  if (starts_with(path, "/rest/v1/")) return handle_rest(ctx, req, std::string_view(path).substr(9));
  if (starts_with(path, "/storage/v1/"))
    return handle_storage(ctx, req, std::string_view(path).substr(12));
  if (starts_with(path, "/v1/") || path == "/v1") return handle_pos(ctx, req);
  if (ctx.config.web_root && (req.method == "GET" || req.method == "HEAD"))
    return handle_static(ctx, req);
  return pos_error(404, "Ruta no encontrada.");
}

// A transaction the database gave up because of another one beside it kept
// nothing: the request is handled again from its start, which reads what the
// other one committed. Nothing is answered before that.
constexpr int kAttempts = 5;

HttpResponse handle_again_when_told(const Context& ctx, const HttpRequest& request) {
  for (int attempt = 1;; ++attempt) {
    try {
      return route(ctx, request);
    } catch (const sql::Retry& e) {
      if (attempt == kAttempts) throw;
      ctx.log(std::string("handled again: ") + request.method + " " + request.path + ": " + e.what());
    }
  }
}

}  // namespace

std::int64_t Context::now() const { return config.clock ? config.clock() : unix_seconds(); }

void Context::log(const std::string& line) const {
  if (config.log) {
    config.log(line);
  } else {
    std::cout << line << std::endl;
  }
}

bool Api::allows_origin(const std::string& origin) const { return allowed_origin(config_, origin); }

std::size_t Api::body_limit(const std::string& path) {
  if (const PublicRoute* open = find_public_route(path)) return open->max_body_bytes;
  if (path == "/v1/offline/push") return kMaxBodyBytes;
  // A resolution document of up to 20 MiB in its multipart form.
  if (starts_with(path, "/storage/v1/object/dian-numbering-resolutions/")) return kMaxResolutionDocumentBytes + 1024 * 1024;
  if (starts_with(path, "/storage/v1/object/")) return kMaxUploadBodyBytes;
  return kMaxSmallBodyBytes;
}

std::optional<HttpResponse> Api::refuse_before_body(const HttpRequest& head) {
  Context ctx{store_, config_, sign_in_throttle_};
  std::size_t declared = 0;
  if (auto length = head.header("Content-Length")) {
    try {
      declared = static_cast<std::size_t>(std::stoull(*length));
    } catch (const std::exception&) {
      return pos_error(400, "No pudimos leer la solicitud.");
    }
  } else if (auto encoding = head.header("Transfer-Encoding"); encoding && encoding->find("chunked") != std::string::npos) {
    // The length is known only once read: the reader stops keeping it at the
    // route's limit, and a body that may be large needs a session first.
    declared = body_limit(head.path);
  }
  if (declared > body_limit(head.path)) return pos_error(413, "La solicitud supera el tamaño permitido.");
  if (declared > kMaxSmallBodyBytes) {
    // Only a signed-in device may make the service read a large push.
    auto token = bearer_token(head);
    if (!token || !authenticate(ctx, *token))
      return pos_error(401, "Inicia sesión antes de continuar.");
  }
  return std::nullopt;
}

Api::Api(Store& store, ApiConfig config) : store_(store), config_(std::move(config)) {}

HttpResponse Api::handle(const HttpRequest& request) {
  Context ctx{store_, config_, sign_in_throttle_};
  HttpResponse response;
  try {
    if (request.body.size() > body_limit(request.path))
      response = pos_error(413, "La solicitud supera el tamaño permitido.");
    else
      response = handle_again_when_told(ctx, request);
  } catch (const std::exception& e) {
    ctx.log(std::string("error: ") + request.method + " " + request.path + ": " + e.what());
    response = pos_error(500, "Ocurrió un error interno. Intenta nuevamente.");
  }
  if (request.method == "HEAD") response.body.clear();
  add_cors(config_, request, response);
  return response;
}

}  // namespace qpos::service
