// The sales report over one day of 20 000 sales (two lines each) and 2 000
// returns, on the local SQLite service, against two baselines taken on the
// same rows in the same run: the bare SQL aggregate of the figures, and bare
// SQL reading every row and column the report answers.
#include <cstdio>

#include "modules/sales_report/busy_day_bench.h"

namespace {
using namespace qpos::service;
using namespace qpos::service::bench;
using nlohmann::json;
using sql::Stmt;
}  // namespace

int main() {
  auto day = make_busy_day("qpos-sales-report-bench");
  if (!day) return 1;
  Api& api = *day->api;
  sql::Db& db = *day->db;
  const std::string& tenant = day->tenant;
  const auto& auth = day->auth;

  HttpResponse answer;
  const double service_ms = median_ms([&] {
    answer = call(api, "GET", "/v1/reports/sales", "", auth, {{"from", "2030-03-17"}, {"to", "2030-03-17"}});
  });
  if (answer.status != 200) {
    std::fprintf(stderr, "report failed: %d %s\n", answer.status, answer.body.substr(0, 200).c_str());
    return 1;
  }
  const std::size_t answer_bytes = answer.body.size();
  const json summary = json::parse(answer.body)["summary"];
  std::int64_t sink = 0;
  const double aggregate_ms = median_ms([&] {
    Stmt a(db,
           "SELECT COUNT(*), SUM(s.total_cop), SUM(s.tax_cop), SUM(s.subtotal_cop) FROM sales s "
           "WHERE s.tenant_id = ?1 AND s.business_date >= '2030-03-17' AND s.business_date <= '2030-03-17' "
           "AND s.status <> 'cancelled'");
    a.bind(1, tenant);
    a.step();
    sink += a.integer(1);
    Stmt c(db,
           "SELECT SUM(l.quantity_milli), SUM(l.quantity_milli * p.cost_price_cop) FROM sales s "
           "JOIN sale_lines l ON l.sale_id = s.id JOIN products p ON p.id = l.product_id "
           "WHERE s.tenant_id = ?1 AND s.business_date >= '2030-03-17' AND s.business_date <= '2030-03-17'");
    c.bind(1, tenant);
    c.step();
    sink += c.integer(1);
    Stmt r(db,
           "SELECT COUNT(*), SUM(r.total_cop), SUM(r.tax_cop), SUM(rl.quantity_milli * p.cost_price_cop) "
           "FROM sales_returns r JOIN sales_return_lines rl ON rl.return_id = r.id JOIN products p ON p.id = rl.product_id "
           "WHERE r.tenant_id = ?1 AND r.created_at >= '2030-03-17T05:00:00' AND r.created_at < '2030-03-18T05:00:00'");
    r.bind(1, tenant);
    r.step();
    sink += r.integer(1);
  });
  const double rows_ms = median_ms([&] {
    for (const char* sql :
         {"SELECT * FROM sales s WHERE s.tenant_id = ?1 AND s.business_date >= '2030-03-17' AND s.business_date <= '2030-03-17'",
          "SELECT l.* FROM sales s JOIN sale_lines l ON l.sale_id = s.id WHERE s.tenant_id = ?1 "
          "AND s.business_date >= '2030-03-17' AND s.business_date <= '2030-03-17'",
          "SELECT y.* FROM sales s JOIN sale_payments y ON y.sale_id = s.id WHERE s.tenant_id = ?1 "
          "AND s.business_date >= '2030-03-17' AND s.business_date <= '2030-03-17'",
          "SELECT r.*, rl.* FROM sales_returns r JOIN sales_return_lines rl ON rl.return_id = r.id WHERE r.tenant_id = ?1 "
          "AND r.created_at >= '2030-03-17T05:00:00' AND r.created_at < '2030-03-18T05:00:00'"}) {
      Stmt s(db, sql);
      s.bind(1, tenant);
      while (s.step()) sink += static_cast<std::int64_t>(s.text(0).size());
    }
  });

  std::printf("sales report over %d sales (%d lines) and %d returns, medians of %d\n", kSales + 1, 2 * (kSales + 1),
              kReturns + 1, kRounds);
  std::printf("  GET /v1/reports/sales        %8.1f ms  (%.1f MB answer, tickets %s)\n", service_ms, answer_bytes / 1e6,
              summary["tickets"].dump().c_str());
  std::printf("  bare SQL aggregate           %8.1f ms  (%.1fx)\n", aggregate_ms, service_ms / aggregate_ms);
  std::printf("  bare SQL of every row read   %8.1f ms  (%.1fx)\n", rows_ms, service_ms / rows_ms);
  return sink == 0 ? 1 : 0;
}
