// Business questions of the assistant over the busy day (20 001 sales, 2 001
// returns), against the sales report endpoint's own time on the same rows in
// the same run: the questions read the same records and add up figures
// instead of writing the whole list.
#include <cstdio>

#include "modules/sales_report/busy_day_bench.h"

namespace {
using namespace qpos::service;
using namespace qpos::service::bench;
using nlohmann::json;
}  // namespace

int main() {
  auto day = make_busy_day("qpos-assistant-bench");
  if (!day) return 1;
  Api& api = *day->api;
  HttpResponse report;
  const double report_ms = median_ms([&] {
    report = call(api, "GET", "/v1/reports/sales", "", day->auth, {{"from", "2030-03-17"}, {"to", "2030-03-17"}});
  });
  if (report.status != 200) {
    std::fprintf(stderr, "report failed: %d %s\n", report.status, report.body.substr(0, 200).c_str());
    return 1;
  }
  const json summary = json::parse(report.body)["summary"];
  std::printf("assistant over %d sales (%d lines) and %d returns, medians of %d\n", kSales + 1, 2 * (kSales + 1),
              kReturns + 1, kRounds);
  std::printf("  GET /v1/reports/sales (the day)          %8.1f ms\n", report_ms);
  int failures = 0;
  for (const char* question : {"¿Cuánto vendí hoy?", "¿Qué es lo más vendido hoy?", "¿Quién me debe más?"}) {
    HttpResponse answer;
    const std::string body = json{{"question", question}, {"module", "quarvel-ai"}}.dump();
    const double ms = median_ms([&] { answer = call(api, "POST", "/v1/assistant/questions", body, day->auth); });
    const json doc = json::parse(answer.body, nullptr, false);
    const bool ok = answer.status == 200 && doc.is_object() && doc.value("outcome", "") == "answered";
    if (!ok) ++failures;
    std::printf("  POST /v1/assistant/questions %-28s %8.1f ms  (%.2fx the report)%s\n",
                ("\"" + std::string(question) + "\"").c_str(), ms, ms / report_ms, ok ? "" : "  NOT ANSWERED");
    if (std::string(question) == "¿Cuánto vendí hoy?" && ok) {
      for (const auto& f : doc["facts"])
        if (f["key"] == "net_sales_cop" && f["value"] != summary["netSalesCop"]) {
          std::fprintf(stderr, "the answer's net sales %s differ from the report's %s\n", f["value"].dump().c_str(),
                       summary["netSalesCop"].dump().c_str());
          ++failures;
        }
    }
  }
  return failures == 0 ? 0 : 1;
}
