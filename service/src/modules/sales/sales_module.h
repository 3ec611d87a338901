#pragma once
#include "modules/module.h"

namespace qpos::service {

// Sales at the counter: POST/GET /v1/sales, GET /v1/sales/:id, the customer's
// credit notes, and the offline kind "sale.create".
ServiceModule sales_module();

}  // namespace qpos::service
