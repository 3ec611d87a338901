#pragma once
#include <map>
#include <string>
#include <vector>

#include "modules/module.h"

namespace qpos::service::portfolio {

std::map<std::string, HostedRpc> portfolio_procedures();
std::vector<HostedTable> portfolio_hosted_tables();

}  // namespace qpos::service::portfolio
