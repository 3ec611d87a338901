#pragma once
// Writing a new business: everything the wizard configures, in one
// transaction on the pool's writer, so a refusal or a failed write at any
// point leaves nothing behind.
#include <string>
#include <vector>

#include "common/result.h"
#include "modules/setup/setup_request.h"
#include "store/db.h"
#include "store/records.h"

namespace qpos::service::setup {

extern const char* const kSchema;

struct CreatedTenant {
  std::string tenant_id;
  std::string tenant_name;
  std::string slug;
  User first_user;
  std::size_t user_count = 0;
};

class SetupDb {
 public:
  explicit SetupDb(sql::Pool& pool) : pool_(pool) {}
  // `users` are the request's users with their password hashes, in order.
  // 409 when an e-mail or a user name already has an account.
  Result<CreatedTenant> create(const SetupRequest& request, const std::vector<User>& users, const std::string& at);

 private:
  sql::Pool& pool_;
};

}  // namespace qpos::service::setup
