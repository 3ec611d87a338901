#pragma once
// The data interface of the team area: report permissions and the operators of
// a tenant. Every operation is confined to the tenant it names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "modules/team/team_access.h"
#include "store/records.h"

namespace qpos::service {

namespace sql {
class Db;
class Pool;
}

struct ReportPermissions {
  bool operators_can_view_team_sales = false;
  bool operators_can_view_other_branches = false;
  // Whether operators may sell at prices other than the lists', and how far
  // their discounts may go otherwise (hundredths of a percent).
  bool operators_can_change_prices = false;
  std::int64_t operators_max_discount_hundredths = kDefaultOperatorDiscountHundredths;
  // {user id, branch id}: what each operator may consult when other branches are hidden.
  std::vector<std::pair<std::string, std::string>> branches;
};

struct OperatorRecord {
  std::string user_id;
  std::string display_name;
  std::string username;
  std::string email;
};

class TeamStore {
 public:
  virtual ~TeamStore() = default;

  // The tenant's report permissions; operators only see their own sales until
  // management says otherwise.
  virtual Result<ReportPermissions> report_permissions(const std::string& tenant_id) = 0;
  // Replaces the whole record; 400 when a branch or an operator is not of the tenant.
  virtual Result<ReportPermissions> save_report_permissions(const std::string& tenant_id,
                                                            const ReportPermissions& permissions,
                                                            const std::string& updated_by) = 0;

  // Active members of the tenant other than management, sorted by display name.
  virtual Result<std::vector<OperatorRecord>> operators(const std::string& tenant_id) = 0;
  // One of them; nullopt when the user is not an active operator of the tenant.
  virtual std::optional<OperatorRecord> operator_of(const std::string& tenant_id, const std::string& user_id) = 0;
  virtual Status set_display_name(const std::string& tenant_id, const std::string& user_id,
                                  const std::string& display_name) = 0;
  // The new operator's user, membership and display name, written together or
  // not at all; 409 "El correo ya está en uso." / "Ese usuario ya está en uso.".
  virtual Status create_operator(const User& user, const std::string& tenant_id, const std::string& role_key,
                                 const std::string& display_name) = 0;
  // The operator's e-mail and display name, changed together or not at all;
  // 404 for someone who is not an operator of the tenant, 409 as creation.
  virtual Status change_identity(const std::string& tenant_id, const std::string& user_id, const std::string& email,
                                 const std::string& display_name) = 0;
  // True when `owner_id` is active management of every tenant the user belongs
  // to: only then may that owner change the user's e-mail or password, which
  // hold for all of the user's tenants.
  virtual bool managed_only_by(const std::string& user_id, const std::string& owner_id) = 0;
};

std::shared_ptr<TeamStore> make_sqlite_team_store(sql::Pool& pool);

namespace team {
// The name a member is shown by in the tenant, inside the caller's transaction.
void write_display_name(sql::Db& db, const std::string& tenant_id, const std::string& user_id,
                        const std::string& display_name);
}  // namespace team

}  // namespace qpos::service
