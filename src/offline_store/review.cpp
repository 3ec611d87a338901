// The review of operations in conflict: listing them and giving one up.

#include "json_text.h"
#include "store_impl.h"
#include "text_rules.h"

namespace qpos::offline_store {

namespace {

// Bound as the LIMIT of the listing. With 150 conflicts, the 100 with the lowest device sequence
// are returned, and the rest show up as earlier ones leave the conflict state.
constexpr std::int64_t kMaxReview = 100;

}  // namespace

// Works in two passes: the query collects the ids and the conflict's own fields, then read_outbox
// loads each full operation. `ids` and `out` grow together, so the same index means the same row
// in both.
Result<std::vector<ConflictedOperation>> OfflineStore::conflicts() {
  Impl& s = *impl_;
  auto scope_result = s.active_scope(now());
  // Without a live session and grant the call fails, so an empty list means that nothing is in
  // conflict.
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  std::vector<std::string> ids;
  std::vector<ConflictedOperation> out;
  {
    // ifnull turns a missing last_error into an empty reason, because column 1 is read as plain
    // text.
    auto q = s.db->query(
        "SELECT operation_id, ifnull(last_error, ''), server_value_json, updated_at FROM outbox "
        "WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3 AND state='conflict' "
        "ORDER BY device_sequence ASC LIMIT ?4");
    if (!q.ok()) return q.error();
    sqlite_layer::Query& r = q.value();
    r.bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).bind(4, kMaxReview);
    for (;;) {
      auto row = r.step();
      if (!row.ok()) return row.error();
      if (!row.value()) break;
      ConflictedOperation item;
      ids.push_back(r.text(0));
      item.reason = r.text(1);
      if (auto stored = r.optional_text(2)) {
        // A stored value that no longer reads is left out rather than hiding the operation.
        if (auto value = read_json_text(*stored); value.ok()) item.server_value = std::move(value).value();
      }
      item.updated_at = r.text(3);
      out.push_back(std::move(item));
    }
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto operation = s.read_outbox(scope, ids[i]);
    // An operation that cannot be read fails the whole listing, unlike an unreadable server value
    // above.
    if (!operation.ok()) return operation.error();
    out[i].operation = std::move(operation).value();
  }
  return out;
}

// Closes a conflict locally and keeps its row. The table's state check has no value for
// "dismissed", so the row becomes 'accepted' and its receipt tells it apart.
Status OfflineStore::dismiss(const std::string& operation_id) {
  Impl& s = *impl_;
  if (Status v = validate_operation_id(operation_id); !v.ok()) return v;
  const std::string now = this->now();
  auto scope_result = s.active_scope(now);
  if (!scope_result.ok()) return scope_result.error();
  const Scope& scope = scope_result.value();

  // No server answer exists here, so cursor and serverResult are null.
  std::string receipt = "{\"operationId\":";
  append_json_string(receipt, operation_id);
  receipt += ",\"status\":\"dismissed\",\"cursor\":null,\"serverResult\":null}";
  // The check and the update share one transaction, so the state that was read is the state that
  // gets changed.
  return sqlite_layer::in_transaction(*s.db, [&]() -> Status {
    std::string state;
    {
      auto q = s.db->query(
          "SELECT state FROM outbox WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4");
      if (!q.ok()) return q.error();
      auto row = q.value().bind(1, operation_id).bind(2, scope.tenant_id).bind(3, scope.user_id).bind(4, scope.device_id).step();
      if (!row.ok()) return row.error();
      if (!row.value()) return fail("operation not found in active tenant");
      state = q.value().text(0);
    }
    if (state != "conflict") return fail("only an operation in conflict can be dismissed");
    // The reason stays in last_error: the review's record of why it was given up.
    auto q = s.db->query(
        "UPDATE outbox SET state='accepted', server_receipt=?5, next_attempt_at=NULL, updated_at=?6 "
        "WHERE operation_id=?1 AND tenant_id=?2 AND user_id=?3 AND device_id=?4 AND state='conflict'");
    if (!q.ok()) return q.error();
    return q.value()
        .bind(1, operation_id)
        .bind(2, scope.tenant_id)
        .bind(3, scope.user_id)
        .bind(4, scope.device_id)
        .bind(5, receipt)
        .bind(6, now)
        .run();
  });
}

}  // namespace qpos::offline_store
