#pragma once
// Writing a user and a tenant with its reference data on a connection, inside
// the caller's write transaction: the demo seeding and the tenant setup
// commit them together with whatever else they write, or not at all.
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "store/db.h"
#include "store/records.h"

namespace qpos::service::sql {

// The tenant_branding columns of a new tenant: the default palette, no logo,
// and the tax id the shell shows under the tenant's name.
nlohmann::json default_branding(const std::string& tax_id);

// A new user; 409 when the e-mail or user name is taken (store/user_identity.h).
Status write_user(Db& db, const User& user);
// A new tenant with its memberships, branding, option lists, products,
// customers and settings; 409 "El negocio ya existe." when the id is taken.
Status write_tenant(Db& db, const TenantSetup& setup);

}  // namespace qpos::service::sql
