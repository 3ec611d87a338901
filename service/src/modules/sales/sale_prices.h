#pragma once
// The prices of a sale are the business's, not the page's: each line's unit
// price must be what one of the tenant's price lists gives for that product
// and quantity (after the invoice price rules), and discounts stay within the
// seller's limit, unless the seller may change prices.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "modules/sales/sale_request.h"
#include "modules/team/team_access.h"

namespace qpos::service {
namespace sql {
class Db;
}
}  // namespace qpos::service

namespace qpos::service::sales {

// `price_rules` is the tenant's invoicePriceRules array.
Status check_sale_prices(sql::Db& db, const std::string& tenant_id, const PricePolicy& policy,
                         const nlohmann::json& price_rules, const SaleRequest& request);

// The lists a rule may join: the tenant's active price lists and the lists in
// which the product has a price; a rule applies only between lists of both.
struct RuleLists {
  const std::vector<std::string>& tenant;
  const std::vector<std::string>& product;
};

// The list that applies to `quantity_milli` of a product chosen from
// `source_list_id`: the applicable active rule with the highest minimum
// quantity not above the quantity, or the source list itself.
std::string effective_price_list(const nlohmann::json& price_rules, const std::string& product_id,
                                 const RuleLists& lists, const std::string& source_list_id,
                                 std::int64_t quantity_milli);

}  // namespace qpos::service::sales
