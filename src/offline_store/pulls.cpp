// Applying pulled remote changes to the local projections, and reading one.

#include <unordered_set>

#include "json_text.h"
#include "store_impl.h"

namespace quarvel::offline_store {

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

}  // namespace

// The batch is all or nothing: its events and the cursor are written in one transaction, and a
// failure returned from the lambda undoes what earlier events wrote. Limits and the active session
// are checked first, so those refusals never open a transaction.
Status OfflineStore::apply_pull(const PullBatch& batch) {
  Impl& s = *impl_;
  if (batch.next_cursor > kMaxSafeInteger) return fail("cursor exceeds JavaScript's safe integer range");
  if (batch.events.size() > kMaxPullEvents) return fail("pull batch cannot contain more than 1000 changes");
  // One timestamp serves the whole batch. The local hides the member function of the same name,
  // hence the explicit this.
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.failure();
  const Scope& scope = scope_result.value();

  return sqlite::in_transaction(*s.db, [&]() -> Status {
    // The overlap test, once for the whole batch: turning pending rows into
    // conflicts keeps their keys in this set, so it holds for every event.
    std::unordered_set<std::string> unsynced_keys;
    {
      // Rows already in conflict count as unsynced here, although the UPDATE below skips them;
      // without them a later pull would overwrite the local value of an unresolved key. Kind is
      // not selected, so a cash.open change also overlaps a pending sale.create under the same
      // key.
      auto q = s.db->query(
          "SELECT DISTINCT aggregate_key FROM outbox WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
          "AND state IN ('pending','in_flight','retry_wait','conflict')");
      if (!q.ok()) return q.failure();
      sqlite::Query& r = q.value();
      r.bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id);
      for (;;) {
        auto row = r.step();
        if (!row.ok()) return row.failure();
        if (!row.value()) break;
        unsynced_keys.insert(r.text(0));
      }
    }
    for (const RemoteChange& event : batch.events) {
      // Events are validated as the loop reaches them, not up front. A bad third event is
      // therefore found after two were written, and the rollback has to remove those.
      if (Status v = validate_aggregate_key(event.aggregate_key); !v.ok()) return v;
      auto payload_text = validated_json_text(event.payload);
      if (!payload_text.ok()) return payload_text.failure();
      if (event.aggregate_version > kMaxSafeInteger) {
        return fail("aggregateVersion exceeds JavaScript's safe integer range");
      }
      const bool overlaps = unsynced_keys.count(event.aggregate_key) != 0;
      if (!overlaps) {
        // No local work is waiting on this key, so the server's value goes in as synced. A version
        // older than the stored one is ignored without error, and an empty cloud status leaves the
        // stored one in place.
        if (Status w = s.upsert_projection(scope, event.kind, event.aggregate_key, payload_text.value(),
                                           event.aggregate_version, "synced", pulled_cloud_status(event.payload), now);
            !w.ok()) {
          return w;
        }
        continue;
      }
      // The projection keeps the local value and the server's payload is parked on the outbox
      // rows. Rows already in conflict do not match, so they keep the first server value they
      // received; matching no row at all is not an error.
      auto q = s.db->query(
          "UPDATE outbox SET state='conflict', last_error='remote change overlaps unsynced local change', "
          "server_value_json=?5, updated_at=?6 WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 "
          "AND aggregate_key=?4 AND state IN ('pending','in_flight','retry_wait')");
      if (!q.ok()) return q.failure();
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
    // Written last and in the same transaction, so the stored cursor cannot move past changes that
    // were not saved. Conflicting events count as handled and do not hold it back.
    return s.set_cursor(scope, batch.next_cursor, now);
  });
}

// The key is checked before the session, so a malformed key is reported even when nobody is logged
// in.
Result<std::optional<Projection>> OfflineStore::projection(OperationKind kind, const std::string& aggregate_key) {
  Impl& s = *impl_;
  if (Status v = validate_aggregate_key(aggregate_key); !v.ok()) return v.failure();
  auto scope_result = s.active_scope(now());
  if (!scope_result.ok()) return scope_result.failure();
  const Scope& scope = scope_result.value();

  auto q = s.db->query(
      "SELECT value_json, revision, sync_status, cloud_status FROM local_projections "
      "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND kind=?4 AND aggregate_key=?5");
  if (!q.ok()) return q.failure();
  sqlite::Query& r = q.value();
  auto row = r.bind(1, scope.tenant_id)
                 .bind(2, scope.user_id)
                 .bind(3, scope.device_id)
                 .bind(4, to_text(kind))
                 .bind(5, aggregate_key)
                 .step();
  if (!row.ok()) return row.failure();
  // A projection that was never written is a success holding an empty optional, which callers must
  // tell apart from a failure.
  if (!row.value()) return std::optional<Projection>();
  auto value = read_json_text(r.text(0));
  // Stored text that does not parse becomes a null value, so the row's version and statuses stay
  // readable. The clamp comes before the cast because a revision of -1 would otherwise turn into a
  // huge unsigned version.
  return std::optional<Projection>(Projection{kind, aggregate_key,
                                              value.ok() ? std::move(value).value() : nlohmann::json(),
                                              static_cast<std::uint64_t>(std::max<std::int64_t>(0, r.integer(1))),
                                              r.text(2), r.optional_text(3)});
}

}  // namespace quarvel::offline_store
