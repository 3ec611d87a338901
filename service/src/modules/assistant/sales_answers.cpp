// Sales of a period and its best sellers, from the records the sales report
// reads for the caller (same permission and scope, costs for the owner only).
#include "modules/assistant/answer_parts.h"

#include <algorithm>
#include <unordered_map>

#include "common/money.h"
#include "modules/sales_report/report_figures.h"
#include "modules/sales_report/sales_report_store.h"
#include "http/area_api.h"
#include "store/store.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

// The last field tells the report store whether the reader is the owner. It goes into both the
// permission check and the reading of records, so the two judge the same person.
ReportReader reader_of(const PosRequest& req) {
  return {req.caller.tenant_id, req.caller.user.user_id, req.caller.role == "owner"};
}

// Ends in one of three ways: an error, a refusal placed in `refusal` together with empty records,
// or the records. Callers must check the error first and then `refusal`, because a refused caller
// would otherwise look like a shop without sales.
Result<sales_report::ReportRecords> sales_of(const PosRequest& req, const Period& period, std::optional<Answer>& refusal,
                                             const std::string& topic) {
  auto& store = req.ctx.store.areas().get<SalesReportStore>();
  const auto reader = reader_of(req);
  auto allowed = store.may_read(reader);
  // Two different failures: the permission could not be read, which is an error, or it was read
  // and says no, which becomes a polite answer.
  if (!allowed) return allowed.error();
  if (!*allowed) {
    refusal = not_permitted(topic, "Pide a Dirección que te habilite el reporte de ventas.");
    return sales_report::ReportRecords{};
  }
  // The period is handed over as if it were the report's own `from` and `to` parameters, so the
  // report's parser applies its rules to it. Other parameters are reported as absent.
  auto query = sales_report::parse_report_query(
      [&](const std::string& name) -> std::optional<std::string> {
        if (name == "from") return period.from;
        if (name == "to") return period.to;
        return std::nullopt;
      },
      today_of(req));
  if (!query) return query.error();
  return store.records(reader, *query);
}

}  // namespace

Result<Answer> sales_answer(const PosRequest& req, const Period& period) {
  std::optional<Answer> refusal;
  auto records = sales_of(req, period, refusal, "sales");
  if (!records) return records.error();
  if (refusal) return *refusal;
  const bool owner = req.caller.role == "owner";
  const json s = sales_report::summarise(*records, owner);
  Answer a;
  a.topic = "sales";
  a.period = period;
  const std::int64_t tickets = s["tickets"], net = s["netSalesCop"], returned = s["returnsCop"];
  a.facts.push_back(money_fact("net_sales_cop", "Ventas netas", net));
  a.facts.push_back(count_fact("tickets", "Ventas", tickets));
  a.facts.push_back(money_fact("average_ticket_cop", "Ticket promedio", s["averageTicketCop"]));
  a.facts.push_back(money_fact("sales_before_returns_cop", "Ventas antes de devoluciones", s["salesBeforeReturnsCop"]));
  a.facts.push_back(money_fact("returns_cop", "Devoluciones", returned));
  a.facts.push_back(money_fact("net_tax_cop", "IVA neto", s["netTaxCop"]));
  a.facts.push_back(quantity_fact("units", "Unidades vendidas", s["units"].get<double>()));
  // Both must be zero. A period with returns but no sales still gets its figures, since its net
  // amount can differ from zero.
  if (tickets == 0 && returned == 0) {
    a.text = capitalised(period.label) + " no hay ventas registradas.";
  } else {
    a.text = capitalised(period.label) + " vendiste " + format_cop(net) + " netos en " +
             plural(tickets, "venta", "ventas") + " (ticket promedio " + format_cop(s["averageTicketCop"]) + ").";
    if (returned > 0) a.text += " Las devoluciones suman " + format_cop(returned) + ".";
  }
  // Cost and profit are added for the owner alone, to the facts and to the text. Other callers get
  // a note saying that their figures cover just the sales they may see.
  if (owner) {
    a.facts.push_back(money_fact("cost_cop", "Costo", s["costCop"]));
    a.facts.push_back(money_fact("gross_profit_cop", "Utilidad bruta", s["grossProfitCop"]));
    // The margin can be null, and then both its fact and the profit sentence are left out, while
    // the cost and gross profit facts stay.
    if (!s["marginPercent"].is_null()) {
      a.facts.push_back({{"key", "margin_percent"}, {"label", "Margen"}, {"value", s["marginPercent"]},
                         {"unit", "percent"}, {"text", s["marginPercent"].dump() + " %"}});
      if (tickets > 0)
        a.text += " Utilidad bruta: " + format_cop(s["grossProfitCop"]) + " (margen " + s["marginPercent"].dump() + " %).";
    }
    a.limitations.push_back("Los costos son el costo actual de cada producto.");
  } else {
    a.limitations.push_back("Cuento solo las ventas que tus permisos te dejan ver; los costos y la utilidad son de Dirección.");
  }
  a.limitations.push_back("Las ventas anuladas no suman.");
  return a;
}

Result<Answer> best_sellers_answer(const PosRequest& req, const Period& period) {
  std::optional<Answer> refusal;
  auto records = sales_of(req, period, refusal, "best_sellers");
  if (!records) return records.error();
  if (refusal) return *refusal;
  struct Sold {
    std::string name;
    std::int64_t milli = 0, total_cop = 0;
  };
  // Grouped by product id, so lines of a product sold under two names are added together. The
  // first name found that is not empty is the one shown.
  std::unordered_map<std::string, Sold> by_product;
  for (const auto& sale : records->sales) {
    // Cancelled sales are skipped here by hand, because the records include them.
    if (sale.cancelled()) continue;
    for (const auto& line : sale.lines) {
      auto& sold = by_product[line.product_id];
      if (sold.name.empty()) sold.name = line.product_name;
      sold.milli += line.quantity_milli;
      sold.total_cop += line.total_cop;
    }
  }
  std::vector<std::pair<std::string, Sold>> ranked(by_product.begin(), by_product.end());
  // Units decide first, then pesos, then name, so ties come out in a steady order despite the
  // unordered map. With 4 000 thousandths of rice and 3 000 of oil, rice leads even if oil earned
  // more.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.milli != b.second.milli) return a.second.milli > b.second.milli;
    if (a.second.total_cop != b.second.total_cop) return a.second.total_cop > b.second.total_cop;
    return a.second.name < b.second.name;
  });
  Answer a;
  a.topic = "best_sellers";
  a.period = period;
  if (ranked.empty()) {
    a.text = capitalised(period.label) + " no hay ventas registradas.";
    return a;
  }
  a.text = "Lo más vendido " + period.label + ":";
  // Facts and text lines are written in the same pass, so they list the same products in the same
  // order, at most kListed of them.
  for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i) {
    const auto& [id, sold] = ranked[i];
    // Quantities are summed as whole thousandths and divided once here, so 2 500 becomes 2.5
    // without rounding errors building up.
    const double units = static_cast<double>(sold.milli) / 1000.0;
    a.facts.push_back({{"key", "best_seller"},
                       {"rank", i + 1},
                       {"label", sold.name},
                       {"productId", id},
                       {"value", units},
                       {"unit", "units"},
                       {"salesCop", sold.total_cop},
                       {"text", quantity_text(units) + " unidades, " + format_cop(sold.total_cop)}});
    // Registers the product name as the shop's own wording, which travels beside the answer text.
    a.tenant_terms.insert(sold.name);
    a.text += "\n" + std::to_string(i + 1) + ". " + sold.name + ": " + quantity_text(units) + " unidades (" +
              format_cop(sold.total_cop) + ")";
  }
  a.limitations.push_back("Las unidades son las vendidas, sin descontar devoluciones.");
  if (req.caller.role != "owner") a.limitations.push_back("Cuento solo las ventas que tus permisos te dejan ver.");
  return a;
}

}  // namespace qpos::service::assistant
