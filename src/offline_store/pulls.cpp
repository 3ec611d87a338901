// Applying pulled remote changes to the local projections, and reading one.

#include <unordered_map>

#include "json_text.h"
#include "store_impl.h"

namespace qpos::offline_store {

namespace {

// Inclusive limit: a batch of 1000 passes and one of 1001 is refused. The message in apply_pull
// spells the number out, so both have to change together.
constexpr std::size_t kMaxPullEvents = 1000;

// The server's fiscal status of a pulled aggregate, if it carries one.
std::optional<std::string> pulled_cloud_status(const nlohmann::json& payload) {
  // List order is precedence. A value that is not a string is skipped instead of ending the
  // search, so {"fiscalStatus": 3, "dianStatus": "sent"} yields "sent".
  for (const char* name : {"fiscalStatus", "dianStatus"}) {
    auto it = payload.find(name);
    if (it != payload.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

// Marks one of this device's operations as answered by the service, with the
// pulled change as its result; inside the caller's transaction. The receipt
// has the shape an accepted push answer leaves.
Status accept_from_pull(OfflineStore::Impl& s, const Scope& scope, const std::string& operation_id,
                        const std::string& payload_text, const std::string& now) {
  std::string receipt = "{\"operationId\":";
  append_json_string(receipt, operation_id);
  receipt += ",\"status\":\"applied\",\"cursor\":null,\"serverResult\":";
  receipt += payload_text;
  receipt += '}';
  auto q = s.db->query(
      "UPDATE outbox SET state='accepted', server_receipt=?5, next_attempt_at=NULL, last_error=NULL, "
      "server_value_json=NULL, updated_at=?6 WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 "
      "AND device_id=?4 AND state IN ('pending','in_flight','retry_wait','conflict')");
  if (!q.ok()) return q.error();
  return q.value()
      .bind(1, operation_id)
      .bind(2, scope.tenant_id)
      .bind(3, scope.user_id)
      .bind(4, scope.device_id)
      .bind(5, receipt)
      .bind(6, now)
      .run();
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

Status OfflineStore::apply_pull(const PullBatch& batch) {
  Impl& s = *impl_;
  if (batch.next_cursor > kMaxSafeInteger) return fail("cursor exceeds JavaScript's safe integer range");
  if (batch.events.size() > kMaxPullEvents) return fail("pull batch cannot contain more than 1000 changes");
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  return sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    // This device's operations the service has not answered yet, read once for
    // the whole batch and kept current while the batch is applied.
    struct Unsynced {
      std::string operation_id;  // as the store keeps it
      std::string aggregate_key;
    };
    std::unordered_map<std::string, Unsynced> unsynced_by_operation;  // by lower-case id
    std::unordered_map<std::string, std::size_t> unsynced_per_key;
    {
      auto q = s.db->query(
          "SELECT lower(operation_id), operation_id, aggregate_key FROM outbox WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
          "AND state IN ('pending','in_flight','retry_wait','conflict')");
      if (!q.ok()) return q.error();
      sqlite_layer::Query& r = q.value();
      r.bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id);
      for (;;) {
        auto row = r.step();
        if (!row.ok()) return row.error();
        if (!row.value()) break;
        unsynced_by_operation.emplace(r.text(0), Unsynced{r.text(1), r.text(2)});
        ++unsynced_per_key[r.text(2)];
      }
    }
    for (const RemoteChange& event : batch.events) {
      if (Status v = validate_aggregate_key(event.aggregate_key); !v.ok()) return v;
      auto payload_text = validated_json_text(event.payload);
      if (!payload_text.ok()) return payload_text.error();
      if (event.aggregate_version > kMaxSafeInteger) {
        return fail("aggregateVersion exceeds JavaScript's safe integer range");
      }
      // A change the service recorded for one of this device's own operations
      // is that operation's answer coming back by another way (the push answer
      // was lost, or it arrived first): the operation is done, never a conflict.
      bool own = false;
      if (event.operation_id) {
        std::string id = ascii_lower(*event.operation_id);
        if (auto it = unsynced_by_operation.find(id); it != unsynced_by_operation.end()) {
          if (Status w = accept_from_pull(s, scope, it->second.operation_id, payload_text.value(), now); !w.ok()) {
            return w;
          }
          if (--unsynced_per_key[it->second.aggregate_key] == 0) unsynced_per_key.erase(it->second.aggregate_key);
          unsynced_by_operation.erase(it);
          own = true;
        } else {
          auto known = s.db->query(
              "SELECT 1 FROM outbox WHERE lower(operation_id)=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
          if (!known.ok()) return known.error();
          auto row = known.value().bind(1, id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).step();
          if (!row.ok()) return row.error();
          own = row.value();
        }
      }
      const bool overlaps = unsynced_per_key.count(event.aggregate_key) != 0;
      if (!overlaps) {
        if (Status w = s.upsert_projection(scope, event.kind, event.aggregate_key, payload_text.value(),
                                           event.aggregate_version, "synced", pulled_cloud_status(event.payload), now);
            !w.ok()) {
          return w;
        }
        continue;
      }
      // Later operations of this device on the same aggregate still wait: the
      // local projection already holds what they made, and stays.
      if (own) continue;
      auto q = s.db->query(
          "UPDATE outbox SET state='conflict', last_error='remote change overlaps unsynced local change', "
          "server_value_json=?5, updated_at=?6 WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
          "AND aggregate_key=?4 AND state IN ('pending','in_flight','retry_wait')");
      if (!q.ok()) return q.error();
      if (Status w = q.value()
                         .bind(1, scope.tenant_id)
                         .bind(2, scope.user_id)
                         .bind(3, scope.device_id)
                         .bind(4, event.aggregate_key)
                         .bind(5, payload_text.value())
                         .bind(6, now)
                         .run();
          !w.ok()) {
        return w;
      }
    }
    return s.set_cursor(scope, batch.next_cursor, now);
  });
}

Result<std::optional<Projection>> OfflineStore::projection(OperationKind kind, const std::string& aggregate_key) {
  Impl& s = *impl_;
  if (Status v = validate_aggregate_key(aggregate_key); !v.ok()) return v.error();
  auto scope_result = s.active_scope(now());
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  auto q = s.db->query(
      "SELECT value_json, revision, sync_status, cloud_status FROM local_projections "
      "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND kind=?4 AND aggregate_key=?5");
  if (!q.ok()) return q.error();
  sqlite_layer::Query& r = q.value();
  auto row = r.bind(1, scope.tenant_id)
                 .bind(2, scope.user_id)
                 .bind(3, scope.device_id)
                 .bind(4, to_text(kind))
                 .bind(5, aggregate_key)
                 .step();
  if (!row.ok()) return row.error();
  if (!row.value()) return std::optional<Projection>();
  auto value = read_json_text(r.text(0));
  return std::optional<Projection>(Projection{kind, aggregate_key,
                                              value.ok() ? std::move(value).value() : nlohmann::json(),
                                              static_cast<std::uint64_t>(std::max<std::int64_t>(0, r.integer(1))),
                                              r.text(2), r.optional_text(3)});
}

}  // namespace qpos::offline_store
