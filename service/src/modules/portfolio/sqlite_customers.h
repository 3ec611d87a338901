#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service {
namespace sqlite {
class Db;
}
namespace portfolio {

Result<nlohmann::json> customer_json(sqlite::Db& db, const std::string& tenant_id, const std::string& customer_id);
Result<nlohmann::json> create_customer_in(sqlite::Db& db, const std::string& tenant_id, const nlohmann::json& fields);
Result<nlohmann::json> update_customer_in(sqlite::Db& db, const std::string& tenant_id,
                                          const std::string& customer_id, const nlohmann::json& fields);
Result<nlohmann::json> search_customers_in(sqlite::Db& db, const std::string& tenant_id, const std::string& text);

}  // namespace portfolio
}  // namespace qpos::service
