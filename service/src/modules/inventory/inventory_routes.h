#pragma once
#include <vector>

#include "modules/module.h"

namespace qpos::service {

std::vector<PosRoute> inventory_routes();

}  // namespace qpos::service
