// The list of business areas. A new area adds its folder under modules/ (with
// its area.cmake) and one line here, with the include of its module header.
#include "modules/module.h"

#include "ledger/ledger_module.h"
#include "modules/stock_movements/stock_movements_module.h"
#include "modules/cash/cash_module.h"
#include "modules/sales/sales_module.h"
#include "modules/inventory/inventory_module.h"
#include "modules/team/team_module.h"
#include "modules/purchasing/purchasing_module.h"
#include "modules/catalog/catalog_module.h"
#include "modules/portfolio/portfolio_module.h"
#include "modules/returns/returns_module.h"
#include "modules/remittances/remittances_module.h"
#include "modules/devices/devices_module.h"
#include "modules/sales_report/sales_report_module.h"
#include "modules/deliveries/deliveries_module.h"
#include "modules/dian/dian_module.h"
#include "modules/supplier_accounts/supplier_accounts_module.h"
#include "modules/commercial/commercial_module.h"
#include "modules/assistant/assistant_module.h"
#include "modules/setup/setup_module.h"

namespace qpos::service {

const std::vector<ServiceModule>& service_modules() {
  static const std::vector<ServiceModule> modules = [] {
    std::vector<ServiceModule> m;
    m.push_back(ledger_module());
    m.push_back(stock_movements_module());
    m.push_back(cash_module());
    m.push_back(sales_module());
    m.push_back(inventory_module());
    m.push_back(team_module());
    m.push_back(purchasing_module());
    m.push_back(catalog_module());
    m.push_back(portfolio_module());
    m.push_back(returns_module());
    m.push_back(remittances_module());
    m.push_back(devices_module());
    m.push_back(sales_report_module());
    m.push_back(deliveries_module());
    m.push_back(dian_module());
    m.push_back(supplier_accounts_module());
    m.push_back(commercial_module());
    m.push_back(assistant_module());
    m.push_back(setup_module());
    return m;
  }();
  return modules;
}

const std::vector<std::string>& offline_operation_kinds() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> k;
    for (const auto& area : service_modules())
      for (const auto& [kind, effect] : area.offline_effects) k.push_back(kind);
    return k;
  }();
  return kinds;
}

const PublicRoute* find_public_route(const std::string& path) {
  for (const auto& area : service_modules())
    for (const auto& route : area.public_routes)
      if (route.path == path) return &route;
  return nullptr;
}

const HostedTable* find_hosted_table(const std::string& name) {
  for (const auto& area : service_modules())
    for (const auto& table : area.hosted_tables)
      if (table.name == name) return &table;
  return nullptr;
}

bool match_route_pattern(const std::string& pattern, const std::string& path, PathParams& params) {
  std::size_t p = 0, q = 0;
  PathParams found;
  while (p < pattern.size() && q < path.size()) {
    if (pattern[p] == ':') {
      std::size_t name_end = pattern.find('/', p);
      if (name_end == std::string::npos) name_end = pattern.size();
      std::size_t value_end = path.find('/', q);
      if (value_end == std::string::npos) value_end = path.size();
      if (value_end == q) return false;  // an empty segment never matches
      found[pattern.substr(p + 1, name_end - p - 1)] = path.substr(q, value_end - q);
      p = name_end;
      q = value_end;
      continue;
    }
    if (pattern[p] != path[q]) return false;
    ++p;
    ++q;
  }
  if (p != pattern.size() || q != path.size()) return false;
  params = std::move(found);
  return true;
}

}  // namespace qpos::service
