#pragma once
// One Bogotá day (2030-03-17) of 20 000 sales with two lines each and 2 000
// returns in the demo business, on the local SQLite service: the data of the
// benchmarks that read a busy day (the sales report, the assistant).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/crypto.h"
#include "demo/demo_seed.h"
#include "http/api.h"
#include "store/db.h"
#include "store/open_store.h"

namespace qpos::service::bench {
using nlohmann::json;
using sql::Stmt;

constexpr int kSales = 20000;
constexpr int kReturns = 2000;
constexpr int kRounds = 7;
constexpr std::int64_t kNow = 1'900'000'000;  // 2030-03-17 12:46 in Bogotá
constexpr const char* kKey = "sb_publishable_benchKey00000000000000000000000";

inline HttpResponse call(Api& api, const std::string& method, const std::string& path, const std::string& body,
                  std::map<std::string, std::string> headers, std::vector<std::pair<std::string, std::string>> query = {}) {
  HttpRequest r;
  r.method = method;
  r.path = path;
  r.query = std::move(query);
  for (auto& [k, v] : headers) r.headers[k] = v;
  r.body = body;
  r.remote_address = "127.0.0.1";
  return api.handle(r);
}

// "INSERT INTO t (…) SELECT … FROM t WHERE <key> = ?1" with the named columns
// replaced by the parameters ?2, ?3…, in the order given.
inline std::string copy_sql(sql::Db& db, const std::string& table, const std::string& key,
                     const std::vector<std::string>& replaced) {
  std::vector<std::string> columns;
  Stmt info(db, "PRAGMA table_info(" + table + ")");
  while (info.step()) columns.push_back(info.text(1));
  std::string names, values;
  for (const auto& c : columns) {
    auto at = std::find(replaced.begin(), replaced.end(), c);
    names += (names.empty() ? "" : ", ") + c;
    values += (values.empty() ? "" : ", ") +
              (at == replaced.end() ? c : "?" + std::to_string(at - replaced.begin() + 2));
  }
  return "INSERT INTO " + table + " (" + names + ") SELECT " + values + " FROM " + table + " WHERE " + key + " = ?1";
}

inline double median_ms(const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct BusyDay {
  std::filesystem::path dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<Api> api;
  std::unique_ptr<sql::Db> db;
  std::string tenant;
  std::map<std::string, std::string> auth;  // the owner's bearer token and the tenant
  ~BusyDay() {
    api.reset();
    db.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

// The busy day in a fresh database under a temporary folder named after
// `name`; null (with a note on stderr) when the template sale cannot be made.
inline std::unique_ptr<BusyDay> make_busy_day(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "bench.sqlite3").string();
  auto day = std::make_unique<BusyDay>();
  day->dir = dir;
  day->store = open_store(file);
  if (!seed_demo(*day->store, "demo1234")) return nullptr;
  ApiConfig config;
  config.publishable_key = kKey;
  config.token_secret = "bench-secret-0123456789abcdef0123456789abcdef";
  config.public_base_url = "http://127.0.0.1:8787";
  config.clock = [] { return kNow; };
  config.log = [](const std::string&) {};
  day->api = std::make_unique<Api>(*day->store, config);
  Api& api = *day->api;

  auto login = json::parse(call(api, "POST", "/auth/v1/token", json{{"email", "dueno@demo.local"}, {"password", "demo1234"}}.dump(),
                                {{"apikey", kKey}}, {{"grant_type", "password"}})
                               .body);
  const std::string token = login["access_token"];
  day->db = std::make_unique<sql::Db>(file);
  sql::Db& db = *day->db;
  auto first = [&](const std::string& sql, const std::string& tenant) {
    Stmt s(db, sql);
    s.bind(1, tenant);
    s.step();
    return s.text(0);
  };
  const std::string tenant = day->tenant = first("SELECT id FROM tenants WHERE display_name = ?1", "Tienda Demo");
  day->auth = {{"Authorization", "Bearer " + token}, {"x-tenant-id", tenant}};
  const auto& auth = day->auth;
  const json sale_body = {{"requestId", uuid_v4()},
                          {"branchId", first("SELECT id FROM branches WHERE tenant_id = ?1 ORDER BY position", tenant)},
                          {"locationId", first("SELECT id FROM locations WHERE tenant_id = ?1 ORDER BY position", tenant)},
                          {"customerId", first("SELECT id FROM customers WHERE tenant_id = ?1 ORDER BY position", tenant)},
                          {"sellerId", first("SELECT id FROM sellers WHERE tenant_id = ?1 ORDER BY position", tenant)},
                          {"priceListId", first("SELECT id FROM price_lists WHERE tenant_id = ?1 ORDER BY position", tenant)},
                          {"documentType", "electronic"},
                          {"invoiceDiscountPercent", 0},
                          {"paymentMethodId", first("SELECT id FROM payment_methods WHERE tenant_id = ?1 AND name = 'Efectivo'", tenant)},
                          {"receivedCop", 1'000'000},
                          {"lines", json::array({{{"productId", first("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-001'", tenant)},
                                                  {"quantity", 2}, {"unitPriceCop", 4500}, {"discountPercent", 0}},
                                                 {{"productId", first("SELECT id FROM products WHERE tenant_id = ?1 AND reference = 'DES-003'", tenant)},
                                                  {"quantity", 1}, {"unitPriceCop", 12900}, {"discountPercent", 0}}})}};
  auto sold = call(api, "POST", "/v1/sales", sale_body.dump(), auth);
  if (sold.status != 200) {
    std::fprintf(stderr, "template sale failed: %s\n", sold.body.c_str());
    return nullptr;
  }
  const json sale = json::parse(sold.body)["sale"];
  const json return_body = {{"idempotencyKey", uuid_v4()}, {"branchId", sale_body["branchId"]}, {"locationId", sale_body["locationId"]},
                            {"customerId", sale_body["customerId"]}, {"saleId", sale["id"]}, {"notes", ""}, {"reason", "defective"},
                            {"lines", json::array({{{"productId", sale_body["lines"][0]["productId"]}, {"quantity", 1}, {"unitValueCop", 4500}}})}};
  auto returned = call(api, "POST", "/v1/sales-returns", return_body.dump(), auth);
  if (returned.status != 200) {
    std::fprintf(stderr, "template return failed: %s\n", returned.body.c_str());
    return nullptr;
  }
  const std::string template_sale = sale["id"], template_return = json::parse(returned.body)["salesReturn"]["id"];

  {
    sql::Transaction tx(db);
    Stmt s(db, copy_sql(db, "sales", "id", {"id", "request_id", "number", "sold_at"}));
    Stmt l(db, copy_sql(db, "sale_lines", "sale_id", {"sale_id"}));
    Stmt p(db, copy_sql(db, "sale_payments", "sale_id", {"sale_id"}));
    Stmt r(db, copy_sql(db, "sales_returns", "id", {"id", "idempotency_key", "number", "sale_id", "created_at"}));
    Stmt rl(db, copy_sql(db, "sales_return_lines", "return_id", {"return_id"}));
    for (int i = 0; i < kSales; ++i) {
      const std::string id = "bench-sale-" + std::to_string(i);
      char at[40];
      std::snprintf(at, sizeof at, "2030-03-17T%02d:%02d:%02d.000+00:00", 5 + i / 3600 % 12, i / 60 % 60, i % 60);
      s.reset();
      s.bind(1, template_sale).bind(2, id).bind(3, id).bind(4, "FE-B" + std::to_string(i)).bind(5, std::string(at)).run();
      l.reset();
      l.bind(1, template_sale).bind(2, id).run();
      p.reset();
      p.bind(1, template_sale).bind(2, id).run();
      if (i < kReturns) {
        const std::string rid = "bench-return-" + std::to_string(i);
        r.reset();
        r.bind(1, template_return).bind(2, rid).bind(3, rid).bind(4, "DEV-B" + std::to_string(i)).bind(5, id);
        r.bind(6, std::string(at)).run();
        rl.reset();
        rl.bind(1, template_return).bind(2, rid).run();
      }
    }
    tx.commit();
  }
  return day;
}

}  // namespace qpos::service::bench
