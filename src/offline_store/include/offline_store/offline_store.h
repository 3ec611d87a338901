#pragma once
// The offline store: one SQLite file with the device identity, offline unlock
// grants, the active offline session, the outbox, the pull cursor, local
// projections and the read-model cache.
//
// Public headers of this component:
//   offline_store/offline_store.h  this file: OfflineStore and the shared rules
//   offline_store/records.h        records crossing the command boundary, with
//                                  decode_<Record> and to_json / to_ordered_json
//
// Its answers are qpos::Result<T> and qpos::Status (qpos/result.h, shared
// with the updater and the service), the error side a qpos::Error text.
//
// Every operation answers with its result or one error text; nothing throws
// out of the store except std::bad_alloc. An OfflineStore is not safe for
// concurrent use: the caller runs one operation at a time (the shell holds
// one lock around it).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "offline_store/records.h"
#include "qpos/result.h"

namespace qpos::offline_store {

// The current UTC time. Tests inject their own to move time without sleeping.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The operating system's UTC clock.
Clock system_clock();

// 2^53 − 1, the largest integer that JavaScript represents exactly.
inline constexpr std::uint64_t kMaxSafeInteger = 9007199254740991ULL;

// An instant read from an RFC 3339 date-time, with the offset it was written in.
struct ParsedTime {
  std::chrono::sys_time<std::chrono::nanoseconds> instant;
  int offset_minutes = 0;
};

// Parses an RFC 3339 date-time with "Z" or a numeric offset; else the text
// "timestamp must use RFC 3339 format".
Result<ParsedTime> parse_time(std::string_view text);

// The stored timestamp form: UTC, "+00:00", no fraction or 3, 6 or 9 digits.
std::string format_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> instant);

// Stored text at most 1 MiB ("JSON payload exceeds the 1 MiB local limit"),
// then an object ("JSON payload must be an object").
Status validate_json(const nlohmann::json& value);

// 3 to 180 bytes after trimming white space, no control characters.
Status validate_aggregate_key(std::string_view key);

// The compact stored JSON text (sorted keys, shortest doubles).
std::string stored_json_text(const nlohmann::json& value);

// The canonical text that the payload hash covers: the stored JSON text with
// doubles in ECMAScript Number::toString form.
std::string canonical_json_text(const nlohmann::json& value);

// SHA-256 of the canonical text as 64 lower-case hexadecimal characters.
std::string payload_hash(const nlohmann::json& payload);

class OfflineStore {
 public:
  // Creates the directory (mode 700) and file (mode 600) when missing, applies
  // the connection settings and schema, ensures the device identity, returns
  // in-flight operations to retry_wait and clears the active session.
  static Result<std::unique_ptr<OfflineStore>> open(const std::filesystem::path& path,
                                                    Clock clock = system_clock());

  ~OfflineStore();
  OfflineStore(const OfflineStore&) = delete;
  OfflineStore& operator=(const OfflineStore&) = delete;

  // This installation's identifier, created on first use and never changed.
  Result<std::string> device_id();

  // The current time in stored timestamp form.
  std::string now() const;

  // --- Offline sessions -------------------------------------------------

  // Records (or replaces) the grant of tenant, user and this device and makes
  // it the active session. Hashes the secret with Argon2id (slow).
  Result<OfflineSession> grant_session(const OnlineSessionGrant& input);

  // Unlocks the latest usable grant of the login on this device (slow).
  Result<OfflineSession> resume_session(const ResumeSession& input);

  // Ends the active session; with revoke_grant also clears the scope's local
  // data and revokes its grant. Succeeds without effect when none is active.
  Status logout_scoped(bool revoke_grant, const std::optional<ExpectedScope>& expected_scope);

  // The scope of the active session whose grant is still valid.
  Result<Scope> active_scope();

  // The scope of the active session row, without any validity test.
  Result<std::optional<Scope>> stored_scope();

  // --- Outbox -----------------------------------------------------------

  // Stores a new operation (or returns the stored one on an exact repeat).
  Result<OutboxOperation> enqueue(const EnqueueOperation& input);

  // Marks up to `limit` ready operations (0 means 1, above 100 means 100)
  // in_flight and returns them in sequence order.
  Result<std::vector<OutboxOperation>> claim_ready(std::uint32_t limit);

  // Records the server's acceptance of an operation.
  Status accept(const AcceptOperation& input);

  // Schedules an operation for another attempt after the back-off delay.
  Status retry(const RetryOperation& input);

  // Records that the server refused an operation.
  Status conflict(const ConflictOperation& input);

  // Pull cursor and outbox counts of the active scope.
  Result<SyncStatus> status();

  // The active scope's operations in conflict, oldest first, at most 100.
  Result<std::vector<ConflictedOperation>> conflicts();

  // Gives up an operation in conflict after the cashier reviewed it: it is
  // never pushed again and no longer counted. The row stays, its receipt
  // saying "dismissed".
  Status dismiss(const std::string& operation_id);

  // One outbox operation of the active scope.
  Result<OutboxOperation> outbox_by_id(const std::string& operation_id);

  // --- Pulls and projections --------------------------------------------

  // Applies a batch of remote changes and its cursor in one transaction.
  Status apply_pull(const PullBatch& batch);

  // The local projection of an aggregate, or none.
  Result<std::optional<Projection>> projection(OperationKind kind, const std::string& aggregate_key);

  // --- Read-model cache -------------------------------------------------

  // Stores a cache entry of the active scope.
  Status cache_put_scoped(const CacheWrite& input, const std::optional<ExpectedScope>& expected_scope);

  // A cache entry of the active scope, or none.
  Result<std::optional<nlohmann::json>> cache_get_scoped(const std::string& key,
                                                         const std::optional<ExpectedScope>& expected_scope);

  struct Impl;

 private:
  explicit OfflineStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qpos::offline_store
