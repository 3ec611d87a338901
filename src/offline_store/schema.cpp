#include "schema.h"

#include <chrono>
#include <thread>

namespace qpos::offline_store {

namespace {

constexpr const char* kSchemaBatch = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS local_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS device_identity (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  device_id TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS offline_session_grants (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  login_identifier TEXT NOT NULL,
  unlock_hash TEXT NOT NULL,
  permission_snapshot TEXT NOT NULL,
  issued_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  last_online_at TEXT NOT NULL,
  failed_attempts INTEGER NOT NULL DEFAULT 0 CHECK (failed_attempts >= 0),
  locked_until TEXT,
  revoked_at TEXT,
  PRIMARY KEY (tenant_id, user_id, device_id)
);
CREATE INDEX IF NOT EXISTS offline_grants_login_idx
  ON offline_session_grants (device_id, login_identifier, last_online_at);
CREATE TABLE IF NOT EXISTS active_offline_session (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  activated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS outbox (
  operation_id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  device_sequence INTEGER NOT NULL CHECK (device_sequence > 0),
  kind TEXT NOT NULL CHECK (kind IN ('sale.create','cash.open','cash.close','portfolio.payment','inventory.movement')),
  aggregate_key TEXT NOT NULL,
  base_version INTEGER NOT NULL CHECK (base_version >= 0),
  occurred_at TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  payload_hash TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('pending','in_flight','retry_wait','accepted','conflict','failed')),
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at TEXT,
  last_error TEXT,
  server_receipt TEXT,
  server_value_json TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, device_id, device_sequence)
);
CREATE INDEX IF NOT EXISTS outbox_scope_state_idx
  ON outbox (tenant_id, user_id, device_id, state, next_attempt_at, created_at);
CREATE TABLE IF NOT EXISTS sync_cursors (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  stream TEXT NOT NULL,
  cursor INTEGER NOT NULL CHECK (cursor >= 0),
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id, device_id, stream)
);
CREATE TABLE IF NOT EXISTS local_projections (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  aggregate_key TEXT NOT NULL,
  value_json TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL,
  cloud_status TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id, device_id, kind, aggregate_key)
);
CREATE TABLE IF NOT EXISTS read_model_cache (
  tenant_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  cache_key TEXT NOT NULL,
  value_json TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, user_id, device_id, cache_key)
);
CREATE TABLE IF NOT EXISTS device_sequences (
  tenant_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  next_sequence INTEGER NOT NULL CHECK (next_sequence > 0),
  PRIMARY KEY (tenant_id, device_id)
);
INSERT INTO local_metadata(key, value) VALUES ('schema_version', '1')
  ON CONFLICT(key) DO UPDATE SET value = excluded.value;
COMMIT;
)sql";

}  // namespace

Status apply_connection_settings(sqlite_layer::Connection& db) {
  if (Status s = db.exec("PRAGMA foreign_keys = ON;"); !s.ok()) return s;
  // Switching a fresh file to WAL needs an exclusive lock. When two copies of
  // the program try it at the same moment, SQLite refuses one straight away
  // instead of letting both wait on each other, so that one tries again.
  for (int attempt = 1;; ++attempt) {
    Status s = db.exec("PRAGMA journal_mode = WAL;");
    if (s.ok()) break;
    if (!db.last_failed_busy() || attempt == 100) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return db.exec(
      "PRAGMA synchronous = FULL;"
      "PRAGMA busy_timeout = 5000;");
}

Status apply_schema(sqlite_layer::Connection& db) {
  Status applied = db.exec(kSchemaBatch);
  if (!applied.ok()) (void)db.exec("ROLLBACK");
  return applied;
}

Result<std::int64_t> read_schema_version(sqlite_layer::Connection& db) {
  auto query = db.query("SELECT CAST(value AS INTEGER) FROM local_metadata WHERE key = 'schema_version'");
  if (!query.ok()) return query.error();
  auto row = query.value().step();
  if (!row.ok()) return row.error();
  // The batch always writes the row; a missing one reads as 0.
  return row.value() ? query.value().integer(0) : 0;
}

}  // namespace qpos::offline_store
