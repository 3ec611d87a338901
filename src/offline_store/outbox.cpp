// The outbox: enqueue, claim, accept, retry, conflict and the sync status.

#include <algorithm>
#include <chrono>

#include "crypto.h"
#include "json_text.h"
#include "store_impl.h"
#include "text_rules.h"

namespace qpos::offline_store {

namespace {

constexpr std::size_t kMaxReasonBytes = 2000;
constexpr std::uint32_t kMaxClaim = 100;

// The cloud status a local sale starts with. Both document type texts mean an
// electronic invoice: the sale screen sends "electronic".
std::optional<std::string> initial_cloud_status(OperationKind kind, const nlohmann::json& payload) {
  if (kind != OperationKind::SaleCreate || !payload.is_object()) return std::nullopt;
  const auto member = [&](const char* name) -> const nlohmann::json* {
    auto it = payload.find(name);
    return it == payload.end() ? nullptr : &*it;
  };
  const auto* requires_dian = member("requiresDian");
  const auto* document_type = member("documentType");
  if ((requires_dian && requires_dian->is_boolean() && requires_dian->get<bool>()) ||
      (document_type && document_type->is_string() &&
       (*document_type == "electronic_invoice" || *document_type == "electronic"))) {
    return "pending_reconnect";
  }
  for (const char* name : {"fiscalStatus", "dianStatus"}) {
    if (const auto* status = member(name); status && status->is_string()) return status->get<std::string>();
  }
  return std::nullopt;
}

std::string operation_receipt(const AcceptOperation& input) {
  std::string out = "{\"operationId\":";
  append_json_string(out, input.operation_id);
  out += ",\"status\":";
  append_json_string(out, to_text(input.status));
  out += ",\"cursor\":";
  out += input.cursor ? std::to_string(*input.cursor) : "null";
  out += ",\"serverResult\":";
  out += input.server_result ? stored_json_text(*input.server_result) : "null";
  out += '}';
  return out;
}

}  // namespace

Result<OutboxOperation> OfflineStore::Impl::read_outbox(const Scope& scope, const std::string& operation_id) {
  auto q = db->query(
      "SELECT operation_id, device_sequence, device_id, kind, aggregate_key, base_version, occurred_at, "
      "payload_json, payload_hash FROM outbox WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
  if (!q.ok()) return q.error();
  sqlite_layer::Query& r = q.value();
  auto row = r.bind(1, operation_id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).step();
  if (!row.ok()) return row.error();
  if (!row.value()) return fail("operation not found in active tenant");
  const std::string kind_text = r.text(3);
  const auto kind = operation_kind_from_text(kind_text);
  if (!kind) return fail("unsupported operation kind: " + kind_text);
  auto payload = read_json_text(r.text(7));
  if (!payload.ok()) return payload.error();
  return OutboxOperation{r.text(0),
                         static_cast<std::uint64_t>(r.integer(1)),
                         r.text(2),
                         *kind,
                         r.text(4),
                         static_cast<std::uint64_t>(r.integer(5)),
                         r.text(6),
                         std::move(payload).value(),
                         r.text(8)};
}

Result<OutboxOperation> OfflineStore::outbox_by_id(const std::string& operation_id) {
  auto scope = impl_->active_scope(now());
  if (!scope.ok()) return scope.error();
  return impl_->read_outbox(scope.value(), operation_id);
}

Result<OutboxOperation> OfflineStore::enqueue(const EnqueueOperation& input) {
  Impl& s = *impl_;
  if (Status v = validate_aggregate_key(input.aggregate_key); !v.ok()) return v.error();
  auto payload_text = validated_json_text(input.payload);
  if (!payload_text.ok()) return payload_text.error();
  if (input.base_version > kMaxSafeInteger) return fail("baseVersion exceeds JavaScript's safe integer range");
  const std::string operation_id = input.operation_id ? *input.operation_id : random_uuid_v4();
  if (Status v = validate_operation_id(operation_id); !v.ok()) return v.error();

  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  const std::string hash = payload_hash(input.payload);
  const std::string occurred_at = input.occurred_at ? *input.occurred_at : now;
  if (auto parsed = parse_time(occurred_at); !parsed.ok()) return parsed.error();
  const std::string_view kind = to_text(input.kind);

  Status written = sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    {
      auto existing = s.db->query(
          "SELECT payload_hash, tenant_id, device_id, kind, aggregate_key, base_version FROM outbox "
          "WHERE operation_id=?1");
      if (!existing.ok()) return existing.error();
      sqlite_layer::Query& r = existing.value();
      auto row = r.bind(1, operation_id).step();
      if (!row.ok()) return row.error();
      if (row.value()) {
        const bool repeat = r.text(0) == hash && r.text(1) == scope.tenant_id && r.text(2) == scope.device_id &&
                            r.text(3) == kind && r.text(4) == input.aggregate_key &&
                            r.integer(5) == static_cast<std::int64_t>(input.base_version);
        if (!repeat) return fail("operationId was already used with different data or scope");
        return {};
      }
    }

    std::uint64_t sequence = 1;
    {
      auto q = s.db->query("SELECT next_sequence FROM device_sequences WHERE tenant_id=?1 AND device_id=?2");
      if (!q.ok()) return q.error();
      auto row = q.value().bind(1, scope.tenant_id).bind(2, scope.device_id).step();
      if (!row.ok()) return row.error();
      if (row.value()) {
        const std::int64_t stored = q.value().integer(0);
        if (stored < 1 || static_cast<std::uint64_t>(stored) > kMaxSafeInteger) {
          return fail("device sequence exceeds JavaScript's safe integer range");
        }
        sequence = static_cast<std::uint64_t>(stored);
      }
    }
    {
      auto q = s.db->query(
          "INSERT INTO device_sequences(tenant_id, device_id, next_sequence) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(tenant_id, device_id) DO UPDATE SET next_sequence=excluded.next_sequence");
      if (!q.ok()) return q.error();
      if (Status w = q.value().bind(1, scope.tenant_id).bind(2, scope.device_id).bind(3, sequence + 1).run(); !w.ok()) {
        return w;
      }
    }
    {
      auto q = s.db->query(
          "INSERT INTO outbox(operation_id, tenant_id, user_id, device_id, device_sequence, kind, aggregate_key, "
          "base_version, occurred_at, payload_json, payload_hash, state, attempts, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'pending', 0, ?12, ?12)");
      if (!q.ok()) return q.error();
      if (Status w = q.value()
                         .bind(1, operation_id)
                         .bind(2, scope.tenant_id)
                         .bind(3, scope.user_id)
                         .bind(4, scope.device_id)
                         .bind(5, sequence)
                         .bind(6, kind)
                         .bind(7, input.aggregate_key)
                         .bind(8, input.base_version)
                         .bind(9, occurred_at)
                         .bind(10, payload_text.value())
                         .bind(11, hash)
                         .bind(12, now)
                         .run();
          !w.ok()) {
        return w;
      }
    }
    return s.upsert_projection(scope, input.kind, input.aggregate_key, payload_text.value(), input.base_version, "pending",
                               initial_cloud_status(input.kind, input.payload), now);
  });
  if (!written.ok()) return written.error();
  return s.read_outbox(scope, operation_id);
}

Result<std::vector<OutboxOperation>> OfflineStore::claim_ready(std::uint32_t limit) {
  Impl& s = *impl_;
  const std::uint32_t batch = std::clamp<std::uint32_t>(limit, 1, kMaxClaim);
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  std::vector<std::string> claimed;
  Status marked = sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    claimed.clear();
    {
      auto q = s.db->query(
          "SELECT operation_id FROM outbox WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
          "AND (state='pending' OR (state='retry_wait' AND next_attempt_at<=?4)) "
          "ORDER BY device_sequence ASC LIMIT ?5");
      if (!q.ok()) return q.error();
      sqlite_layer::Query& r = q.value();
      r.bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, now).bind(5, std::int64_t{batch});
      for (;;) {
        auto row = r.step();
        if (!row.ok()) return row.error();
        if (!row.value()) break;
        claimed.push_back(r.text(0));
      }
    }
    for (const std::string& id : claimed) {
      auto q = s.db->query(
          "UPDATE outbox SET state='in_flight', attempts=attempts+1, updated_at=?5 "
          "WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
      if (!q.ok()) return q.error();
      if (Status w =
              q.value().bind(1, id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).bind(5, now).run();
          !w.ok()) {
        return w;
      }
    }
    return {};
  });
  if (!marked.ok()) return marked.error();

  std::vector<OutboxOperation> operations;
  operations.reserve(claimed.size());
  for (const std::string& id : claimed) {
    auto operation = s.read_outbox(scope, id);
    if (!operation.ok()) return operation.error();
    operations.push_back(std::move(operation).value());
  }
  return operations;
}

Status OfflineStore::accept(const AcceptOperation& input) {
  Impl& s = *impl_;
  if (Status v = validate_operation_id(input.operation_id); !v.ok()) return v;
  if (input.cursor && *input.cursor > kMaxSafeInteger) return fail("cursor exceeds JavaScript's safe integer range");
  if (input.server_result) {
    if (Status v = validate_json(*input.server_result); !v.ok()) return v;
  }
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  return sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    std::string kind, aggregate_key;
    {
      auto q = s.db->query(
          "SELECT kind, aggregate_key FROM outbox WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 "
          "AND device_id=?4");
      if (!q.ok()) return q.error();
      auto row =
          q.value().bind(1, input.operation_id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).step();
      if (!row.ok()) return row.error();
      if (!row.value()) return fail("operation not found in active tenant");
      kind = q.value().text(0);
      aggregate_key = q.value().text(1);
    }
    {
      auto q = s.db->query(
          "UPDATE outbox SET state='accepted', server_receipt=?5, next_attempt_at=NULL, last_error=NULL, "
          "updated_at=?6 WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4 "
          "AND state IN ('in_flight','retry_wait','pending')");
      if (!q.ok()) return q.error();
      if (Status w = q.value()
                         .bind(1, input.operation_id)
                         .bind(2, scope.tenant_id)
                         .bind(3, scope.user_id)
                         .bind(4, scope.device_id)
                         .bind(5, operation_receipt(input))
                         .bind(6, now)
                         .run();
          !w.ok()) {
        return w;
      }
    }
    {
      auto q = s.db->query(
          "UPDATE local_projections SET sync_status='accepted', cloud_status=CASE WHEN "
          "cloud_status='pending_reconnect' THEN 'pending_cloud' ELSE cloud_status END, updated_at=?6 "
          "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND kind=?4 AND aggregate_key=?5");
      if (!q.ok()) return q.error();
      if (Status w = q.value()
                         .bind(1, scope.tenant_id)
                         .bind(2, scope.user_id)
                         .bind(3, scope.device_id)
                         .bind(4, kind)
                         .bind(5, aggregate_key)
                         .bind(6, now)
                         .run();
          !w.ok()) {
        return w;
      }
    }
    if (input.cursor) return s.set_cursor(scope, *input.cursor, now);
    return {};
  });
}

Status OfflineStore::retry(const RetryOperation& input) {
  Impl& s = *impl_;
  if (Status v = validate_operation_id(input.operation_id); !v.ok()) return v;
  if (!has_non_space(input.error) || input.error.size() > kMaxReasonBytes) {
    return fail("retry error is required and must be at most 2000 characters");
  }
  const Instant current = s.current_time();
  const std::string now = format_timestamp(current);
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  std::int64_t attempts = 0;
  {
    auto q = s.db->query(
        "SELECT attempts FROM outbox WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
    if (!q.ok()) return q.error();
    auto row =
        q.value().bind(1, input.operation_id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).step();
    if (!row.ok()) return row.error();
    if (!row.value()) return fail("operation not found in active tenant");
    attempts = q.value().integer(0);
  }
  const int doublings = static_cast<int>(std::clamp<std::int64_t>(attempts, 0, 8));
  const std::chrono::seconds delay{std::min<std::int64_t>(300, std::int64_t{2} << doublings)};

  auto q = s.db->query(
      "UPDATE outbox SET state='retry_wait', next_attempt_at=?5, last_error=?6, updated_at=?7 "
      "WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
  if (!q.ok()) return q.error();
  return q.value()
      .bind(1, input.operation_id)
      .bind(2, scope.tenant_id)
      .bind(3, scope.user_id)
      .bind(4, scope.device_id)
      .bind(5, format_timestamp(current + delay))
      .bind(6, input.error)
      .bind(7, now)
      .run();
}

Status OfflineStore::conflict(const ConflictOperation& input) {
  Impl& s = *impl_;
  if (Status v = validate_operation_id(input.operation_id); !v.ok()) return v;
  if (!has_non_space(input.reason) || input.reason.size() > kMaxReasonBytes) {
    return fail("conflict reason is required and must be at most 2000 characters");
  }
  if (input.server_value) {
    if (Status v = validate_json(*input.server_value); !v.ok()) return v;
  }
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  std::optional<std::string> server_value;
  if (input.server_value) server_value = stored_json_text(*input.server_value);
  auto q = s.db->query(
      "UPDATE outbox SET state='conflict', last_error=?5, server_value_json=?6, updated_at=?7 "
      "WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
  if (!q.ok()) return q.error();
  if (Status w = q.value()
                     .bind(1, input.operation_id)
                     .bind(2, scope.tenant_id)
                     .bind(3, scope.user_id)
                     .bind(4, scope.device_id)
                     .bind(5, input.reason)
                     .bind(6, server_value)
                     .bind(7, now)
                     .run();
      !w.ok()) {
    return w;
  }
  if (s.db->changes() == 0) return fail("operation not found in active tenant");
  return {};
}

Result<SyncStatus> OfflineStore::status() {
  Impl& s = *impl_;
  auto scope_result = s.active_scope(now());
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();
  SyncStatus result;

  const auto to_count = [](std::int64_t n) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, 0xFFFFFFFF));
  };
  {
    auto q = s.db->query(
        "SELECT cursor FROM sync_cursors WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND stream='core'");
    if (!q.ok()) return q.error();
    auto row = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).step();
    if (!row.ok()) return row.error();
    if (row.value()) result.cursor = static_cast<std::uint64_t>(std::max<std::int64_t>(0, q.value().integer(0)));
  }
  {
    auto q = s.db->query(
        "SELECT COUNT(*) FROM local_projections WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
        "AND kind='sale.create' AND cloud_status IN ('pending_reconnect','pending_cloud')");
    if (!q.ok()) return q.error();
    auto row = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).step();
    if (!row.ok()) return row.error();
    if (row.value()) result.dian_pending_cloud = to_count(q.value().integer(0));
  }
  {
    auto q = s.db->query(
        "SELECT state, COUNT(*) FROM outbox WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
        "AND state IN ('pending','in_flight','retry_wait','conflict','failed') GROUP BY state");
    if (!q.ok()) return q.error();
    sqlite_layer::Query& r = q.value();
    r.bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id);
    for (;;) {
      auto row = r.step();
      if (!row.ok()) return row.error();
      if (!row.value()) break;
      const std::string state = r.text(0);
      const std::uint32_t n = to_count(r.integer(1));
      if (state == "pending") result.pending = n;
      else if (state == "in_flight") result.in_flight = n;
      else if (state == "retry_wait") result.retry_wait = n;
      else if (state == "conflict") result.conflicts = n;
      else if (state == "failed") result.failed = n;
    }
  }
  return result;
}

}  // namespace qpos::offline_store
