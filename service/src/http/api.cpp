#include "http/api.h"

#include <iostream>

#include "common/clock.h"
#include "http/endpoints.h"

namespace qpos::service {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void add_cors(HttpResponse& r) {
  // Tokens travel in headers, never in cookies, so any origin may call: the
  // desktop web view and a browser on another port both need to.
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  r.headers.emplace_back("Access-Control-Expose-Headers",
                         "Content-Range, Content-Length, X-Supabase-Api-Version");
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

}  // namespace

std::int64_t Context::now() const { return config.clock ? config.clock() : unix_seconds(); }

void Context::log(const std::string& line) const {
  if (config.log) {
    config.log(line);
  } else {
    std::cout << line << std::endl;
  }
}

Api::Api(Store& store, ApiConfig config) : store_(store), config_(std::move(config)) {}

HttpResponse Api::handle(const HttpRequest& request) {
  Context ctx{store_, config_};
  HttpResponse response;
  try {
    if (request.body.size() > kMaxBodyBytes)
      response = pos_error(413, "La solicitud supera el tamaño permitido.");
    else
      response = route(ctx, request);
  } catch (const std::exception& e) {
    ctx.log(std::string("error: ") + request.method + " " + request.path + ": " + e.what());
    response = pos_error(500, "Ocurrió un error interno. Intenta nuevamente.");
  }
  if (request.method == "HEAD") response.body.clear();
  add_cors(response);
  return response;
}

}  // namespace qpos::service
