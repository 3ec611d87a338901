#include "rest/tables.h"

#include <map>

#include "modules/module.h"

namespace qpos::service::rest {
using qpos::service::HostedTable;
using qpos::service::find_hosted_table;

std::optional<std::vector<std::string>> table_columns(const std::string& table) {
  static const std::map<std::string, std::vector<std::string>> tables = {
      {"tenant_memberships", {"id", "tenant_id", "user_id", "role_key", "status", "created_at"}},
      {"tenants", {"id", "display_name", "created_at"}},
      {"tenant_branding",
       {"tenant_id", "accent_color", "accent_dark_color", "accent_hover_color", "accent_soft_color",
        "border_color", "muted_color", "sidebar_color", "sidebar_deep_color", "success_color",
        "surface_color", "surface_muted_color", "text_color", "logo_path", "tax_id", "updated_by",
        "updated_at"}},
      {"role_permissions", {"role_key", "permission_key"}},
      {"tenant_operator_module_visibility",
       {"tenant_id", "visible_modules", "updated_by", "updated_at"}},
  };
  auto it = tables.find(table);
  if (it != tables.end()) return it->second;
  if (const HostedTable* held = find_hosted_table(table)) return held->columns;
  return std::nullopt;
}

std::optional<Relation> relation(const std::string& parent, const std::string& child) {
  // Every tenant-scoped table refers to tenants by tenant_id; branding and
  // module visibility hold one row per tenant, so they embed as one object.
  static const std::map<std::pair<std::string, std::string>, Relation> relations = {
      {{"tenant_memberships", "tenants"}, {"tenant_id", "id", false}},
      {{"tenant_memberships", "tenant_branding"}, {"tenant_id", "tenant_id", false}},
      {{"tenant_memberships", "tenant_operator_module_visibility"}, {"tenant_id", "tenant_id", false}},
      {{"tenants", "tenant_branding"}, {"id", "tenant_id", false}},
      {{"tenants", "tenant_operator_module_visibility"}, {"id", "tenant_id", false}},
      {{"tenants", "tenant_memberships"}, {"id", "tenant_id", true}},
      {{"tenant_branding", "tenants"}, {"tenant_id", "id", false}},
      {{"tenant_operator_module_visibility", "tenants"}, {"tenant_id", "id", false}},
  };
  auto it = relations.find({parent, child});
  if (it == relations.end()) return std::nullopt;
  return it->second;
}

}  // namespace qpos::service::rest
