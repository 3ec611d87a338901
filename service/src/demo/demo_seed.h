#pragma once
// The demo business that --demo writes into an empty database.
#include <string>

#include "store/store.h"

namespace qpos::service {

struct DemoUser {
  const char* username;
  const char* email;
  const char* role;  // role in "Tienda Demo"
};

// The two demo sign-ins: the owner ("dueno") and the operator ("cajero").
extern const DemoUser kDemoUsers[2];

// Seeds the demo tenants and users when the database has no tenant yet; an
// existing database is kept as it is. Answers whether it seeded.
Result<bool> seed_demo(Store& store, const std::string& password);

}  // namespace qpos::service
