#pragma once
// What the business answers of the assistant share: the answer being put
// together, its facts, and the reads through the areas' own routes. Private
// to modules/assistant/.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "modules/assistant/assistant_question.h"
#include "modules/module.h"

namespace qpos::service::assistant {

inline constexpr std::size_t kListed = 5;  // names an answer lists

struct Answer {
  std::string text;
  std::string mode = "tenant_business";
  std::string outcome = "answered";
  std::string topic;
  nlohmann::json facts = nlohmann::json::array();
  std::vector<std::string> limitations, recommendations;
  std::optional<Period> period;
  // Texts of the tenant's books written into `text` (customer, product,
  // supplier, branch and people's names, lots), answered apart so that the
  // widget's vendor-name guard can leave them out of what it checks.
  std::set<std::string> tenant_terms;
};

// Facts: {key, label, value, unit, text}, with the text as the screens write it.
nlohmann::json money_fact(const std::string& key, const std::string& label, std::int64_t cop);
nlohmann::json count_fact(const std::string& key, const std::string& label, std::int64_t n);
nlohmann::json text_fact(const std::string& key, const std::string& label, const std::string& value);
nlohmann::json quantity_fact(const std::string& key, const std::string& label, double quantity);
// "3", "2,5", "1.250,125".
std::string quantity_text(double quantity);
// "1 venta", "3 ventas".
std::string plural(std::int64_t n, const std::string& one, const std::string& many);
std::string capitalised(std::string text);
// The Bogotá date of the request's moment.
std::string today_of(const PosRequest& req);

// The answer of an area's GET route for this caller, as the screen that
// shows it would get it: the same checks, scope and hidden fields. A Failure
// carries the route's status and message.
Result<nlohmann::json> read_route(const PosRequest& req, const std::string& path,
                                  std::vector<std::pair<std::string, std::string>> query = {});
// The failure is the caller's access (401, 403).
bool refused(const Failure& f);
// The answer when the caller may not see the topic: the area's own text.
Answer not_permitted(const std::string& topic, const std::string& message);

// The business answers; a Failure only when a read fails for another reason than access.
Result<Answer> sales_answer(const PosRequest& req, const Period& period);
Result<Answer> best_sellers_answer(const PosRequest& req, const Period& period);
Result<Answer> inventory_answer(const PosRequest& req, Topic topic);  // Inventory, LowStock or Expiring
Result<Answer> receivables_answer(const PosRequest& req, bool who);
Result<Answer> cash_answer(const PosRequest& req);
Result<Answer> supplier_answer(const PosRequest& req);

}  // namespace qpos::service::assistant
