#include "modules/assistant/assistant_answers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "common/clock.h"
#include "common/dates.h"
#include "common/json_fields.h"
#include "common/money.h"
#include "common/text.h"
#include "http/area_api.h"
#include "modules/assistant/assistant_help.h"
#include "modules/assistant/assistant_question.h"
#include "modules/sales_report/report_figures.h"
#include "modules/sales_report/sales_report_store.h"
#include "store/store.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

constexpr std::size_t kListed = 5;        // names an answer lists
constexpr int kExpiryDays = 30;           // "por vencer": within this many days
constexpr int kSupplierDueSoonDays = 7;   // payables that fall due soon
constexpr const char* kMovementsRead = "200";  // recent entries checked for lots

struct Answer {
  std::string text;
  std::string mode = "tenant_business";
  std::string outcome = "answered";
  std::string topic;
  json facts = json::array();
  std::vector<std::string> limitations, recommendations;
  std::optional<Period> period;
  // Texts of the tenant's books written into `text` (customer, product,
  // supplier, branch and people's names, lots), answered apart so that the
  // widget's vendor-name guard can leave them out of what it checks.
  std::set<std::string> tenant_terms;
};

// ---- facts

json money_fact(const std::string& key, const std::string& label, std::int64_t cop) {
  return {{"key", key}, {"label", label}, {"value", cop}, {"unit", "COP"}, {"text", format_cop(cop)}};
}
json count_fact(const std::string& key, const std::string& label, std::int64_t n) {
  return {{"key", key}, {"label", label}, {"value", n}, {"unit", "count"}, {"text", std::to_string(n)}};
}
json text_fact(const std::string& key, const std::string& label, const std::string& value) {
  return {{"key", key}, {"label", label}, {"value", value}, {"unit", "text"}, {"text", value}};
}

// Quantities as the screens write them: "3", "2,5", "0,125".
std::string quantity_text(double q) {
  const auto milli = static_cast<std::int64_t>(std::llround(q * 1000));
  std::string out = std::to_string(std::llabs(milli) / 1000);
  if (std::int64_t frac = std::llabs(milli) % 1000; frac != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(frac));
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "," + f;
  }
  return milli < 0 ? "-" + out : out;
}
json quantity_fact(const std::string& key, const std::string& label, double q) {
  return {{"key", key}, {"label", label}, {"value", q}, {"unit", "units"}, {"text", quantity_text(q)}};
}

std::string plural(std::int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string today_of(const PosRequest& req) { return bogota_date(rfc3339_from_seconds(req.ctx.now())); }

// ---- reading through the areas' own routes

// The answer of an area's GET route for this caller, as the screen that
// shows it would get it: the same checks, scope and hidden fields.
Result<json> read_route(const PosRequest& req, const std::string& path,
                        std::vector<std::pair<std::string, std::string>> query = {}) {
  for (const auto& area : service_modules()) {
    for (const auto& route : area.routes) {
      if (route.method != "GET" || route.pattern != path) continue;
      HttpRequest inner;
      inner.method = "GET";
      inner.path = path;
      inner.query = std::move(query);
      inner.headers = req.http.headers;
      inner.remote_address = req.http.remote_address;
      const PathParams none;
      const HttpResponse answer = route.handler(PosRequest{req.ctx, inner, req.caller, none});
      json body = json::parse(answer.body, nullptr, false);
      if (answer.status != 200) {
        std::string message = "No pude leer esa información.";
        if (body.is_object() && body.contains("error") && body["error"].is_object())
          message = body["error"].value("message", message);
        return failure(answer.status, message);
      }
      if (body.is_discarded()) return failure(500, "No pude leer esa información.");
      return body;
    }
  }
  return failure(500, "No pude leer esa información.");
}

bool refused(const Failure& f) { return f.status == 401 || f.status == 403; }

Answer not_permitted(const std::string& topic, const std::string& message) {
  Answer a;
  a.topic = topic;
  a.outcome = "not_permitted";
  a.text = "Tu usuario no tiene acceso a esa información. " + message;
  a.limitations.push_back("Respondo solo con lo que tus permisos te dejan ver.");
  return a;
}

// ---- sales

ReportReader reader_of(const PosRequest& req) {
  return {req.caller.tenant_id, req.caller.user.user_id, req.caller.role == "owner"};
}

Result<sales_report::ReportRecords> sales_of(const PosRequest& req, const Period& period, std::optional<Answer>& refusal,
                                             const std::string& topic) {
  auto& store = req.ctx.store.areas().get<SalesReportStore>();
  const auto reader = reader_of(req);
  auto allowed = store.may_read(reader);
  if (!allowed) return allowed.error();
  if (!*allowed) {
    refusal = not_permitted(topic, "Pide a Dirección que te habilite el reporte de ventas.");
    return sales_report::ReportRecords{};
  }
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
  if (tickets == 0 && returned == 0) {
    a.text = capitalised(period.label) + " no hay ventas registradas.";
  } else {
    a.text = capitalised(period.label) + " vendiste " + format_cop(net) + " netos en " +
             plural(tickets, "venta", "ventas") + " (ticket promedio " + format_cop(s["averageTicketCop"]) + ").";
    if (returned > 0) a.text += " Las devoluciones suman " + format_cop(returned) + ".";
  }
  if (owner) {
    a.facts.push_back(money_fact("cost_cop", "Costo", s["costCop"]));
    a.facts.push_back(money_fact("gross_profit_cop", "Utilidad bruta", s["grossProfitCop"]));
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
  std::unordered_map<std::string, Sold> by_product;
  for (const auto& sale : records->sales) {
    if (sale.cancelled()) continue;
    for (const auto& line : sale.lines) {
      auto& sold = by_product[line.product_id];
      if (sold.name.empty()) sold.name = line.product_name;
      sold.milli += line.quantity_milli;
      sold.total_cop += line.total_cop;
    }
  }
  std::vector<std::pair<std::string, Sold>> ranked(by_product.begin(), by_product.end());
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
  for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i) {
    const auto& [id, sold] = ranked[i];
    const double units = static_cast<double>(sold.milli) / 1000.0;
    a.facts.push_back({{"key", "best_seller"},
                       {"rank", i + 1},
                       {"label", sold.name},
                       {"productId", id},
                       {"value", units},
                       {"unit", "units"},
                       {"salesCop", sold.total_cop},
                       {"text", quantity_text(units) + " unidades, " + format_cop(sold.total_cop)}});
    a.tenant_terms.insert(sold.name);
    a.text += "\n" + std::to_string(i + 1) + ". " + sold.name + ": " + quantity_text(units) + " unidades (" +
              format_cop(sold.total_cop) + ")";
  }
  a.limitations.push_back("Las unidades son las vendidas, sin descontar devoluciones.");
  if (req.caller.role != "owner") a.limitations.push_back("Cuento solo las ventas que tus permisos te dejan ver.");
  return a;
}

// ---- inventory

struct StockRow {
  std::string id, name;
  double stock = 0, threshold = 0;
};

Result<std::vector<StockRow>> stock_rows(const PosRequest& req) {
  auto doc = req.ctx.store.inventory_bootstrap(req.caller.tenant_id, req.caller.role == "owner");
  if (!doc) return doc.error();
  std::vector<StockRow> rows;
  for (const auto& p : (*doc)["products"])
    rows.push_back({p.value("id", ""), p.value("name", ""), p.value("stock", 0.0), p.value("lowStockThreshold", 0.0)});
  return rows;
}

struct ExpiringLot {
  std::string product_id, product_name, lot, expires_on, location;
  double quantity = 0;
};

// Lots of the recent entries that expire from today to 30 days on, of
// products that still have stock; soonest first.
Result<std::vector<ExpiringLot>> expiring_lots(const PosRequest& req, const std::vector<StockRow>& stock) {
  auto doc = read_route(req, "/v1/inventory/movements", {{"kind", "entry"}, {"limit", kMovementsRead}});
  if (!doc) return doc.error();
  std::unordered_map<std::string, double> in_stock;
  for (const auto& row : stock) in_stock[row.id] = row.stock;
  const std::string today = today_of(req), last = add_days(today, kExpiryDays);
  std::vector<ExpiringLot> lots;
  for (const auto& m : (*doc)["movements"]) {
    for (const auto& l : m["lines"]) {
      if (!l["expiresOn"].is_string()) continue;
      const std::string expires = l["expiresOn"];
      const std::string product = l.value("productId", "");
      if (expires < today || expires > last || in_stock[product] <= 0) continue;
      lots.push_back({product, l.value("productName", ""), l["lot"].is_string() ? l["lot"].get<std::string>() : "",
                      expires, m.value("locationName", ""), l.value("quantity", 0.0)});
    }
  }
  std::sort(lots.begin(), lots.end(), [](const ExpiringLot& a, const ExpiringLot& b) {
    return a.expires_on != b.expires_on ? a.expires_on < b.expires_on : a.product_name < b.product_name;
  });
  return lots;
}

void add_low_stock(Answer& a, const std::vector<StockRow>& rows) {
  std::vector<const StockRow*> empty, low;
  for (const auto& r : rows) {
    if (r.stock <= 0) empty.push_back(&r);
    else if (r.stock <= r.threshold) low.push_back(&r);
  }
  a.facts.push_back(count_fact("products", "Productos activos", static_cast<std::int64_t>(rows.size())));
  a.facts.push_back(count_fact("low_stock_count", "Para pedir", static_cast<std::int64_t>(low.size())));
  a.facts.push_back(count_fact("out_of_stock_count", "Agotados", static_cast<std::int64_t>(empty.size())));
  auto list = [&](const std::vector<const StockRow*>& items, const std::string& key, const std::string& state) {
    std::string names;
    for (std::size_t i = 0; i < items.size() && i < kListed; ++i) {
      const auto& r = *items[i];
      a.facts.push_back({{"key", key}, {"label", r.name}, {"productId", r.id}, {"value", r.stock}, {"unit", "units"},
                         {"lowStockThreshold", r.threshold}, {"text", state + ", quedan " + quantity_text(r.stock)}});
      names += (names.empty() ? "" : ", ") + r.name + " (" + quantity_text(r.stock) + ")";
      a.tenant_terms.insert(r.name);
    }
    if (items.size() > kListed) names += " y " + plural(static_cast<std::int64_t>(items.size() - kListed), "más", "más");
    return names;
  };
  if (low.empty() && empty.empty()) {
    a.text += "Ningún producto está agotado ni por debajo de su mínimo.";
    return;
  }
  if (!low.empty()) a.text += "Para pedir (" + std::to_string(low.size()) + "): " + list(low, "low_stock", "Para pedir") + ". ";
  if (!empty.empty()) a.text += "Agotados (" + std::to_string(empty.size()) + "): " + list(empty, "out_of_stock", "Agotado") + ".";
  while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
}

void add_expiring(Answer& a, const std::vector<ExpiringLot>& lots) {
  a.facts.push_back(count_fact("expiring_lot_count", "Lotes por vencer (30 días)", static_cast<std::int64_t>(lots.size())));
  if (lots.empty()) {
    a.text += "No veo lotes que venzan en los próximos 30 días.";
    return;
  }
  a.text += plural(static_cast<std::int64_t>(lots.size()), "lote vence", "lotes vencen") + " en los próximos 30 días:";
  for (std::size_t i = 0; i < lots.size() && i < kListed; ++i) {
    const auto& l = lots[i];
    const std::string lot = l.lot.empty() ? "" : " lote " + l.lot + ",";
    a.facts.push_back({{"key", "expiring_lot"}, {"label", l.product_name}, {"productId", l.product_id},
                       {"lot", l.lot.empty() ? json(nullptr) : json(l.lot)}, {"expiresOn", l.expires_on},
                       {"location", l.location}, {"value", l.quantity}, {"unit", "units"},
                       {"text", "vence el " + day_text(l.expires_on)}});
    a.tenant_terms.insert(l.product_name);
    if (!l.lot.empty()) a.tenant_terms.insert(l.lot);
    a.text += "\n" + std::to_string(i + 1) + ". " + l.product_name + " (" + lot.substr(lot.empty() ? 0 : 1) +
              (lot.empty() ? "" : " ") + "vence el " + day_text(l.expires_on) + ")";
  }
}

Result<Answer> inventory_answer(const PosRequest& req, Topic topic) {
  auto rows = stock_rows(req);
  if (!rows) return rows.error();
  Answer a;
  a.topic = topic == Topic::LowStock ? "low_stock" : topic == Topic::Expiring ? "expiring_stock" : "inventory";
  if (topic != Topic::Expiring) add_low_stock(a, *rows);
  if (topic != Topic::LowStock) {
    auto lots = expiring_lots(req, *rows);
    if (!lots && !refused(lots.error())) return lots.error();
    if (topic == Topic::Inventory && !a.text.empty()) a.text += "\n";
    if (lots) {
      add_expiring(a, *lots);
      a.limitations.push_back("Reviso los lotes de las últimas " + std::string(kMovementsRead) +
                              " entradas, de productos que aún tienen existencias.");
    } else if (topic == Topic::Expiring) {
      return not_permitted(a.topic, lots.error().message);
    } else {
      a.limitations.push_back("No reviso vencimientos: " + lots.error().message);
    }
  }
  if (topic != Topic::Expiring)
    a.limitations.push_back("«Para pedir» es una existencia mayor que 0 y hasta el mínimo del producto.");
  return a;
}

// ---- receivables

Result<Answer> receivables_answer(const PosRequest& req, bool who) {
  auto doc = read_route(req, "/v1/portfolio");
  if (!doc && refused(doc.error())) return not_permitted("receivables", doc.error().message);
  if (!doc) return doc.error();
  const json& summary = (*doc)["summary"];
  struct Owing {
    std::string name;
    std::int64_t balance = 0, overdue = 0;
  };
  std::map<std::string, Owing> by_customer;
  for (const auto& r : (*doc)["receivables"]) {
    const std::int64_t balance = r.value("balanceCop", std::int64_t{0});
    if (balance <= 0) continue;
    auto& o = by_customer[r.value("customerId", "")];
    o.name = r.value("customerName", "");
    o.balance += balance;
    if (r.value("status", "") == "overdue") o.overdue += balance;
  }
  std::vector<Owing> ranked;
  for (auto& [id, o] : by_customer) ranked.push_back(o);
  // Who owes most first; equal balances by name, so the order is stable.
  std::sort(ranked.begin(), ranked.end(), [](const Owing& a, const Owing& b) {
    if (a.balance != b.balance) return a.balance > b.balance;
    return a.name < b.name;
  });
  Answer a;
  a.topic = "receivables";
  const std::int64_t total = summary.value("totalBalanceCop", std::int64_t{0});
  const std::int64_t overdue = summary.value("overdueCop", std::int64_t{0});
  const std::int64_t customers = summary.value("customerCount", std::int64_t{0});
  const std::int64_t overdue_customers = summary.value("overdueCustomerCount", std::int64_t{0});
  a.facts.push_back(money_fact("total_balance_cop", "Cartera pendiente", total));
  a.facts.push_back(count_fact("customer_count", "Clientes con saldo", customers));
  a.facts.push_back(money_fact("overdue_cop", "Cartera vencida", overdue));
  a.facts.push_back(count_fact("overdue_customer_count", "Clientes con saldo vencido", overdue_customers));
  a.facts.push_back(money_fact("due_soon_cop", "Vence en los próximos 7 días", summary.value("dueSoonCop", std::int64_t{0})));
  if (ranked.empty()) {
    a.text = "No tienes cartera pendiente: ningún cliente te debe.";
    return a;
  }
  std::string top;
  for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i) {
    const auto& o = ranked[i];
    a.facts.push_back({{"key", "debtor"}, {"rank", i + 1}, {"label", o.name}, {"value", o.balance}, {"unit", "COP"},
                       {"overdueCop", o.overdue}, {"text", format_cop(o.balance) + " (" + format_cop(o.overdue) + " vencidos)"}});
    a.tenant_terms.insert(o.name);
    top += "\n" + std::to_string(i + 1) + ". " + o.name + ": " + format_cop(o.balance) +
           (o.overdue > 0 ? " (" + format_cop(o.overdue) + " vencidos)" : "");
  }
  const std::string totals = "Tu cartera pendiente es " + format_cop(total) + " de " +
                             plural(customers, "cliente", "clientes") + "; la vencida suma " + format_cop(overdue) +
                             (overdue_customers > 0 ? " de " + plural(overdue_customers, "cliente", "clientes") : "") + ".";
  if (who) {
    a.text = "Quien más te debe es " + ranked[0].name + ", con " + format_cop(ranked[0].balance) +
             (ranked[0].overdue > 0 ? " (" + format_cop(ranked[0].overdue) + " vencidos)" : "") + ". " + totals +
             "\nClientes con más saldo:" + top;
  } else {
    a.text = totals + "\nClientes con más saldo:" + top;
  }
  if (overdue > 0) a.recommendations.push_back("Empieza a cobrar por los saldos vencidos más altos.");
  return a;
}

// ---- cash register

Result<Answer> cash_answer(const PosRequest& req) {
  auto commercial = req.ctx.store.commercial_bootstrap(req.caller.tenant_id);
  if (!commercial) return commercial.error();
  Answer a;
  a.topic = "cash";
  std::string last_refusal;
  for (const auto& branch : (*commercial)["branches"]) {
    const std::string id = branch.value("id", ""), name = branch.value("name", "");
    auto status = read_route(req, "/v1/cash-register/status", {{"branchId", id}});
    if (!status) {
      if (!refused(status.error())) return status.error();
      last_refusal = status.error().message;
      continue;
    }
    const std::string state = status->value("state", "");
    json fact = {{"key", "cash_register"}, {"label", name}, {"branchId", id}, {"value", state}, {"unit", "state"}};
    std::string line;
    if (state == "open") {
      const json& s = (*status)["session"];
      const std::int64_t expected = s.value("expectedCashCop", std::int64_t{0});
      fact["expectedCashCop"] = expected;
      fact["openedAt"] = s.value("openedAt", "");
      fact["responsibleName"] = s.value("responsibleName", "");
      fact["shiftNumber"] = s.value("shiftNumber", std::int64_t{0});
      fact["text"] = "Abierta, efectivo esperado " + format_cop(expected);
      line = name + ": abierta (turno " + std::to_string(s.value("shiftNumber", 0)) +
             (s.value("responsibleName", "").empty() ? "" : ", " + s.value("responsibleName", "")) +
             "), efectivo esperado en caja " + format_cop(expected) + ".";
    } else if (state == "closed") {
      const json& s = (*status)["session"];
      fact["closedAt"] = s.value("closedAt", json(nullptr));
      fact["countedCashCop"] = s.value("countedCashCop", std::int64_t{0});
      fact["closingDifferenceCop"] = s.value("closingDifferenceCop", std::int64_t{0});
      fact["text"] = "Cerrada";
      const std::int64_t difference = s.value("closingDifferenceCop", std::int64_t{0});
      line = name + ": cerrada; el último turno se contó en " + format_cop(s.value("countedCashCop", std::int64_t{0})) +
             (difference == 0 ? " sin diferencia." : " con una diferencia de " + format_cop(difference) + ".");
    } else {
      fact["text"] = "Sin abrir";
      line = name + ": todavía no se ha abierto ningún turno.";
    }
    a.facts.push_back(std::move(fact));
    a.tenant_terms.insert(name);
    if (state == "open" && !(*status)["session"].value("responsibleName", "").empty())
      a.tenant_terms.insert((*status)["session"].value("responsibleName", ""));
    a.text += (a.text.empty() ? "" : "\n") + line;
  }
  if (a.facts.empty()) return not_permitted("cash", last_refusal.empty() ? "No hay cajas en este negocio." : last_refusal);
  if (!last_refusal.empty()) a.limitations.push_back("Solo muestro las cajas de las sucursales en las que trabajas.");
  return a;
}

// ---- supplier payables

Result<Answer> supplier_answer(const PosRequest& req) {
  auto doc = read_route(req, "/v1/supplier-payables");
  if (!doc && refused(doc.error())) return not_permitted("supplier_debts", doc.error().message);
  if (!doc) return doc.error();
  const json& summary = (*doc)["summary"];
  const std::string today = today_of(req), soon = add_days(today, kSupplierDueSoonDays);
  std::int64_t due_soon = 0;
  std::vector<const json*> open;
  for (const auto& p : (*doc)["payables"]) {
    if (p.value("balanceCop", std::int64_t{0}) <= 0) continue;
    open.push_back(&p);
    if (p.value("status", "") != "overdue" && p.value("dueAt", "") <= soon) due_soon += p.value("balanceCop", std::int64_t{0});
  }
  std::sort(open.begin(), open.end(), [](const json* a, const json* b) {
    return a->value("dueAt", "") != b->value("dueAt", "") ? a->value("dueAt", "") < b->value("dueAt", "")
                                                           : a->value("balanceCop", 0) > b->value("balanceCop", 0);
  });
  Answer a;
  a.topic = "supplier_debts";
  const std::int64_t total = summary.value("totalBalanceCop", std::int64_t{0});
  const std::int64_t overdue = summary.value("overdueCop", std::int64_t{0});
  a.facts.push_back(money_fact("total_balance_cop", "Deuda con proveedores", total));
  a.facts.push_back(count_fact("supplier_count", "Proveedores con saldo", summary.value("supplierCount", std::int64_t{0})));
  a.facts.push_back(count_fact("open_invoice_count", "Facturas por pagar", summary.value("openInvoiceCount", std::int64_t{0})));
  a.facts.push_back(money_fact("overdue_cop", "Vencido", overdue));
  a.facts.push_back(count_fact("overdue_invoice_count", "Facturas vencidas", summary.value("overdueInvoiceCount", std::int64_t{0})));
  a.facts.push_back(money_fact("due_soon_cop", "Vence en los próximos 7 días", due_soon));
  if (open.empty()) {
    a.text = "No tienes cuentas por pagar a proveedores.";
    return a;
  }
  a.text = "Debes " + format_cop(total) + " a " +
           plural(summary.value("supplierCount", std::int64_t{0}), "proveedor", "proveedores") + ". Vencido: " +
           format_cop(overdue) + "; vence en los próximos 7 días: " + format_cop(due_soon) + ".\nPróximos pagos:";
  for (std::size_t i = 0; i < open.size() && i < kListed; ++i) {
    const json& p = *open[i];
    const std::string due = p.value("dueAt", "");
    const bool late = p.value("status", "") == "overdue";
    a.facts.push_back({{"key", "payable"}, {"label", p.value("supplierName", "")},
                       {"invoice", p.value("supplierInvoiceNumber", "")}, {"dueAt", due},
                       {"value", p.value("balanceCop", std::int64_t{0})}, {"unit", "COP"},
                       {"daysOverdue", p.value("daysOverdue", std::int64_t{0})},
                       {"text", format_cop(p.value("balanceCop", std::int64_t{0})) + (late ? ", vencida" : "")}});
    a.tenant_terms.insert(p.value("supplierName", ""));
    a.text += "\n" + std::to_string(i + 1) + ". " + p.value("supplierName", "") + ": " +
              format_cop(p.value("balanceCop", std::int64_t{0})) + (late ? ", venció el " : ", vence el ") + day_text(due);
  }
  if (overdue > 0) a.recommendations.push_back("Revisa primero las facturas vencidas en «Cuentas por pagar».");
  return a;
}

// ---- product help and the rest

Answer help_answer(const HelpTopic& topic) {
  Answer a;
  a.mode = "product_knowledge";
  a.topic = "product_help";
  a.text = topic.text;
  a.facts.push_back(text_fact("help_topic", "Tema de ayuda", topic.title));
  return a;
}

const char* const kWhatICanAnswer =
    "No sé responder eso todavía. Puedo contarte, según tus permisos: las ventas de un día o de un periodo, los "
    "productos más vendidos, el inventario para pedir, agotado o por vencer, la cartera vencida y quién te debe más, "
    "el estado de la caja y lo que debes a tus proveedores. También te explico cómo usar Quarvel POS: vender, abrir y "
    "cerrar caja, registrar abonos, entradas, compras y más.";

Answer unknown_answer() {
  Answer a;
  // Shown by the widget as a verified answer, never handed on to the voice agent.
  a.mode = "product_knowledge";
  a.outcome = "unknown";
  a.topic = "unknown";
  a.text = kWhatICanAnswer;
  a.recommendations = {"¿Cuánto vendí hoy?", "¿Quién me debe más?", "¿Qué productos se están agotando?"};
  return a;
}

bool names_month_pace(const std::string& folded) {
  const std::string text = " " + folded + " ";
  for (const char* w : {" como van ", " como vamos ", " como va ", " como voy "})
    if (text.find(w) != std::string::npos) return true;
  return false;
}

Result<Answer> business_answer(const PosRequest& req, Topic topic, const std::string& folded,
                               const std::optional<Period>& named, bool who) {
  const std::string today = today_of(req);
  switch (topic) {
    case Topic::Sales:
      return sales_answer(req, named ? *named : names_month_pace(folded) ? month_to_date(today) : today_period(today));
    case Topic::BestSellers:
      return best_sellers_answer(req, named ? *named : month_to_date(today));
    case Topic::Inventory:
    case Topic::LowStock:
    case Topic::Expiring:
      return inventory_answer(req, topic);
    case Topic::Receivables:
      return receivables_answer(req, who);
    case Topic::Cash:
      return cash_answer(req);
    case Topic::SupplierDebts:
      return supplier_answer(req);
    case Topic::None:
      break;
  }
  return unknown_answer();
}

json answer_json(const PosRequest& req, const Answer& a, const QuestionInput& in) {
  const bool knowledge = a.mode == "product_knowledge";
  json out = {{"answer", a.text},
              {"mode", a.mode},
              {"outcome", a.outcome},
              {"topic", a.topic},
              {"facts", a.facts},
              {"tenant_terms", a.tenant_terms},
              {"as_of", rfc3339_from_seconds(req.ctx.now())},
              {"limitations", a.limitations},
              {"recommendations", a.recommendations},
              {"analysis_depth", "factual"},
              {"response_strategy", "direct"},
              {"knowledge_release", knowledge ? json(help_release()) : json(nullptr)},
              {"pos_version", in.app_version ? json(*in.app_version) : json(nullptr)},
              {"version_status", knowledge ? json("current") : json(nullptr)},
              // Answers are put together from the books and the help text, without a language model.
              {"ai", {{"status", "not_used"}}},
              {"preview", false}};
  out["period"] = a.period ? json{{"from", a.period->from}, {"to", a.period->to}, {"label", a.period->label}} : json(nullptr);
  return out;
}

}  // namespace

Result<QuestionInput> parse_question(const json& body) {
  auto q = body.find("question");
  if (q == body.end() || !q->is_string()) return failure(400, "Escribe una pregunta para el asistente.");
  QuestionInput in;
  in.question = trim(q->get<std::string>());
  if (in.question.empty()) return failure(400, "Escribe una pregunta para el asistente.");
  if (auto v = body.find("app_version"); v != body.end() && v->is_string()) in.app_version = v->get<std::string>().substr(0, 64);
  if (auto c = body.find("context"); c != body.end() && c->is_object()) {
    if (auto p = c->find("previous_user_question"); p != c->end() && p->is_string()) {
      std::string previous = trim(p->get<std::string>());
      if (!previous.empty() && utf8_length(previous) <= kMaxQuestionChars) in.previous_question = std::move(previous);
    }
  }
  return in;
}

Result<json> answer_question(const PosRequest& req, const QuestionInput& in) {
  if (utf8_length(in.question) > kMaxQuestionChars) {
    Answer a = unknown_answer();
    a.outcome = "question_too_long";
    a.topic = "too_long";
    a.recommendations.clear();
    a.text = "Tu pregunta es muy larga: escríbela en menos de 1.000 caracteres, con lo esencial de lo que necesitas saber.";
    return answer_json(req, a, in);
  }
  const std::string folded = fold_question(in.question);
  const std::string today = today_of(req);
  const Topic topic = topic_of(folded);
  const HelpTopic* help = best_help_topic(folded);
  std::optional<Answer> answer;
  if (help && (asks_how_to(folded) || topic == Topic::None)) {
    answer = help_answer(*help);
  } else if (topic != Topic::None) {
    auto a = business_answer(req, topic, folded, period_of(folded, today), asks_who(folded));
    if (!a) return a.error();
    answer = std::move(*a);
  } else if (in.previous_question) {
    // A follow-up ("¿y ayer?", "¿cuál de ellos?") keeps the earlier topic with
    // what this question changes.
    const std::string before = fold_question(*in.previous_question);
    const Topic earlier = topic_of(before);
    if (earlier != Topic::None) {
      auto named = period_of(folded, today);
      if (!named) named = period_of(before, today);
      auto a = business_answer(req, earlier, folded + " " + before, named, asks_who(folded) || asks_who(before));
      if (!a) return a.error();
      answer = std::move(*a);
    }
  }
  if (!answer) answer = unknown_answer();
  return answer_json(req, *answer, in);
}

}  // namespace qpos::service::assistant
