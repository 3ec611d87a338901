// The POS endpoints under /v1/: routing, the bearer and tenant checks, sign-in
// by user name, the login identity and the two bootstrap documents.
#include <regex>

#include "common/passwords.h"
#include "http/pos_context.h"
#include "modules/module.h"
#include "common/text.h"

namespace qpos::service {
namespace {
using nlohmann::json;

using Handler = HttpResponse (*)(const Context&, const HttpRequest&, const PosCaller&);

struct Route {
  const char* method;
  const char* path;
  Handler handler;
};

json identity_of(const User& u) {
  return {{"email", u.email},
          {"username", u.username.empty() ? json(nullptr) : json(u.username)},
          {"pendingEmail", nullptr}};
}

HttpResponse get_identity(const Context& ctx, const HttpRequest&, const PosCaller& c) {
  auto user = ctx.store.user_by_id(c.user.user_id);
  if (!user) return pos_error(404, "No encontramos tu usuario.");
  return json_response(200, identity_of(*user));
}

HttpResponse patch_identity(const Context& ctx, const HttpRequest& req, const PosCaller& c) {
  auto body = parse_json_object(req.body);
  if (!body) return pos_error(400, body.error().message);
  for (const char* field : {"email", "username", "currentPassword"})
    if (!body->contains(field) || !(*body)[field].is_string())
      return pos_error(400, std::string("El campo ") + field + " es obligatorio y debe ser un texto.");
  std::string email = trim_lower((*body)["email"].get<std::string>());
  std::string username = trim_lower((*body)["username"].get<std::string>());
  std::string password = (*body)["currentPassword"].get<std::string>();
  static const std::regex ascii_username("^[a-z0-9][a-z0-9._-]{2,39}$");
  static const std::regex email_rule("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$");
  if (username.size() > 40 || !std::regex_match(username, ascii_username))
    return pos_error(400, "El usuario debe tener entre 3 y 40 caracteres: letras, números, punto, guion o guion bajo.");
  if (email.size() > 160 || !std::regex_match(email, email_rule))
    return pos_error(400, "Escribe un correo válido.");
  if (password.empty() || password.size() > 128)
    return pos_error(400, "Escribe tu clave actual para confirmar este cambio.");
  auto user = ctx.store.user_by_id(c.user.user_id);
  if (!user) return pos_error(404, "No encontramos tu usuario.");
  // Whoever holds an open session may not guess the password here faster
  // than at the sign-in: the same throttle counts these checks.
  auto check = throttled_password_check(ctx, req, "email:" + user->email, user, password);
  if (check.retry_after_seconds > 0) return too_many_attempts(check.retry_after_seconds, false);
  // 400, not 401: a mistyped password must not look like withdrawn access.
  if (!check.matched) return pos_error(400, "La clave actual no es correcta.");
  if (auto s = ctx.store.set_identity(user->id, email, username); !s)
    return pos_error(s.error().status, s.error().message);
  auto updated = ctx.store.user_by_id(user->id);
  return json_response(200, {{"identity", identity_of(*updated)}});
}

HttpResponse commercial_bootstrap(const Context& ctx, const HttpRequest&, const PosCaller& c) {
  auto doc = ctx.store.commercial_bootstrap(c.tenant_id);
  if (!doc) return pos_error(doc.error().status, doc.error().message);
  return json_response(200, *doc);
}

HttpResponse inventory_bootstrap(const Context& ctx, const HttpRequest&, const PosCaller& c) {
  auto doc = ctx.store.inventory_bootstrap(c.tenant_id, c.role == "owner");
  if (!doc) return pos_error(doc.error().status, doc.error().message);
  return json_response(200, *doc);
}

const Route kRoutes[] = {
    {"GET", "/v1/account/identity", get_identity},
    {"PATCH", "/v1/account/identity", patch_identity},
    {"GET", "/v1/commercial/bootstrap", commercial_bootstrap},
    {"GET", "/v1/inventory/bootstrap", inventory_bootstrap},
    {"GET", "/v1/offline/capabilities", offline_capabilities},
    {"POST", "/v1/offline/devices", offline_register_device},
    {"POST", "/v1/offline/push", offline_push},
    {"GET", "/v1/offline/pull", offline_pull},
};

HttpResponse username_login(const Context& ctx, const HttpRequest& req) {
  if (req.method != "POST") return pos_error(405, "Método no permitido.");
  if (req.body.size() > kMaxPosBodyBytes) return pos_error(413, "La solicitud supera el tamaño permitido.");
  auto body = parse_json_object(req.body);
  if (!body) return pos_error(400, body.error().message);
  auto username = body->find("username");
  auto password = body->find("password");
  if (username == body->end() || !username->is_string() || password == body->end() ||
      !password->is_string())
    return pos_error(400, "Escribe el usuario y la clave.");
  std::string name = trim_lower(username->get<std::string>());
  std::string secret = password->get<std::string>();
  if (name.empty() || secret.empty()) return pos_error(400, "Escribe el usuario y la clave.");
  std::optional<User> user;
  if (name.size() <= 40 && secret.size() <= 128) user = ctx.store.user_by_username(name);
  auto check = throttled_password_check(ctx, req, "username:" + name, user, secret);
  if (check.retry_after_seconds > 0) return too_many_attempts(check.retry_after_seconds, false);
  if (!check.matched) return pos_error(401, "Usuario o contraseña incorrectos.");
  auto session = open_session(ctx, *user);
  if (!session) return pos_error(500, "No pudimos abrir la sesión. Intenta nuevamente.");
  return json_response(200, {{"accessToken", (*session)["access_token"]},
                             {"refreshToken", (*session)["refresh_token"]},
                             {"expiresIn", (*session)["expires_in"]},
                             {"expiresAt", (*session)["expires_at"]},
                             {"tokenType", "bearer"}});
}

}  // namespace

HttpResponse handle_pos(const Context& ctx, const HttpRequest& req) {
  if (req.path == "/v1/auth/username-login") return username_login(ctx, req);
  if (const PublicRoute* open = find_public_route(req.path)) {
    if (req.method != open->method) return pos_error(405, "Método no permitido.");
    if (req.body.size() > open->max_body_bytes) return pos_error(413, "La solicitud supera el tamaño permitido.");
    return open->handler(ctx, req);
  }

  auto method_fits = [&](const std::string& method) {
    return req.method == method || (req.method == "HEAD" && method == "GET");
  };
  const Route* route = nullptr;
  bool path_known = false;
  for (const auto& r : kRoutes) {
    if (req.path != r.path) continue;
    path_known = true;
    if (method_fits(r.method)) route = &r;
  }
  // The routes of the business areas, when the core has none for the path.
  // A literal segment beats a ":name" one, so "/v1/sales/summary" is never
  // taken for the sale "summary", whichever area registers first.
  const PosRoute* area_route = nullptr;
  PathParams params;
  if (!path_known) {
    for (const auto& area : service_modules()) {
      for (const auto& r : area.routes) {
        PathParams found;
        if (!match_route_pattern(r.pattern, req.path, found)) continue;
        path_known = true;
        if (method_fits(r.method) && (!area_route || found.size() < params.size())) {
          area_route = &r;
          params = std::move(found);
        }
      }
    }
  }
  if (!path_known) return pos_error(404, "Ruta no encontrada.");
  if (!route && !area_route) return pos_error(405, "Método no permitido.");
  if ((area_route || route->handler != offline_push) && req.body.size() > kMaxPosBodyBytes)
    return pos_error(413, "La solicitud supera el tamaño permitido.");

  auto token = bearer_token(req);
  if (!token) return pos_error(401, "Inicia sesión antes de continuar.");
  auto caller = authenticate(ctx, *token);
  if (!caller) return pos_error(401, "Tu sesión venció o no es válida. Inicia sesión de nuevo.");
  auto tenant = req.header("x-tenant-id");
  if (!tenant || tenant->empty()) return pos_error(400, "Falta el negocio de la solicitud (x-tenant-id).");
  // An unknown tenant and one the user does not belong to answer alike.
  auto role = ctx.store.active_role(caller->user_id, *tenant);
  if (!role) return pos_error(403, "No tienes acceso a este negocio.");
  PosCaller pos_caller{*caller, *tenant, *role};
  if (area_route) return area_route->handler(PosRequest{ctx, req, pos_caller, params});
  return route->handler(ctx, req, pos_caller);
}

}  // namespace qpos::service
