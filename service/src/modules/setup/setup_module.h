#pragma once
#include "modules/module.h"

namespace qpos::service {

// Creating a business from the setup wizard: POST /v1/setup/tenants, open to
// callers without a session, writes the tenant, its first users and its
// starting configuration in one transaction and signs the first user in.
ServiceModule setup_module();

}  // namespace qpos::service
