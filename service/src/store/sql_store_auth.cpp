// Users, sessions, refresh tokens and password recovery.
#include "common/clock.h"
#include "common/crypto.h"
#include "store/migrations.h"
#include "store/sql_store_impl.h"
#include "store/tenant_rows.h"
#include "store/user_identity.h"

namespace qpos::service {

std::unique_ptr<Store> open_store(const std::string& address) {
  return std::make_unique<sql::SqlStore>(address);
}

std::unique_ptr<Store> open_sqlite_store(const std::filesystem::path& file) { return open_store(file.string()); }

namespace sql {

// Connections serve reads and writes outside the writer; a request waiting on
// the writer holds none. A database server is shared with other processes
// and gets fewer.
SqlStore::SqlStore(const std::string& address)
    : pool_(address, sql::is_postgresql_address(address) ? 32 : 64) {
  {
    auto db = pool_.acquire();
    migrate(*db, service_migrations());
  }
  for (const auto& area : service_modules())
    if (area.install) area.install(pool_, areas_);
}

std::optional<User> SqlStore::user_where(const char* sql, const std::string& value) {
  auto db = pool_.acquire();
  return user_where(*db, sql, value);
}

std::optional<User> SqlStore::user_where(Db& db, const char* sql, const std::string& value) {
  Stmt s(db, sql);
  s.bind(1, value);
  if (!s.step()) return std::nullopt;
  User u;
  u.id = s.text(0);
  u.email = s.text(1);
  u.username = s.text(2);
  u.password_hash = s.text(3);
  u.platform_role = s.text(4);
  u.created_at = s.text(5);
  return u;
}

std::optional<User> SqlStore::user_by_email(const std::string& email) {
  return user_where(
      "SELECT id, email, COALESCE(username, ''), password_hash, platform_role, created_at "
      "FROM users WHERE email = lower(?1)",
      email);
}

std::optional<User> SqlStore::user_by_username(const std::string& username) {
  return user_where(
      "SELECT id, email, COALESCE(username, ''), password_hash, platform_role, created_at "
      "FROM users WHERE username = lower(?1)",
      username);
}

// Asked on every signed-in request, so kept until the users table changes.
std::optional<User> SqlStore::user_by_id(const std::string& id) {
  auto db = pool_.acquire();
  return cached<std::optional<User>>(*db, "user:" + id, {"users"}, [&] {
    return user_where(*db,
                      "SELECT id, email, COALESCE(username, ''), password_hash, platform_role, created_at "
                      "FROM users WHERE id = ?1",
                      id);
  });
}

Status identity_free(Db& db, const std::string& user_id, const std::string& email,
                     const std::string& username) {
  Stmt e(db, "SELECT 1 FROM users WHERE email = lower(?1) AND id <> ?2");
  e.bind(1, email).bind(2, user_id);
  if (e.step()) return failure(409, "El correo ya está en uso.", "email_exists");
  if (!username.empty()) {
    Stmt u(db, "SELECT 1 FROM users WHERE username = lower(?1) AND id <> ?2");
    u.bind(1, username).bind(2, user_id);
    if (u.step()) return failure(409, "Ese usuario ya está en uso.", "username_exists");
  }
  return done();
}

Status write_user(Db& db, const User& user) {
  if (auto free = identity_free(db, user.id, user.email, user.username); !free) return free;
  Stmt s(db,
         "INSERT INTO users (id, email, username, password_hash, platform_role, created_at) "
         "VALUES (?1, lower(?2), NULLIF(lower(?3), ''), ?4, ?5, ?6)");
  s.bind(1, user.id).bind(2, user.email).bind(3, user.username).bind(4, user.password_hash);
  s.bind(5, user.platform_role).bind(6, user.created_at.empty() ? rfc3339_now() : user.created_at);
  s.run();
  return done();
}

Status SqlStore::insert_user(const User& user) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  if (auto written = write_user(*db, user); !written) return written;
  tx.commit();
  return done();
}

Status SqlStore::insert_member(const User& user, const std::string& tenant_id, const std::string& role_key) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  if (auto written = write_user(*db, user); !written) return written;
  Stmt m(*db,
         "INSERT INTO tenant_memberships (id, tenant_id, user_id, role_key, status, created_at) "
         "VALUES (?1, ?2, ?3, ?4, 'active', ?5)");
  m.bind(1, uuid_v4()).bind(2, tenant_id).bind(3, user.id).bind(4, role_key).bind(5, rfc3339_now()).run();
  tx.commit();
  return done();
}

Status SqlStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db, "UPDATE users SET password_hash = ?2 WHERE id = ?1");
  s.bind(1, user_id).bind(2, hash).run();
  if (db->changes() == 0) return failure(404, "Usuario no encontrado.", "user_not_found");
  tx.commit();
  return done();
}

Status SqlStore::set_password_and_end_sessions(const std::string& user_id, const std::string& hash,
                                                  const std::string& keep_session_id) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db, "UPDATE users SET password_hash = ?2 WHERE id = ?1");
  s.bind(1, user_id).bind(2, hash).run();
  if (db->changes() == 0) return failure(404, "Usuario no encontrado.", "user_not_found");
  Stmt end(*db, "UPDATE auth_sessions SET ended_at = ?3 WHERE user_id = ?1 AND id <> ?2 AND ended_at IS NULL");
  end.bind(1, user_id).bind(2, keep_session_id).bind(3, rfc3339_now()).run();
  tx.commit();
  return done();
}

Status SqlStore::set_identity(const std::string& user_id, const std::string& email,
                                 const std::string& username) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  if (auto free = identity_free(*db, user_id, email, username); !free) return free;
  Stmt s(*db, "UPDATE users SET email = lower(?2), username = NULLIF(lower(?3), '') WHERE id = ?1");
  s.bind(1, user_id).bind(2, email).bind(3, username).run();
  if (db->changes() == 0) return failure(404, "Usuario no encontrado.", "user_not_found");
  tx.commit();
  return done();
}

Status SqlStore::create_session(const std::string& session_id, const std::string& user_id,
                                   const std::string& refresh_hash) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  auto now = rfc3339_now();
  Stmt s(*db, "INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?1, ?2, ?3)");
  s.bind(1, session_id).bind(2, user_id).bind(3, now).run();
  Stmt r(*db, "INSERT INTO refresh_tokens (token_hash, session_id, created_at) VALUES (?1, ?2, ?3)");
  r.bind(1, refresh_hash).bind(2, session_id).bind(3, now).run();
  tx.commit();
  return done();
}

Result<RefreshGrant> SqlStore::rotate_refresh_token(const std::string& old_hash,
                                                       const std::string& new_hash) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt q(*db,
         "SELECT r.session_id, r.used_at IS NOT NULL, s.user_id, s.ended_at IS NOT NULL, r.created_at "
         "FROM refresh_tokens r JOIN auth_sessions s ON s.id = r.session_id "
         "WHERE r.token_hash = ?1");
  q.bind(1, old_hash);
  if (!q.step())
    return failure(400, "Token de actualización no válido.", "refresh_token_not_found");
  RefreshGrant grant{q.text(0), q.text(2)};
  const bool spent = q.integer(1) != 0, ended = q.integer(3) != 0;
  const std::string created_at = q.text(4);
  q.reset();
  if (ended) return failure(400, "La sesión ya terminó.", "session_not_found");
  auto now = rfc3339_now();
  if (spent) {
    // A spent token coming back means someone else holds a copy of it:
    // the session ends for both.
    Stmt end(*db, "UPDATE auth_sessions SET ended_at = ?2 WHERE id = ?1 AND ended_at IS NULL");
    end.bind(1, grant.session_id).bind(2, now).run();
    tx.commit();
    return failure(400, "Token de actualización ya usado.", "refresh_token_already_used");
  }
  if (created_at < rfc3339_from_seconds(unix_seconds() - kRefreshTokenSeconds))
    return failure(400, "La sesión venció. Vuelve a iniciar sesión.", "refresh_token_not_found");
  Stmt used(*db, "UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1");
  used.bind(1, old_hash).bind(2, now).run();
  Stmt r(*db, "INSERT INTO refresh_tokens (token_hash, session_id, created_at) VALUES (?1, ?2, ?3)");
  r.bind(1, new_hash).bind(2, grant.session_id).bind(3, now).run();
  tx.commit();
  return grant;
}

// Asked on every signed-in request; a sign-out or a password change writes
// auth_sessions and so drops what was kept.
bool SqlStore::session_active(const std::string& session_id) {
  auto db = pool_.acquire();
  return cached<bool>(*db, "session:" + session_id, {"auth_sessions"}, [&] {
    Stmt s(*db, "SELECT 1 FROM auth_sessions WHERE id = ?1 AND ended_at IS NULL");
    s.bind(1, session_id);
    return s.step();
  });
}

Status SqlStore::end_session(const std::string& session_id) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db, "UPDATE auth_sessions SET ended_at = ?2 WHERE id = ?1 AND ended_at IS NULL");
  s.bind(1, session_id).bind(2, rfc3339_now()).run();
  tx.commit();
  return done();
}

Status SqlStore::end_user_sessions(const std::string& user_id) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db, "UPDATE auth_sessions SET ended_at = ?2 WHERE user_id = ?1 AND ended_at IS NULL");
  s.bind(1, user_id).bind(2, rfc3339_now()).run();
  tx.commit();
  return done();
}

Status SqlStore::end_other_sessions(const std::string& user_id,
                                       const std::string& keep_session_id) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db,
         "UPDATE auth_sessions SET ended_at = ?3 WHERE user_id = ?1 AND id <> ?2 AND ended_at IS NULL");
  s.bind(1, user_id).bind(2, keep_session_id).bind(3, rfc3339_now()).run();
  tx.commit();
  return done();
}

Status SqlStore::insert_recovery(const std::string& token_hash, const std::string& user_id,
                                    const std::string& redirect_to, std::int64_t expires_at) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt s(*db,
         "INSERT INTO password_recoveries (token_hash, user_id, redirect_to, expires_at, "
         "created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  s.bind(1, token_hash).bind(2, user_id).bind(3, redirect_to).bind(4, expires_at);
  s.bind(5, rfc3339_now()).run();
  tx.commit();
  return done();
}

Result<std::pair<std::string, std::string>> SqlStore::take_recovery(
    const std::string& token_hash, std::int64_t now_seconds) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  Stmt q(*db,
         "SELECT user_id, redirect_to FROM password_recoveries "
         "WHERE token_hash = ?1 AND used_at IS NULL AND expires_at > ?2");
  q.bind(1, token_hash).bind(2, now_seconds);
  if (!q.step())
    return failure(403, "El enlace venció o ya fue usado.", "otp_expired");
  std::pair<std::string, std::string> found{q.text(0), q.text(1)};
  Stmt u(*db, "UPDATE password_recoveries SET used_at = ?2 WHERE token_hash = ?1");
  u.bind(1, token_hash).bind(2, rfc3339_now()).run();
  tx.commit();
  return found;
}

}  // namespace sql
}  // namespace qpos::service
