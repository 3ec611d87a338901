#pragma once
#include "modules/module.h"

namespace qpos::service {

// Customers, their portfolio of receivables, its collection and customer advances.
ServiceModule portfolio_module();

}  // namespace qpos::service
