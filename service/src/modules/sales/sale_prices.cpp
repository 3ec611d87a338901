#include "modules/sales/sale_prices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "store/db.h"
#include "common/json_fields.h"

namespace qpos::service::sales {
namespace {
using nlohmann::json;

std::optional<std::int64_t> minimum_milli(const json& rule) {
  auto it = rule.find("minimumQuantity");
  if (it == rule.end() || !it->is_number()) return std::nullopt;
  const double q = it->get<double>();
  if (!std::isfinite(q) || q < 0) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(q * 1000));
}

std::string percent_text(std::int64_t hundredths) {
  char buf[32];
  if (hundredths % 100 == 0) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(hundredths / 100));
  else std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(hundredths) / 100);
  std::string out = buf;
  for (auto& c : out)
    if (c == '.') c = ',';
  return out;
}

bool among(const std::vector<std::string>& lists, const std::string& id) {
  return std::find(lists.begin(), lists.end(), id) != lists.end();
}

// Every unit price the lists give for the product at this quantity; a list
// without a price for it falls back to the product's sale price.
std::vector<std::int64_t> list_prices(sql::Db& db, const std::string& tenant_id, const json& rules,
                                      const std::string& product_id, std::int64_t quantity_milli) {
  const auto lists = sql::cached<std::vector<std::string>>(db, "price_lists:" + tenant_id, {"price_lists"}, [&] {
    std::vector<std::string> ids;
    sql::Stmt s(db, "SELECT id FROM price_lists WHERE tenant_id = ?1 AND active = 1");
    s.bind(1, tenant_id);
    while (s.step()) ids.push_back(s.text(0));
    return ids;
  });
  std::int64_t sale_price = 0;
  {
    sql::Stmt s(db, "SELECT sale_price_cop FROM products WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, tenant_id).bind(2, product_id);
    if (s.step()) sale_price = s.integer(0);
  }
  std::vector<std::string> priced;
  std::vector<std::int64_t> priced_cop;
  {
    sql::Stmt s(db, "SELECT price_list_id, price_cop FROM product_prices WHERE product_id = ?1");
    s.bind(1, product_id);
    while (s.step()) {
      priced.push_back(s.text(0));
      priced_cop.push_back(s.integer(1));
    }
  }
  std::vector<std::int64_t> prices;
  for (const auto& list : lists) {
    const auto effective = effective_price_list(rules, product_id, {lists, priced}, list, quantity_milli);
    const auto at = std::find(priced.begin(), priced.end(), effective);
    prices.push_back(at != priced.end() ? priced_cop[static_cast<std::size_t>(at - priced.begin())] : sale_price);
  }
  if (lists.empty()) prices.push_back(sale_price);
  return prices;
}

}  // namespace

std::string effective_price_list(const json& price_rules, const std::string& product_id, const RuleLists& lists,
                                 const std::string& source_list_id, std::int64_t quantity_milli) {
  std::string target = source_list_id;
  std::int64_t best = -1;
  if (!price_rules.is_array()) return target;
  // A rule joins two lists the product is sold from: a list the tenant no
  // longer has, or one without this product's price, leaves the rule out and
  // the chosen list (and its price) stands.
  const auto usable = [&](const std::string& id) { return among(lists.tenant, id) && among(lists.product, id); };
  if (!usable(source_list_id)) return target;
  for (const auto& rule : price_rules) {
    if (!rule.is_object() || rule.value("active", false) != true) continue;
    if (text_field(rule, "productId") != product_id || text_field(rule, "sourcePriceListId") != source_list_id) continue;
    auto minimum = minimum_milli(rule);
    const std::string to = text_field(rule, "targetPriceListId");
    if (!minimum || *minimum > quantity_milli || *minimum <= best || !usable(to)) continue;
    best = *minimum;
    target = to;
  }
  return target;
}

Status check_sale_prices(sql::Db& db, const std::string& tenant_id, const PricePolicy& policy,
                         const json& price_rules, const SaleRequest& request) {
  if (policy.may_change_prices) return done();
  const std::string too_much = "Tu usuario puede dar descuentos de hasta " +
                               percent_text(policy.max_discount_hundredths) +
                               " %. Pide a Dirección que autorice un descuento mayor.";
  if (request.invoice_discount_hundredths > policy.max_discount_hundredths) return failure(403, too_much);
  for (const auto& line : request.lines) {
    if (line.discount_hundredths > policy.max_discount_hundredths) return failure(403, too_much);
    bool listed = false;
    for (auto p : list_prices(db, tenant_id, price_rules, line.product_id, line.quantity_milli))
      listed = listed || p == line.unit_price_cop;
    if (!listed)
      return failure(403,
                     "El valor unitario de uno de los productos no coincide con sus listas de precios. Tu usuario "
                     "no puede cambiar precios; vuelve a agregar el producto o pide autorización a Dirección.");
  }
  return done();
}

}  // namespace qpos::service::sales
