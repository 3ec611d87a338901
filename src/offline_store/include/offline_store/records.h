#pragma once
// The records that cross the command boundary, with their JSON decoders and
// encoders. Field names on the JSON side are camel-case and exact.
//
// Decoders (`decode_<Record>`): unknown members are ignored; a JSON null in an
// optional member counts as absent; JSON-valued members (payload, value,
// permissionSnapshot, serverResult, serverValue) accept any JSON value, because
// the store's own checks give their error texts. On failure the error text is
// a short English description such as "missing field `tenantId`", meant to be
// appended after the command name and the argument key.
//
// Encoders (`to_json`) give the record as a JSON value. nlohmann::json keeps
// object members in key order, so `to_ordered_json` is there for callers that
// must keep the members in the order the record lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qpos/result.h"

namespace qpos::offline_store {

// The five kinds of outbox operation, in their canonical order.
enum class OperationKind { SaleCreate, CashOpen, CashClose, PortfolioPayment, InventoryMovement };

// "sale.create", "cash.open", "cash.close", "portfolio.payment", "inventory.movement".
std::string_view to_text(OperationKind kind);
// The kind written as `text`, or none for any other text.
std::optional<OperationKind> operation_kind_from_text(std::string_view text);

// How the server took a pushed operation: "applied" or "duplicate".
enum class AcceptedPushStatus { Applied, Duplicate };
std::string_view to_text(AcceptedPushStatus status);

// The tenant, user and device to which a stored row belongs.
struct Scope {
  std::string tenant_id;
  std::string user_id;
  std::string device_id;
};

// The tenant and user that the page states for a call.
struct ExpectedScope {
  std::string tenant_id;
  std::string user_id;
};

// Input of desktop_offline_grant.
struct OnlineSessionGrant {
  std::string tenant_id;
  std::string user_id;
  std::string login_identifier;
  std::string offline_unlock_secret;
  nlohmann::json permission_snapshot;
  std::string expires_at;
};

// Input of desktop_offline_resume.
struct ResumeSession {
  std::string login_identifier;
  std::string offline_unlock_secret;
};

// Result of grant and resume.
struct OfflineSession {
  std::string tenant_id;
  std::string user_id;
  std::string device_id;
  nlohmann::json permission_snapshot;
  std::string expires_at;
};

// Input of desktop_offline_enqueue.
struct EnqueueOperation {
  std::optional<std::string> operation_id;
  OperationKind kind = OperationKind::SaleCreate;
  std::string aggregate_key;
  std::uint64_t base_version = 0;
  std::optional<std::string> occurred_at;
  nlohmann::json payload;
};

// One stored outbox operation, as enqueue and claim return it.
struct OutboxOperation {
  std::string id;
  std::uint64_t sequence = 0;
  std::string device_id;
  OperationKind kind = OperationKind::SaleCreate;
  std::string aggregate_key;
  std::uint64_t base_version = 0;
  std::string occurred_at;
  nlohmann::json payload;
  std::string payload_hash;
};

// Input of desktop_offline_accept.
struct AcceptOperation {
  std::string operation_id;
  AcceptedPushStatus status = AcceptedPushStatus::Applied;
  std::optional<std::uint64_t> cursor;
  std::optional<nlohmann::json> server_result;
};

// Input of desktop_offline_retry.
struct RetryOperation {
  std::string operation_id;
  std::string error;
};

// Input of desktop_offline_conflict.
struct ConflictOperation {
  std::string operation_id;
  std::string reason;
  std::optional<nlohmann::json> server_value;
};

// One element of the result of desktop_offline_conflicts: an operation the
// service refused or another counter's change overlapped, for the review.
struct ConflictedOperation {
  OutboxOperation operation;
  std::string reason;
  std::optional<nlohmann::json> server_value;
  std::string updated_at;
};

// Result of desktop_offline_status.
struct SyncStatus {
  std::uint64_t cursor = 0;
  std::uint32_t pending = 0;
  std::uint32_t in_flight = 0;
  std::uint32_t retry_wait = 0;
  std::uint32_t conflicts = 0;
  std::uint32_t failed = 0;
  std::uint32_t dian_pending_cloud = 0;
};

// One remote change of a pull batch.
struct RemoteChange {
  OperationKind kind = OperationKind::SaleCreate;
  std::string aggregate_key;
  std::uint64_t aggregate_version = 0;
  nlohmann::json payload;
  // The operation the service recorded this change for, when a device pushed it.
  std::optional<std::string> operation_id;
};

// Argument `batch` of desktop_offline_apply_pull.
struct PullBatch {
  std::uint64_t next_cursor = 0;
  std::vector<RemoteChange> events;
};

// Result of desktop_offline_projection.
struct Projection {
  OperationKind kind = OperationKind::SaleCreate;
  std::string aggregate_key;
  nlohmann::json value;
  std::uint64_t aggregate_version = 0;
  std::string sync_status;
  std::optional<std::string> cloud_status;
};

// Input of desktop_offline_cache_put.
struct CacheWrite {
  std::string key;
  nlohmann::json value;
};

// Decoders of plain argument values, for arguments that are not records.
Result<std::string> decode_string(const nlohmann::json& j);
Result<bool> decode_bool(const nlohmann::json& j);
// An integer 0 … 2^64 − 1 (no fraction, no sign).
Result<std::uint64_t> decode_u64(const nlohmann::json& j);
// An integer 0 … 4294967295.
Result<std::uint32_t> decode_u32(const nlohmann::json& j);
Result<OperationKind> decode_OperationKind(const nlohmann::json& j);
Result<AcceptedPushStatus> decode_AcceptedPushStatus(const nlohmann::json& j);

// Record decoders. Unsigned integer members decode as 0 … 2^64 − 1; the store
// itself refuses values above 2^53 − 1 with its own texts.
Result<Scope> decode_Scope(const nlohmann::json& j);
Result<ExpectedScope> decode_ExpectedScope(const nlohmann::json& j);
Result<OnlineSessionGrant> decode_OnlineSessionGrant(const nlohmann::json& j);
Result<ResumeSession> decode_ResumeSession(const nlohmann::json& j);
Result<OfflineSession> decode_OfflineSession(const nlohmann::json& j);
Result<EnqueueOperation> decode_EnqueueOperation(const nlohmann::json& j);
Result<OutboxOperation> decode_OutboxOperation(const nlohmann::json& j);
Result<AcceptOperation> decode_AcceptOperation(const nlohmann::json& j);
Result<RetryOperation> decode_RetryOperation(const nlohmann::json& j);
Result<ConflictOperation> decode_ConflictOperation(const nlohmann::json& j);
Result<SyncStatus> decode_SyncStatus(const nlohmann::json& j);
Result<RemoteChange> decode_RemoteChange(const nlohmann::json& j);
Result<PullBatch> decode_PullBatch(const nlohmann::json& j);
Result<Projection> decode_Projection(const nlohmann::json& j);
Result<CacheWrite> decode_CacheWrite(const nlohmann::json& j);

// Encoders; absent optional members are written as null. The encoding of an
// OnlineSessionGrant or ResumeSession carries the unlock secret in clear: it
// exists for building requests, never for logging.
nlohmann::json to_json(OperationKind kind);
nlohmann::json to_json(AcceptedPushStatus status);
nlohmann::json to_json(const Scope& r);
nlohmann::json to_json(const ExpectedScope& r);
nlohmann::json to_json(const OnlineSessionGrant& r);
nlohmann::json to_json(const ResumeSession& r);
nlohmann::json to_json(const OfflineSession& r);
nlohmann::json to_json(const EnqueueOperation& r);
nlohmann::json to_json(const OutboxOperation& r);
nlohmann::json to_json(const AcceptOperation& r);
nlohmann::json to_json(const RetryOperation& r);
nlohmann::json to_json(const ConflictOperation& r);
nlohmann::json to_json(const SyncStatus& r);
nlohmann::json to_json(const RemoteChange& r);
nlohmann::json to_json(const PullBatch& r);
nlohmann::json to_json(const Projection& r);
nlohmann::json to_json(const CacheWrite& r);

// The same encoders with the members in the order the record lists them
// (for example OfflineSession: tenantId, userId, deviceId, permissionSnapshot,
// expiresAt). Nested JSON values keep ascending key order.
nlohmann::ordered_json to_ordered_json(const Scope& r);
nlohmann::ordered_json to_ordered_json(const ExpectedScope& r);
nlohmann::ordered_json to_ordered_json(const OnlineSessionGrant& r);
nlohmann::ordered_json to_ordered_json(const ResumeSession& r);
nlohmann::ordered_json to_ordered_json(const OfflineSession& r);
nlohmann::ordered_json to_ordered_json(const EnqueueOperation& r);
nlohmann::ordered_json to_ordered_json(const OutboxOperation& r);
nlohmann::ordered_json to_ordered_json(const AcceptOperation& r);
nlohmann::ordered_json to_ordered_json(const RetryOperation& r);
nlohmann::ordered_json to_ordered_json(const ConflictOperation& r);
nlohmann::ordered_json to_ordered_json(const SyncStatus& r);
nlohmann::ordered_json to_ordered_json(const ConflictedOperation& r);
nlohmann::ordered_json to_ordered_json(const RemoteChange& r);
nlohmann::ordered_json to_ordered_json(const PullBatch& r);
nlohmann::ordered_json to_ordered_json(const Projection& r);
nlohmann::ordered_json to_ordered_json(const CacheWrite& r);

}  // namespace qpos::offline_store
