#include "modules/team/team_access.h"

#include <nlohmann/json.hpp>

#include "store/db.h"

namespace qpos::service {
namespace {
using sql::Stmt;

// Asked on every sale and read: kept until a membership changes.
bool is_owner(sql::Db& db, const std::string& tenant_id, const std::string& user_id) {
  return sql::cached<bool>(db, "owner:" + tenant_id + "/" + user_id, {"tenant_memberships"}, [&] {
    Stmt s(db,
           "SELECT 1 FROM tenant_memberships WHERE tenant_id = ?1 AND user_id = ?2 AND status = 'active' "
           "AND role_key = 'owner'");
    s.bind(1, tenant_id).bind(2, user_id);
    return s.step();
  });
}

// What operators see before management saved anything.
bool default_visible(const std::string& key) {
  return key == "sales" || key == "orders" || key == "returns" || key == "customers" || key == "advances" ||
         key == "cash";
}

}  // namespace

SavedReportPermissions saved_report_permissions(sql::Db& db, const std::string& tenant_id) {
  SavedReportPermissions saved;
  Stmt s(db,
         "SELECT operators_can_view_team_sales, operators_can_view_other_branches FROM team_report_permissions "
         "WHERE tenant_id = ?1");
  s.bind(1, tenant_id);
  if (s.step()) {
    saved.team_sales = s.integer(0) != 0;
    saved.other_branches = s.integer(1) != 0;
  }
  return saved;
}

SavedPricePermissions saved_price_permissions(sql::Db& db, const std::string& tenant_id) {
  SavedPricePermissions saved;
  Stmt s(db,
         "SELECT operators_can_change_prices, operators_max_discount_hundredths FROM team_price_permissions "
         "WHERE tenant_id = ?1");
  s.bind(1, tenant_id);
  if (s.step()) {
    saved.change_prices = s.integer(0) != 0;
    saved.max_discount_hundredths = s.integer(1);
  }
  return saved;
}

bool manages_tenant(sql::Db& db, const std::string& tenant_id, const std::string& user_id) {
  return is_owner(db, tenant_id, user_id);
}

bool operator_module_visible(sql::Db& db, const std::string& tenant_id, const std::string& module_key) {
  Stmt s(db, "SELECT visible_modules FROM tenant_operator_module_visibility WHERE tenant_id = ?1");
  s.bind(1, tenant_id);
  if (!s.step()) return default_visible(module_key);
  auto modules = nlohmann::json::parse(s.text(0), nullptr, false);
  if (!modules.is_object()) return default_visible(module_key);
  auto it = modules.find(module_key);
  if (it == modules.end() || !it->is_boolean()) return default_visible(module_key);
  return it->get<bool>();
}

std::string module_visible_sql(const std::string& tenant_column, const std::string& module_key) {
  const std::string& t = tenant_column;
  // json_extract gives 0/1 on SQLite and '0'/'1' on PostgreSQL; `|| ''` makes both text.
  const std::string stored = "(json_extract(team_modules.visible_modules, '$." + module_key + "') || '')";
  const std::string visible =
      default_visible(module_key)
          ? "NOT EXISTS (SELECT 1 FROM tenant_operator_module_visibility team_modules WHERE team_modules.tenant_id = " + t + " AND " +
                stored + " = '0')"
          : "EXISTS (SELECT 1 FROM tenant_operator_module_visibility team_modules WHERE team_modules.tenant_id = " + t + " AND " + stored +
                " = '1')";
  return "(EXISTS (SELECT 1 FROM tenant_memberships team_owner WHERE team_owner.tenant_id = " + t +
         " AND team_owner.user_id = ?1 AND team_owner.status = 'active' AND team_owner.role_key = 'owner') OR " + visible + ")";
}

WorkBranches work_branches(sql::Db& db, const std::string& tenant_id, const std::string& user_id) {
  WorkBranches out;
  if (is_owner(db, tenant_id, user_id)) return out;
  if (saved_report_permissions(db, tenant_id).other_branches) return out;
  Stmt b(db, "SELECT branch_id FROM team_report_branches WHERE tenant_id = ?1 AND user_id = ?2");
  b.bind(1, tenant_id).bind(2, user_id);
  while (b.step()) out.ids.insert(b.text(0));
  out.every = out.ids.empty();
  return out;
}

std::string work_branch_sql(const std::string& tenant_column, const std::string& branch_column) {
  const std::string& t = tenant_column;
  return "(EXISTS (SELECT 1 FROM tenant_memberships team_owner WHERE team_owner.tenant_id = " + t +
         " AND team_owner.user_id = ?1 AND team_owner.status = 'active' AND team_owner.role_key = 'owner') OR EXISTS (SELECT 1 FROM "
         "team_report_permissions team_permission WHERE team_permission.tenant_id = " + t + " AND team_permission.operators_can_view_other_branches <> 0) OR "
         "NOT EXISTS (SELECT 1 FROM team_report_branches team_branch WHERE team_branch.tenant_id = " + t + " AND team_branch.user_id = ?1) OR " +
         branch_column + " IN (SELECT team_branch.branch_id FROM team_report_branches team_branch WHERE team_branch.tenant_id = " + t +
         " AND team_branch.user_id = ?1))";
}

PricePolicy price_policy(sql::Db& db, const std::string& tenant_id, const std::string& user_id) {
  if (is_owner(db, tenant_id, user_id)) return {true, 10000};
  PricePolicy p = sql::cached<PricePolicy>(db, "price_policy:" + tenant_id, {"team_price_permissions"}, [&] {
    const SavedPricePermissions saved = saved_price_permissions(db, tenant_id);
    return PricePolicy{saved.change_prices, saved.max_discount_hundredths};
  });
  if (p.may_change_prices) p.max_discount_hundredths = 10000;
  return p;
}

ReadScope read_scope(sql::Db& db, const std::string& tenant_id, const std::string& user_id) {
  ReadScope scope;
  if (is_owner(db, tenant_id, user_id)) return scope;
  scope.everything = false;
  scope.own_user_id = user_id;
  const SavedReportPermissions saved = saved_report_permissions(db, tenant_id);
  if (!saved.team_sales) return scope;
  if (saved.other_branches) {
    scope.everything = true;
    return scope;
  }
  scope.with_assigned_branches = true;
  Stmt b(db, "SELECT branch_id FROM team_report_branches WHERE tenant_id = ?1 AND user_id = ?2");
  b.bind(1, tenant_id).bind(2, user_id);
  while (b.step()) scope.branch_ids.insert(b.text(0));
  return scope;
}

// The SQL builders below name their own tables with team_… aliases, so that
// they never shadow the caller's (p, r, o…).
std::string readable_record_sql(const std::string& tenant_column, const std::string& branch_column,
                                const std::string& user_column) {
  const std::string& t = tenant_column;
  return "(EXISTS (SELECT 1 FROM tenant_memberships team_owner WHERE team_owner.tenant_id = " + t +
         " AND team_owner.user_id = ?1 AND team_owner.status = 'active' AND team_owner.role_key = 'owner') OR " + user_column +
         " = ?1 OR EXISTS (SELECT 1 FROM team_report_permissions team_permission WHERE team_permission.tenant_id = " + t +
         " AND team_permission.operators_can_view_team_sales <> 0 AND (team_permission.operators_can_view_other_branches <> 0 OR " +
         branch_column + " IN (SELECT team_branch.branch_id FROM team_report_branches team_branch WHERE team_branch.tenant_id = " + t +
         " AND team_branch.user_id = ?1))))";
}

}  // namespace qpos::service
