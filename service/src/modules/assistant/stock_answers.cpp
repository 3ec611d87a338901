// Stock to reorder, out of stock and about to expire, from the inventory
// bootstrap and the movements route as the caller may read them.
#include "modules/assistant/answer_parts.h"

#include <algorithm>
#include <unordered_map>

#include "common/dates.h"
#include "http/area_api.h"
#include "store/store.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

constexpr int kExpiryDays = 30;                // "por vencer": within this many days
constexpr const char* kMovementsRead = "200";  // recent entries checked for lots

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

}  // namespace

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

}  // namespace qpos::service::assistant
