#pragma once
#include "modules/module.h"

namespace qpos::service {

// Team permissions and operator accesses of the settings page: report
// permissions and the operators' sign-in, managed by the tenant's owner.
ServiceModule team_module();

}  // namespace qpos::service
