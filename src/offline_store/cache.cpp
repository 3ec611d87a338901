// The read-model cache: last good answers of read requests, per scope and key.

#include "json_text.h"
#include "store_impl.h"
#include "text_rules.h"

namespace qpos::offline_store {

Status OfflineStore::cache_put_scoped(const CacheWrite& input, const std::optional<ExpectedScope>& expected_scope) {
  Impl& s = *impl_;
  const std::string now = this->now();
  if (expected_scope) {
    auto scope = s.active_scope(now);
    if (!scope.ok()) return scope.error();
    if (Status m = assert_matches(*expected_scope, scope.value()); !m.ok()) return m;
  }
  if (Status v = validate_cache_key(input.key); !v.ok()) return v;
  if (Status v = validate_json(input.value); !v.ok()) return v;
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  auto q = s.db->query(
      "INSERT INTO read_model_cache(tenant_id, user_id, device_id, cache_key, value_json, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(tenant_id, user_id, device_id, cache_key) "
      "DO UPDATE SET value_json=excluded.value_json, updated_at=excluded.updated_at");
  if (!q.ok()) return q.error();
  return q.value()
      .bind(1, scope.tenant_id)
      .bind(2, scope.user_id)
      .bind(3, scope.device_id)
      .bind(4, input.key)
      .bind(5, stored_json_text(input.value))
      .bind(6, now)
      .run();
}

Result<std::optional<nlohmann::json>> OfflineStore::cache_get_scoped(
    const std::string& key, const std::optional<ExpectedScope>& expected_scope) {
  Impl& s = *impl_;
  const std::string now = this->now();
  if (expected_scope) {
    auto scope = s.active_scope(now);
    if (!scope.ok()) return scope.error();
    if (Status m = assert_matches(*expected_scope, scope.value()); !m.ok()) return m.error();
  }
  if (Status v = validate_cache_key(key); !v.ok()) return v.error();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  auto q = s.db->query(
      "SELECT value_json FROM read_model_cache WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND cache_key=?4");
  if (!q.ok()) return q.error();
  auto row = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, key).step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<nlohmann::json>();
  auto value = read_json_text(q.value().text(0));
  if (!value.ok()) return value.error();
  return std::optional<nlohmann::json>(std::move(value).value());
}

}  // namespace qpos::offline_store
