// The server side of the desktop outbox: devices, exactly-once push, paged pull.
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/clock.h"
#include "offline/push_rules.h"
#include "store/sql_store_impl.h"

namespace qpos::service::sql {
namespace {
using nlohmann::json;

// A device pushing from the session and user it already has: only the time
// it was seen changes, and its indexes are left alone.
bool same_session(const DeviceRegistration& d) { return d.name.empty() && d.platform.empty() && !d.session_id.empty(); }

// Where the pulls of a device pushing from its own session stand, read
// without taking its row; none for any other device.
std::optional<std::uint64_t> known_cursor(Db& db, const DeviceRegistration& d) {
  if (!same_session(d)) return std::nullopt;
  Stmt s(db,
         "SELECT pull_cursor FROM offline_devices WHERE tenant_id = ?1 AND device_id = ?2 AND user_id = ?3 "
         "AND session_id = ?4");
  s.bind(1, d.tenant_id).bind(2, d.device_id).bind(3, d.user_id).bind(4, d.session_id);
  if (!s.step()) return std::nullopt;
  return static_cast<std::uint64_t>(s.integer(0));
}

// Registers the device (or notes it was seen) and answers where its pulls
// stand. With the position already `known` (known_cursor) only the time seen
// is written, sent ahead with the commit.
std::uint64_t upsert_device(Db& db, const DeviceRegistration& d, const std::string& now,
                            std::optional<std::uint64_t> known = std::nullopt) {
  if (known) {
    Stmt seen(db,
              "UPDATE offline_devices SET last_seen_at = ?5 WHERE tenant_id = ?1 AND device_id = ?2 "
              "AND user_id = ?3 AND session_id = ?4");
    seen.bind(1, d.tenant_id).bind(2, d.device_id).bind(3, d.user_id).bind(4, d.session_id).bind(5, now);
    seen.run_later();
    return *known;
  }
  if (same_session(d)) {
    Stmt seen(db,
              "UPDATE offline_devices SET last_seen_at = ?5 WHERE tenant_id = ?1 AND device_id = ?2 "
              "AND user_id = ?3 AND session_id = ?4 RETURNING pull_cursor");
    seen.bind(1, d.tenant_id).bind(2, d.device_id).bind(3, d.user_id).bind(4, d.session_id).bind(5, now);
    if (seen.step()) {
      const auto cursor = static_cast<std::uint64_t>(seen.integer(0));
      seen.run();
      return cursor;
    }
  }
  Stmt s(db,
         "INSERT INTO offline_devices (tenant_id, device_id, user_id, session_id, name, platform, "
         "registered_at, last_seen_at) VALUES (?1, ?2, ?3, NULLIF(?4, ''), ?5, ?6, ?7, ?7) "
         "ON CONFLICT (tenant_id, device_id) DO UPDATE SET user_id = excluded.user_id, "
         "session_id = COALESCE(excluded.session_id, offline_devices.session_id), "
         "name = CASE WHEN excluded.name = '' THEN offline_devices.name ELSE excluded.name END, "
         "platform = CASE WHEN excluded.platform = '' THEN offline_devices.platform "
         "ELSE excluded.platform END, last_seen_at = excluded.last_seen_at RETURNING pull_cursor");
  s.bind(1, d.tenant_id).bind(2, d.device_id).bind(3, d.user_id).bind(4, d.session_id);
  s.bind(5, d.name).bind(6, d.platform).bind(7, now);
  if (!s.step()) throw std::runtime_error("device not recorded");
  const auto cursor = static_cast<std::uint64_t>(s.integer(0));
  s.run();
  return cursor;
}

std::optional<RecordedOperation> recorded_operation(Db& db, const std::string& tenant_id,
                                                    const std::string& operation_id) {
  // The payload is kept once, in the operation's change event; operations
  // recorded before that carry their own copy.
  Stmt s(db,
         "SELECT o.payload_hash, o.kind, o.aggregate_key, o.base_version, "
         "CASE WHEN o.payload_json = '' THEN COALESCE(e.payload_json, '') ELSE o.payload_json END, "
         "o.server_result FROM offline_operations o LEFT JOIN change_events e ON e.cursor = o.event_cursor "
         "WHERE o.tenant_id = ?1 AND o.operation_id = ?2");
  s.bind(1, tenant_id).bind(2, operation_id);
  if (!s.step()) return std::nullopt;
  auto payload = json::parse(s.text(4), nullptr, false);
  auto result = json::parse(s.text(5), nullptr, false);
  return RecordedOperation{s.text(0),
                           s.text(1),
                           s.text(2),
                           static_cast<std::uint64_t>(s.integer(3)),
                           payload.is_discarded() ? json::object() : payload,
                           result.is_discarded() ? json::object() : result};
}

AggregateState aggregate_state(Db& db, const std::string& tenant_id, const OfflineOperation& op) {
  AggregateState state;
  Stmt s(db,
         "SELECT version, kind, value_json, last_device_id, other_writer_version FROM offline_aggregates "
         "WHERE tenant_id = ?1 AND aggregate_key = ?2");
  s.bind(1, tenant_id).bind(2, op.aggregate_key);
  if (!s.step()) return state;
  state.version = static_cast<std::uint64_t>(s.integer(0));
  state.kind = s.text(1);
  auto value = json::parse(s.text(2), nullptr, false);
  state.value = value.is_discarded() ? json::object() : value;
  // Only a change that this device did not make itself counts against it: a
  // device that queued two sales on one branch built both on the same version.
  // The newest version not written by this device is the current one, unless
  // this device wrote last; then it is the highest one written before by others.
  auto last_device = s.optional_text(3);
  auto newest_by_others = last_device && *last_device == op.device_id
                              ? static_cast<std::uint64_t>(s.integer(4))
                              : state.version;
  state.changed_elsewhere_since_base = op.base_version < newest_by_others;
  return state;
}

// The business effect of the operation's kind, when an area owns that kind.
// It runs under a savepoint so that a refused effect leaves nothing behind
// while the rest of the batch goes on.
std::optional<PushResult> run_effect(Db& db, const PushBatch& batch, const OfflineOperation& op,
                                     const std::string& now, json& effect_result) {
  for (const auto& area : service_modules()) {
    auto effect = area.offline_effects.find(op.kind);
    if (effect == area.offline_effects.end()) continue;
    db.exec_later("SAVEPOINT offline_effect");
    Result<json> outcome = [&]() -> Result<json> {
      try {
        return effect->second(db, OfflineEffectInput{batch, op, now});
      } catch (...) {
        db.exec("ROLLBACK TO offline_effect; RELEASE offline_effect");
        throw;
      }
    }();
    if (!outcome) {
      db.exec("ROLLBACK TO offline_effect; RELEASE offline_effect");
      PushResult r;
      r.operation_id = op.id;
      r.status = "rejected";
      r.message = outcome.error().message;
      return r;
    }
    db.exec_later("RELEASE offline_effect");
    effect_result = *outcome;
    return std::nullopt;
  }
  return std::nullopt;
}

PushResult apply(Db& db, const PushBatch& batch, const OfflineOperation& op, const std::string& now) {
  json effect_result;
  if (auto refused = run_effect(db, batch, op, now, effect_result)) return std::move(*refused);
  const std::string payload = op.payload.dump();
  // Events of one tenant are numbered in the order they commit, so that a
  // pull that saw one event has seen every earlier one: beside other pushes,
  // the tenant's events are written one transaction at a time from here on.
  // From here to the commit the stream is held: the lock and the version go
  // with the event's insert, one round trip, and the operation's record with
  // the commit.
  db.lock_rows({"change-events:" + batch.tenant_id});
  // The version is counted in the row itself: two sales appended side by side
  // to one branch's stream each get their own. A new writer leaves the
  // version before its own as the newest one by others.
  Stmt agg(db,
           "INSERT INTO offline_aggregates (tenant_id, aggregate_key, kind, version, value_json, "
           "updated_at, last_device_id, other_writer_version) VALUES (?1, ?2, ?3, 1, ?4, ?5, ?6, 0) "
           "ON CONFLICT (tenant_id, aggregate_key) DO UPDATE SET kind = excluded.kind, "
           "version = offline_aggregates.version + 1, value_json = excluded.value_json, "
           "updated_at = excluded.updated_at, "
           "other_writer_version = CASE WHEN offline_aggregates.last_device_id = excluded.last_device_id "
           "THEN offline_aggregates.other_writer_version ELSE offline_aggregates.version END, "
           "last_device_id = excluded.last_device_id");
  agg.bind(1, batch.tenant_id).bind(2, op.aggregate_key).bind(3, op.kind);
  agg.bind(4, payload).bind(5, now).bind(6, op.device_id);
  agg.run_later();

  Stmt event(db,
             "INSERT INTO change_events (tenant_id, kind, aggregate_key, aggregate_version, "
             "payload_json, device_id, operation_id, occurred_at, recorded_at) "
             "VALUES (?1, ?2, ?3, (SELECT version FROM offline_aggregates WHERE tenant_id = ?1 "
             "AND aggregate_key = ?3), ?4, ?5, ?6, ?7, ?8) RETURNING cursor, aggregate_version");
  event.bind(1, batch.tenant_id).bind(2, op.kind).bind(3, op.aggregate_key).bind(4, payload);
  event.bind(5, op.device_id).bind(6, op.id).bind(7, op.occurred_at).bind(8, now);
  if (!event.step()) throw std::runtime_error("change event not recorded");
  auto event_cursor = static_cast<std::uint64_t>(event.integer(0));
  const auto version = static_cast<std::uint64_t>(event.integer(1));
  event.run();

  json server_result = applied_result(op, version, event_cursor);
  if (effect_result.is_object())
    for (auto& [k, v] : effect_result.items())
      if (!server_result.contains(k)) server_result[k] = v;
  Stmt rec(db,
           "INSERT INTO offline_operations (tenant_id, operation_id, device_id, user_id, "
           "device_sequence, kind, aggregate_key, base_version, occurred_at, payload_hash, "
           "payload_json, event_cursor, server_result, received_at) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  rec.bind(1, batch.tenant_id).bind(2, op.id).bind(3, op.device_id).bind(4, batch.user_id);
  rec.bind(5, static_cast<std::int64_t>(op.sequence)).bind(6, op.kind).bind(7, op.aggregate_key);
  rec.bind(8, static_cast<std::int64_t>(op.base_version)).bind(9, op.occurred_at);
  rec.bind(10, op.payload_hash).bind(11, "");  // the payload is kept in the change event
  rec.bind(12, static_cast<std::int64_t>(event_cursor)).bind(13, server_result.dump());
  rec.bind(14, now).run_later();

  PushResult r;
  r.operation_id = op.id;
  r.status = "applied";
  r.server_result = std::move(server_result);
  return r;
}

}  // namespace

Status SqlStore::register_device(const DeviceRegistration& device) {
  auto db = pool_.acquire();
  Transaction tx(*db, beside_others);  // one upsert of the device's own row
  upsert_device(*db, device, rfc3339_now());
  tx.commit();
  return done();
}

Result<std::vector<PushResult>> SqlStore::push(const PushBatch& batch) {
  auto db = pool_.acquire();
  // One sale appended to its branch's stream (a counter online pushes each
  // sale as it is made) runs beside the other pushes: what it reads before
  // writing is its operation id and what its sale locks. Anything else takes
  // the writer's turn whole, so a backlog of many operations never holds some
  // rows while it waits for others.
  const bool beside = batch.operations.size() <= 1 &&
                      std::all_of(batch.operations.begin(), batch.operations.end(),
                                  [](const OfflineOperation& op) { return appends_to_branch_sales(op); });
  std::optional<Transaction> tx;
  if (beside) {
    tx.emplace(*db, beside_others);
    for (const auto& op : batch.operations) db->lock_rows({"offline-operation:" + batch.tenant_id + ":" + op.id});
  } else {
    tx.emplace(*db);
  }
  auto now = rfc3339_now();
  // A device that pushes before registering is registered on the way. The
  // cursor handed back is where this device's pulls stand, so that the
  // desktop store never jumps over changes of other devices it has not pulled.
  // The device's row is
  // written last: held from the start, it made two pushes of one device wait
  // for each other's whole sale, and a push waiting for its business's
  // document counter (Db::queue_for) must hold no row that the one before it
  // writes after the counter.
  const DeviceRegistration device{batch.tenant_id, batch.device_id, batch.user_id, batch.session_id, "", ""};
  const auto known = known_cursor(*db, device);

  std::vector<PushResult> results;
  results.reserve(batch.operations.size());
  for (const auto& op : batch.operations) {
    auto recorded = recorded_operation(*db, batch.tenant_id, op.id);
    auto state = recorded ? AggregateState{} : aggregate_state(*db, batch.tenant_id, op);
    auto refused = decide_push(batch, op, recorded, state);
    PushResult r = refused ? std::move(*refused) : apply(*db, batch, op, now);
    results.push_back(std::move(r));
  }
  const std::uint64_t cursor = upsert_device(*db, device, now, known);
  for (auto& r : results) r.cursor = cursor;
  tx->commit();
  return results;
}

Result<PullPage> SqlStore::pull(const std::string& tenant_id, const std::string& session_id,
                                   std::uint64_t cursor, std::size_t limit) {
  auto db = pool_.acquire();
  // The page is read from one snapshot without waiting for writers.
  std::optional<Transaction> snapshot(std::in_place, *db, false);
  Stmt s(*db,
         "SELECT cursor, kind, aggregate_key, aggregate_version, payload_json, server_result_json, "
         "operation_id, device_id, occurred_at, recorded_at FROM change_events "
         "WHERE tenant_id = ?1 AND cursor > ?2 ORDER BY cursor LIMIT ?3");
  s.bind(1, tenant_id).bind(2, static_cast<std::int64_t>(cursor));
  s.bind(3, static_cast<std::int64_t>(limit) + 1);
  PullPage page;
  page.next_cursor = cursor;
  std::size_t count = 0;
  while (s.step()) {
    if (count == limit) {
      page.has_more = true;
      break;
    }
    ++count;
    auto payload = json::parse(s.text(4), nullptr, false);
    json event = {{"cursor", s.integer(0)},
                  {"kind", s.text(1)},
                  {"aggregateKey", s.text(2)},
                  {"aggregateVersion", s.integer(3)},
                  {"payload", payload.is_discarded() ? json::object() : payload},
                  {"operationId", s.optional_text(6) ? json(s.text(6)) : json(nullptr)},
                  {"deviceId", s.optional_text(7) ? json(s.text(7)) : json(nullptr)},
                  {"occurredAt", s.text(8)},
                  {"recordedAt", s.text(9)}};
    if (auto server = s.optional_text(5)) {
      auto parsed = json::parse(*server, nullptr, false);
      if (!parsed.is_discarded() && !parsed.is_null()) event["serverResult"] = parsed;
    }
    page.events.push_back(std::move(event));
    page.next_cursor = static_cast<std::uint64_t>(s.integer(0));
  }
  s.reset();
  snapshot->commit();
  snapshot.reset();
  if (!session_id.empty()) {
    // The cursor a device asks from is one it has applied: remember it as
    // its position. One statement on the device's own row: beside others.
    Transaction tx(*db, beside_others);
    Stmt pos(*db,
             "UPDATE offline_devices SET pull_cursor = ?3, last_seen_at = ?4 "
             "WHERE tenant_id = ?1 AND session_id = ?2");
    pos.bind(1, tenant_id).bind(2, session_id).bind(3, static_cast<std::int64_t>(cursor));
    pos.bind(4, rfc3339_now()).run();
    tx.commit();
  }
  return page;
}

}  // namespace qpos::service::sql
