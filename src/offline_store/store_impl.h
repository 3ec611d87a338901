#pragma once
// The state behind OfflineStore and the routines that several operations share.

#include <memory>
#include <optional>
#include <string>

#include "offline_store/offline_store.h"
#include "qpos/sqlite_layer.h"
#include "timestamps.h"

namespace qpos::offline_store {

struct OfflineStore::Impl {
  Clock clock;
  std::unique_ptr<sqlite_layer::Connection> db;

  Instant current_time() const { return read_clock(clock); }

  // Reads or creates the device identity.
  Result<std::string> device_id();

  // The active session row, without validity test.
  Result<std::optional<Scope>> stored_scope();

  // The active session's scope when its grant is still valid at `now`.
  Result<Scope> active_scope(const std::string& now);

  // Writes the active session row; inside the caller's transaction.
  Status activate_scope(const std::string& tenant_id, const std::string& user_id, const std::string& device_id,
                        const std::string& now);

  // Deletes the scope's projections, cache entries and cursors, in that order.
  Status delete_scope_data(const Scope& scope);

  // The projection write rule; inside the caller's transaction.
  Status upsert_projection(const Scope& scope, OperationKind kind, const std::string& aggregate_key,
                           const std::string& value_text, std::uint64_t revision, const char* sync_status,
                           const std::optional<std::string>& cloud_status, const std::string& now);

  // The cursor write rule; inside the caller's transaction.
  Status set_cursor(const Scope& scope, std::uint64_t cursor, const std::string& now);

  // One outbox row of the full scope.
  Result<OutboxOperation> read_outbox(const Scope& scope, const std::string& operation_id);
};

// Checks the expected tenant and user and compares them with `scope`.
Status assert_matches(const ExpectedScope& expected, const Scope& scope);

}  // namespace qpos::offline_store
