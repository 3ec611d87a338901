#pragma once
// What the activation offers through the hosted data interface: the table of
// uploaded resolution documents, readable by the tenant's owner only, and the
// procedures that record an upload and keep the fields the page read out of
// the document.
#include <map>
#include <string>
#include <vector>

#include "modules/module.h"

namespace qpos::service::dian {

std::vector<HostedTable> dian_hosted_tables();
std::map<std::string, HostedRpc> dian_hosted_rpcs();

}  // namespace qpos::service::dian
