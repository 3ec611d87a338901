#pragma once
#include "modules/module.h"

namespace qpos::service {

// Stock view: catalogue corrections, product retirement and the entry and exit
// documents with their printed ticket.
ServiceModule inventory_module();

}  // namespace qpos::service
