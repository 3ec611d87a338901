#pragma once
#include "modules/module.h"

namespace qpos::service {

// Suppliers, purchase capture with its withholdings and payments, the
// purchases summary and the remittance declarations of withholdings.
ServiceModule purchasing_module();

}  // namespace qpos::service
