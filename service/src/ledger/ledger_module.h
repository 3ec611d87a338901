#pragma once
#include "modules/module.h"

namespace qpos::service {

// The shared books: their tables only, no routes.
ServiceModule ledger_module();

}  // namespace qpos::service
