// The setup area and its one route, POST /v1/setup/tenants. The route is open
// to anyone who reaches the service, so it guards itself: a service setting may close it, attempts are limited per
// address and in total, the body is capped (module registration), every rule
// of the wizard is checked again, and accounts that already exist are refused
// without saying where they belong.
#include <string>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/passwords.h"
#include "http/area_api.h"
#include "modules/setup/setup_module.h"
#include "modules/setup/setup_request.h"
#include "modules/setup/setup_tenant.h"
#include "modules/setup/setup_throttle.h"
#include "store/store.h"

namespace qpos::service::setup {
namespace {
using nlohmann::json;

HttpResponse too_many(std::int64_t wait) {
  HttpResponse r = pos_error(429, kTooManySetups);
  r.headers.emplace_back("Retry-After", std::to_string(wait));
  return r;
}

// Before hashing anything: an identity that already has an account is
// refused here, with the same words whichever tenant holds it.
std::optional<std::string> taken_identity(Store& store, const SetupRequest& r) {
  for (const auto& u : r.users) {
    if (store.user_by_username(u.username))
      return "El nombre de usuario " + u.username + " ya está en uso. Elige otro.";
    if (store.user_by_email(u.email))
      return "El correo " + u.email + " ya tiene una cuenta. Usa otro o ingresa con esa cuenta.";
  }
  return std::nullopt;
}

HttpResponse create_tenant(const Context& ctx, const HttpRequest& req) {
  if (!ctx.config.public_setup)
    return pos_error(403, "La creación de negocios está cerrada en este servicio. Ingresa con tu usuario.");
  if (auto wait = ctx.store.areas().get<SetupThrottle>().admit(req.remote_address, ctx.now()); wait > 0)
    return too_many(wait);

  auto body = parse_json_object(req.body);
  if (!body) return pos_error(400, body.error().message);
  auto request = read_setup_request(*body);
  if (!request) return pos_error(request.error().status, request.error().message);
  if (auto taken = taken_identity(ctx.store, *request)) return pos_error(409, *taken);

  const std::string at = rfc3339_from_seconds(ctx.now());
  std::vector<User> users;
  for (const auto& u : request->users) {
    auto hash = hash_password(u.password);
    if (!hash) return pos_error(503, "No pudimos proteger la clave en este momento. Intenta nuevamente.");
    User user;
    user.id = uuid_v4();
    user.email = u.email;
    user.username = u.username;
    user.password_hash = std::move(*hash);
    user.created_at = at;
    users.push_back(std::move(user));
  }
  // A second request with the same accounts may have won meanwhile: the
  // transaction checks them again and answers the same 409.
  auto created = ctx.store.areas().get<SetupDb>().create(*request, users, at);
  if (!created) return pos_error(created.error().status, created.error().message);

  auto session = open_session(ctx, created->first_user);
  if (!session)
    return pos_error(500, "El negocio quedó creado, pero no pudimos abrir la sesión. Ingresa con el usuario de Dirección.");
  ctx.log("negocio creado desde el setup: " + created->tenant_id + " (" + created->slug + ")");
  return json_response(201, {{"configurationSaved", true},
                             {"tenantId", created->tenant_id},
                             {"tenantName", created->tenant_name},
                             {"tenantSlug", created->slug},
                             {"userCount", created->user_count},
                             {"session",
                              {{"accessToken", (*session)["access_token"]},
                               {"refreshToken", (*session)["refresh_token"]}}}});
}

}  // namespace
}  // namespace qpos::service::setup

namespace qpos::service {

ServiceModule setup_module() {
  ServiceModule m;
  m.name = "setup";
  m.schema = setup::kSchema;
  m.install = [](sql::Pool& pool, AreaStores& areas) {
    areas.put(std::make_shared<setup::SetupDb>(pool));
    areas.put(std::make_shared<setup::SetupThrottle>());
  };
  // Twenty users with long names fit well under 64 KiB.
  m.public_routes = {{"POST", "/v1/setup/tenants", setup::create_tenant, 64 * 1024}};
  return m;
}

}  // namespace qpos::service
