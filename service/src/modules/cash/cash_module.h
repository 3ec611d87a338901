#pragma once
#include "modules/module.h"

namespace qpos::service {

// The cash register: shifts, their opening and closing, the turn journal and
// the closure history.
ServiceModule cash_module();

}  // namespace qpos::service
