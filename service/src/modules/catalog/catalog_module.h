#pragma once
#include "modules/module.h"

namespace qpos::service {

// The catalogue: price lists, product groups and product creation.
ServiceModule catalog_module();

}  // namespace qpos::service
