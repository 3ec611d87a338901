#pragma once
// A business area of the service (sales, cash register, customers…). Each area
// keeps its tables, its /v1/ routes and the business effect of the offline
// operation kinds it owns in its own folder under modules/, and is listed once
// in modules/registry.cpp. The core (sign-in, tenancy, bootstraps, push and
// pull) knows areas only through this header.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "http/http_types.h"
#include "store/records.h"

namespace qpos::service {

struct Context;
struct PosCaller;
namespace sql {
class Db;
class Pool;
}  // namespace sql

// Values of the ":name" segments of a route pattern.
using PathParams = std::map<std::string, std::string>;

// One authenticated /v1/ request of a member of the tenant in x-tenant-id.
struct PosRequest {
  const Context& ctx;
  const HttpRequest& http;
  const PosCaller& caller;
  const PathParams& params;
};

using PosHandler = std::function<HttpResponse(const PosRequest&)>;

struct PosRoute {
  std::string method;   // "GET", "POST", …
  std::string pattern;  // "/v1/sales" or "/v1/sales/:id/void"
  PosHandler handler;
};

// A /v1/ route open to callers without a session (creating a business from
// the setup wizard). It is called before any bearer or tenant check, with
// the request as it came; the handler is its own gatekeeper.
using PublicHandler = std::function<HttpResponse(const Context&, const HttpRequest&)>;

struct PublicRoute {
  std::string method;
  std::string path;  // exact, no ":name" segments
  PublicHandler handler;
  // Largest body the route reads; a longer one is refused before reading.
  std::size_t max_body_bytes = 64 * 1024;
};

// An offline operation being applied by a push, inside the push transaction.
struct OfflineEffectInput {
  const PushBatch& batch;
  const OfflineOperation& operation;
  std::string now;  // RFC 3339, UTC
};

// The business effect of one offline operation kind, inside the push's transaction.
// It runs in the push transaction: what it writes commits with the operation
// record or not at all. Its answer is merged into the operation's serverResult
// (an object, or null for nothing to add); a Failure rejects the operation with
// its message and leaves nothing of the effect behind.
using OfflineEffect = std::function<Result<nlohmann::json>(sql::Db&, const OfflineEffectInput&)>;

// The data interfaces of the areas, each made by the back end in use. A
// handler asks for its own: ctx.store.areas().get<SalesStore>().
class AreaStores {
 public:
  template <class T>
  T& get() const {
    auto it = areas_.find(std::type_index(typeid(T)));
    if (it == areas_.end()) throw std::logic_error(std::string("area store not installed: ") + typeid(T).name());
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  void put(std::shared_ptr<T> area) {
    areas_[std::type_index(typeid(T))] = std::move(area);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> areas_;
};

// A table of the hosted data interface that an area holds (read-only through
// /rest/v1/; writes go through the area's remote procedures or /v1/ routes).
struct HostedTable {
  std::string name;
  std::vector<std::string> columns;  // in the order the SELECT answers them
  std::vector<std::string> json_columns;  // columns stored as JSON text
  // SELECT of every row the user ?1 may read, columns in order. The
  // usual rule: WHERE tenant_id IN (SELECT tenant_id FROM tenant_memberships
  // WHERE user_id = ?1 AND status = 'active').
  std::string select_sql;
};

// A remote procedure of the hosted data interface, POST /rest/v1/rpc/<name>,
// called by a signed-in user with the JSON object of its arguments. It answers
// the whole response; errors use the hosted data shape (rest_error of
// http/endpoints.h).
using HostedRpc = std::function<HttpResponse(const Context&, const HttpRequest&, const std::string& user_id,
                                             const nlohmann::json& args)>;

struct ServiceModule {
  std::string name;
  // The area's first schema (CREATE TABLE IF NOT EXISTS …), applied once after
  // the core schema on either engine, in the portable SQL of store/db.h.
  std::string schema;
  // Later schema steps of the area, versions 2, 3… (new columns, backfills),
  // each applied once; append, never edit.
  std::vector<std::string> migrations;
  // Makes the area's data interface over the database pool and puts it in `areas`.
  std::function<void(sql::Pool&, AreaStores&)> install;
  std::vector<PosRoute> routes;
  std::vector<PublicRoute> public_routes;
  // By operation kind ("sale.create", "cash.open"…).
  std::map<std::string, OfflineEffect> offline_effects;
  std::vector<HostedTable> hosted_tables;
  std::map<std::string, HostedRpc> hosted_rpcs;
  // Adds the area's demo data to a freshly seeded demo tenant (may be empty).
  std::function<void(sql::Db&, const TenantSetup&)> demo_seed;
};

// Every area of this build, in the order their schemas apply.
const std::vector<ServiceModule>& service_modules();

// The offline operation kinds of this build: those the areas register in
// offline_effects, in the order of service_modules(). The push parser
// and the capabilities answer read this; no other list of kinds is kept.
const std::vector<std::string>& offline_operation_kinds();

// The public route of an area for this path, or null.
const PublicRoute* find_public_route(const std::string& path);

// The hosted table of that name held by an area, or null.
const HostedTable* find_hosted_table(const std::string& name);

// Matches a path against a route pattern, filling `params`.
bool match_route_pattern(const std::string& pattern, const std::string& path, PathParams& params);

}  // namespace qpos::service
