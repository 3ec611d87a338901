#pragma once
#include "modules/module.h"

namespace qpos::service {

// Entries and exits recorded outside sales and purchases (online and from the
// desktop's outbox), and transfers between warehouses.
ServiceModule stock_movements_module();

}  // namespace qpos::service
