// Offline sessions: grants, unlock with lock-out, logout, the active scope.

#include <chrono>
#include <limits>

#include "crypto.h"
#include "json_text.h"
#include "store_impl.h"
#include "text_rules.h"

namespace qpos::offline_store {

namespace {

constexpr auto kMaxGrantLifetime = std::chrono::seconds(2592000);
constexpr auto kLockOut = std::chrono::seconds(300);
constexpr std::uint32_t kLockOutThreshold = 5;
constexpr std::size_t kMinSecretBytes = 6;

constexpr const char* kShortSecret = "offline unlock secret must contain at least 6 characters";

}  // namespace

Status assert_matches(const ExpectedScope& expected, const Scope& scope) {
  if (Status s = validate_identifier("tenantId", expected.tenant_id); !s.ok()) return s;
  if (Status s = validate_identifier("userId", expected.user_id); !s.ok()) return s;
  if (expected.tenant_id != scope.tenant_id || expected.user_id != scope.user_id) {
    return fail("offline_scope_mismatch: request scope does not match active tenant/user");
  }
  return {};
}

Result<std::optional<Scope>> OfflineStore::Impl::stored_scope() {
  auto q = db->query("SELECT tenant_id, user_id, device_id FROM active_offline_session WHERE singleton=1");
  if (!q.ok()) return q.error();
  auto row = q.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<Scope>();
  return std::optional<Scope>(Scope{q.value().text(0), q.value().text(1), q.value().text(2)});
}

Result<Scope> OfflineStore::Impl::active_scope(const std::string& now) {
  auto stored = stored_scope();
  if (!stored.ok()) return stored.error();
  if (!stored.value()) return fail("no active offline session");
  Scope scope = std::move(*stored.value());
  auto q = db->query(
      "SELECT 1 FROM offline_session_grants WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
      "AND revoked_at IS NULL AND expires_at>?4");
  if (!q.ok()) return q.error();
  auto row = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, now).step();
  if (!row.ok()) return row.error();
  if (!row.value()) return fail("active offline grant expired or was revoked");
  return scope;
}

Status OfflineStore::Impl::activate_scope(const std::string& tenant_id, const std::string& user_id,
                                          const std::string& device_id, const std::string& now) {
  auto q = db->query(
      "INSERT INTO active_offline_session(singleton, tenant_id, user_id, device_id, activated_at) "
      "VALUES (1, ?1, ?2, ?3, ?4) ON CONFLICT(singleton) DO UPDATE SET tenant_id=excluded.tenant_id, "
      "user_id=excluded.user_id, device_id=excluded.device_id, activated_at=excluded.activated_at");
  if (!q.ok()) return q.error();
  return q.value().bind(1, tenant_id).bind(2, user_id).bind(3, device_id).bind(4, now).run();
}

Result<Scope> OfflineStore::active_scope() { return impl_->active_scope(now()); }

Result<std::optional<Scope>> OfflineStore::stored_scope() { return impl_->stored_scope(); }

Result<OfflineSession> OfflineStore::grant_session(const OnlineSessionGrant& input) {
  Impl& s = *impl_;
  if (Status v = validate_identifier("tenantId", input.tenant_id); !v.ok()) return v.error();
  if (Status v = validate_identifier("userId", input.user_id); !v.ok()) return v.error();
  auto login = normalize_login_identifier(input.login_identifier);
  if (!login.ok()) return login.error();
  if (input.offline_unlock_secret.size() < kMinSecretBytes) return fail(kShortSecret);
  if (Status v = validate_json(input.permission_snapshot); !v.ok()) return v.error();
  auto expiry = parse_time(input.expires_at);
  if (!expiry.ok()) return expiry.error();

  const Instant current = s.current_time();
  const Instant expires = expiry.value().instant;
  if (!(expires > current && expires <= current + kMaxGrantLifetime)) {
    return fail("offline grant expiry must be within the next 30 days");
  }

  auto device = s.device_id();
  if (!device.ok()) return device.error();
  const std::string now = format_timestamp(current);

  auto unlock_hash = derive_unlock_hash(input.offline_unlock_secret);
  if (!unlock_hash.ok()) return unlock_hash.error();
  const std::string snapshot = stored_json_text(input.permission_snapshot);
  const std::string expires_at = format_timestamp(expires);
  const Scope scope{input.tenant_id, input.user_id, device.value()};

  Status written = sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    {
      auto existing = s.db->query(
          "SELECT permission_snapshot FROM offline_session_grants WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3");
      if (!existing.ok()) return existing.error();
      auto row = existing.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).step();
      if (!row.ok()) return row.error();
      if (row.value() && existing.value().text(0) != snapshot) {
        if (Status d = s.delete_scope_data(scope); !d.ok()) return d;
      }
    }
    auto upsert = s.db->query(
        "INSERT INTO offline_session_grants(tenant_id, user_id, device_id, login_identifier, unlock_hash, "
        "permission_snapshot, issued_at, expires_at, last_online_at, failed_attempts, locked_until, revoked_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?7, 0, NULL, NULL) "
        "ON CONFLICT(tenant_id, user_id, device_id) DO UPDATE SET login_identifier=excluded.login_identifier, "
        "unlock_hash=excluded.unlock_hash, permission_snapshot=excluded.permission_snapshot, "
        "issued_at=excluded.issued_at, expires_at=excluded.expires_at, last_online_at=excluded.last_online_at, "
        "failed_attempts=0, locked_until=NULL, revoked_at=NULL");
    if (!upsert.ok()) return upsert.error();
    if (Status w = upsert.value()
                       .bind(1, scope.tenant_id)
                       .bind(2, scope.user_id)
                       .bind(3, scope.device_id)
                       .bind(4, login.value())
                       .bind(5, unlock_hash.value())
                       .bind(6, snapshot)
                       .bind(7, now)
                       .bind(8, expires_at)
                       .run();
        !w.ok()) {
      return w;
    }
    return s.activate_scope(scope.tenant_id, scope.user_id, scope.device_id, now);
  });
  if (!written.ok()) return written.error();

  return OfflineSession{input.tenant_id, input.user_id, device.value(), input.permission_snapshot, expires_at};
}

Result<OfflineSession> OfflineStore::resume_session(const ResumeSession& input) {
  Impl& s = *impl_;
  auto login = normalize_login_identifier(input.login_identifier);
  if (!login.ok()) return login.error();
  if (input.offline_unlock_secret.size() < kMinSecretBytes) return fail(kShortSecret);

  auto device = s.device_id();
  if (!device.ok()) return device.error();
  const Instant current = s.current_time();
  const std::string now = format_timestamp(current);

  std::string tenant_id, user_id, expires_at, unlock_hash, snapshot;
  std::optional<std::string> locked_until;
  std::int64_t failed_attempts = 0;
  {
    auto q = s.db->query(
        "SELECT tenant_id, user_id, expires_at, locked_until, unlock_hash, failed_attempts, permission_snapshot "
        "FROM offline_session_grants WHERE login_identifier=?1 AND device_id=?2 AND revoked_at IS NULL "
        "AND expires_at>?3 ORDER BY last_online_at DESC LIMIT 1");
    if (!q.ok()) return q.error();
    auto row = q.value().bind(1, login.value()).bind(2, device.value()).bind(3, now).step();
    if (!row.ok()) return row.error();
    if (!row.value()) return fail("no active offline grant for this login");
    sqlite_layer::Query& r = q.value();
    tenant_id = r.text(0);
    user_id = r.text(1);
    expires_at = r.text(2);
    locked_until = r.optional_text(3);
    unlock_hash = r.text(4);
    failed_attempts = r.integer(5);
    snapshot = r.text(6);
  }

  if (locked_until) {
    auto until = parse_time(*locked_until);
    if (!until.ok()) return until.error();
    if (current < until.value().instant) {
      return fail("offline unlock is temporarily blocked after repeated failed attempts");
    }
  }

  PhcVerifier verifier;
  if (!parse_phc(unlock_hash, verifier)) return fail("stored offline unlock verifier is invalid");

  if (!verify_unlock_hash(unlock_hash, input.offline_unlock_secret)) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t previous =
        failed_attempts < 0 ? 0u : failed_attempts > kMax ? kMax : static_cast<std::uint32_t>(failed_attempts);
    const std::uint32_t attempts = previous == kMax ? kMax : previous + 1;
    std::optional<std::string> lock;
    if (attempts >= kLockOutThreshold) lock = format_timestamp(current + kLockOut);
    auto q = s.db->query(
        "UPDATE offline_session_grants SET failed_attempts=?1, locked_until=?2 "
        "WHERE tenant_id=?3 AND user_id=?4 AND device_id=?5");
    if (!q.ok()) return q.error();
    if (Status w = q.value()
                       .bind(1, static_cast<std::int64_t>(attempts))
                       .bind(2, lock)
                       .bind(3, tenant_id)
                       .bind(4, user_id)
                       .bind(5, device.value())
                       .run();
        !w.ok()) {
      return w.error();
    }
    return fail("offline unlock secret is invalid");
  }

  {
    auto q = s.db->query(
        "UPDATE offline_session_grants SET failed_attempts=0, locked_until=NULL "
        "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3");
    if (!q.ok()) return q.error();
    if (Status w = q.value().bind(1, tenant_id).bind(2, user_id).bind(3, device.value()).run(); !w.ok()) {
      return w.error();
    }
  }
  Status activated = sqlite_layer::in_transaction(
      *s.db, [&]() -> Status { return s.activate_scope(tenant_id, user_id, device.value(), now); });
  if (!activated.ok()) return activated.error();

  auto permission_snapshot = read_json_text(snapshot);
  if (!permission_snapshot.ok()) return permission_snapshot.error();
  return OfflineSession{tenant_id, user_id, device.value(), std::move(permission_snapshot).value(), expires_at};
}

Status OfflineStore::logout_scoped(bool revoke_grant, const std::optional<ExpectedScope>& expected_scope) {
  Impl& s = *impl_;
  if (expected_scope) {
    if (Status v = validate_identifier("tenantId", expected_scope->tenant_id); !v.ok()) return v;
    if (Status v = validate_identifier("userId", expected_scope->user_id); !v.ok()) return v;
    auto stored = s.stored_scope();
    if (!stored.ok()) return stored.error();
    if (stored.value()) {
      if (Status m = assert_matches(*expected_scope, *stored.value()); !m.ok()) return m;
    }
  }
  auto stored = s.stored_scope();
  if (!stored.ok()) return stored.error();
  if (!stored.value()) return {};
  const Scope scope = std::move(*stored.value());
  const std::string now = this->now();

  return sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    if (Status d = s.db->exec("DELETE FROM active_offline_session WHERE singleton=1"); !d.ok()) return d;
    {
      auto q = s.db->query(
          "UPDATE outbox SET state='retry_wait', next_attempt_at=?4, updated_at=?4, "
          "last_error='session ended before server acknowledgement' "
          "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND state='in_flight'");
      if (!q.ok()) return q.error();
      if (Status w = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, now).run();
          !w.ok()) {
        return w;
      }
    }
    if (!revoke_grant) return {};
    if (Status d = s.delete_scope_data(scope); !d.ok()) return d;
    auto q = s.db->query(
        "UPDATE offline_session_grants SET revoked_at=?4 WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3");
    if (!q.ok()) return q.error();
    return q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, now).run();
  });
}

}  // namespace qpos::offline_store
