#pragma once
// What a member of a tenant may do with prices and which sales-side records
// they may read, from their role and the team permissions management saved.
// Every area that sells or shows sales asks here, online and offline alike.
#include <cstdint>
#include <set>
#include <string>

namespace qpos::service {

namespace sql {
class Db;
}

// Default discount limit of operators: 10 %.
inline constexpr std::int64_t kDefaultOperatorDiscountHundredths = 1000;

// The team permissions management saved for the tenant's operators, each
// table read in one place; the defaults until management saves.
struct SavedReportPermissions {
  bool team_sales = false;      // operators read the sales of their branches' team
  bool other_branches = false;  // ... and of every branch
};
SavedReportPermissions saved_report_permissions(sql::Db& db, const std::string& tenant_id);
struct SavedPricePermissions {
  bool change_prices = false;
  std::int64_t max_discount_hundredths = kDefaultOperatorDiscountHundredths;
};
SavedPricePermissions saved_price_permissions(sql::Db& db, const std::string& tenant_id);

struct PricePolicy {
  bool may_change_prices = false;           // any unit price, any discount
  std::int64_t max_discount_hundredths = 0;  // otherwise: list prices, discounts up to this
};

// Owners set any price; an operator sells at the list prices with discounts up
// to the tenant's limit unless management lets operators change prices.
PricePolicy price_policy(sql::Db& db, const std::string& tenant_id, const std::string& user_id);

// The records of sales, collections and cash a member may read.
struct ReadScope {
  bool everything = true;
  std::string own_user_id;          // always readable: what the member did
  std::set<std::string> branch_ids;  // readable too: everything done in these branches
  // True when branch_ids come from the team's branch assignments (the
  // assignments then also count in SQL filters).
  bool with_assigned_branches = false;

  bool allows(const std::string& user_id, const std::string& branch_id) const {
    return everything || (!own_user_id.empty() && user_id == own_user_id) || branch_ids.count(branch_id) > 0;
  }
};

// Owners read everything. Operators read their own records; with team sales
// visible also those of the branches assigned to them, and with other branches
// visible too, everything.
ReadScope read_scope(sql::Db& db, const std::string& tenant_id, const std::string& user_id);

// The SQL condition, for a hosted table read by user ?1, that a record of
// tenant `tenant_column` in branch `branch_column` made by `user_column` is
// one the team permissions show that user (the same rule as read_scope).
// The column names are the caller's fixed text, never request input, and
// must be qualified with the caller's table alias.
std::string readable_record_sql(const std::string& tenant_column, const std::string& branch_column,
                                const std::string& user_column);

// True for an active owner of the tenant (management reads and does everything).
bool manages_tenant(sql::Db& db, const std::string& tenant_id, const std::string& user_id);

// Whether the tenant's operators see a module (`cash`, `customers`, `advances`…):
// the stored record laid over the defaults. Owners always see every module.
bool operator_module_visible(sql::Db& db, const std::string& tenant_id, const std::string& module_key);

// The SQL condition that user ?1 is an owner of tenant `tenant_column` or the
// tenant's operators see `module_key`. Both names are the caller's fixed text.
std::string module_visible_sql(const std::string& tenant_column, const std::string& module_key);

// The branches whose register, cash notes, collections and advances a member
// works with. Owners work in every branch. An operator works in the branches
// management assigned to them while other branches are hidden; an operator
// with no assignment, or when other branches are visible, in every branch.
struct WorkBranches {
  bool every = true;
  std::set<std::string> ids;
  bool allows(const std::string& branch_id) const { return every || ids.count(branch_id) > 0; }
};
WorkBranches work_branches(sql::Db& db, const std::string& tenant_id, const std::string& user_id);

// The SQL condition, for user ?1, that branch `branch_column` of tenant
// `tenant_column` is one the user works in (the rule of work_branches).
std::string work_branch_sql(const std::string& tenant_column, const std::string& branch_column);

}  // namespace qpos::service
