/*
 * Drives the store's pull path against a real store and checks what each batch leaves behind. Each
 * test builds RemoteChange events, sends them through apply_pull, then reads the result back as
 * projections, as status counts or by raw SQL on the outbox. Whether an event overwrites,
 * conflicts or settles something depends on the outbox: a change without a known operation id
 * conflicts with unsynced local work on its key, while one carrying a local operation's id accepts
 * that operation. Tests that need local work must enqueue it before the pull, and the controllable
 * clock moves only where a test advances it.
 */
#include "test_support.h"

#include <cctype>

namespace qpos::offline_store::testing {
namespace {

using namespace std::chrono;
using nlohmann::json;

class PullTest : public StoreTest {
 protected:
  // The session is granted last, on top of the base set-up. Without an active session both
  // apply_pull and projection answer "no active offline session", as ProjectionQuery shows after
  // its logout.
  void SetUp() override {
    StoreTest::SetUp();
    grant();
  }
  // Leaves operation_id empty, so the store has nothing to tie the event to a local operation and
  // must treat it as a change made elsewhere.
  static RemoteChange change(const std::string& key, std::uint64_t version, json payload = {{"v", 1}},
                             OperationKind kind = OperationKind::SaleCreate) {
    return RemoteChange{kind, key, version, std::move(payload), std::nullopt};
  }
  // The service's change for one of this store's own operations.
  static RemoteChange own(const std::string& operation_id, const std::string& key, std::uint64_t version,
                          json payload = {{"number", "REM-1"}}) {
    return RemoteChange{OperationKind::SaleCreate, key, version, std::move(payload), operation_id};
  }
  // Folds the Status into text so that one comparison checks both success and the exact failure
  // message.
  std::string apply(std::uint64_t cursor, std::vector<RemoteChange> events) {
    Status applied = store_->apply_pull(PullBatch{cursor, std::move(events)});
    return applied.ok() ? "ok" : applied.error().message;
  }
  // A failed query also yields nullopt, but it marks the test as failed first, so an empty answer
  // in a passing test means that no row exists. The error is read only when the expectation fails.
  std::optional<Projection> projection(const std::string& key, OperationKind kind = OperationKind::SaleCreate) {
    auto p = store_->projection(kind, key);
    EXPECT_TRUE(p.ok()) << p.error().message;
    return p.ok() ? p.value() : std::nullopt;
  }
  // Flattens projections, outbox states and cursors into one string, so equal strings before and
  // after a call show that none of these was written. Columns such as last_error and updated_at
  // are not part of it, and a change in those alone goes unnoticed.
  std::string fingerprint() {
    return sql("SELECT group_concat(x, ';') FROM (SELECT aggregate_key || ':' || revision || ':' || value_json || ':' || "
               "sync_status AS x FROM local_projections UNION ALL SELECT operation_id || ':' || state FROM outbox "
               "UNION ALL SELECT 'cursor:' || cursor FROM sync_cursors)")[0];
  }
};

TEST_F(PullTest, EmptyBatchStoresTheCursor) {
  EXPECT_EQ(apply(42, {}), "ok");
  EXPECT_EQ(store_->status().value().cursor, 42u);
  EXPECT_EQ(apply(7, {}), "ok");  // a lower cursor replaces it too
  EXPECT_EQ(store_->status().value().cursor, 7u);
  EXPECT_EQ(apply(kMaxSafeInteger, {}), "ok");
  // The bound itself is accepted and one above it is refused; the refused batch leaves the stored
  // cursor at the bound.
  EXPECT_EQ(apply(kMaxSafeInteger + 1, {}), "cursor exceeds JavaScript's safe integer range");
  EXPECT_EQ(store_->status().value().cursor, kMaxSafeInteger);
}

TEST_F(PullTest, AppliesEventsAsSyncedProjections) {
  EXPECT_EQ(apply(3, {change("sale:1", 2, {{"total", 10}, {"fiscalStatus", "accepted_by_dian"}}),
                      change("cash:1", 1, {{"open", true}}, OperationKind::CashOpen)}),
            "ok");
  auto p = projection("sale:1");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value, (json{{"total", 10}, {"fiscalStatus", "accepted_by_dian"}}));
  EXPECT_EQ(p->aggregate_version, 2u);
  EXPECT_EQ(p->sync_status, "synced");
  // The cloud status is lifted out of the payload's fiscalStatus, while the payload itself is
  // stored whole.
  EXPECT_EQ(p->cloud_status, "accepted_by_dian");
  EXPECT_EQ(projection("cash:1", OperationKind::CashOpen)->sync_status, "synced");
  EXPECT_FALSE(projection("cash:1"));  // projections are per kind
}

TEST_F(PullTest, CloudStatusComesFromFiscalThenDianStatus) {
  // The order of the cases matters: they all write to sale:1, and the third expects the "sent"
  // that the second one stored. A fiscalStatus that is not a string, such as 3, is passed over in
  // favour of dianStatus.
  struct Case {
    json payload;
    std::optional<std::string> expected;
  } cases[] = {
      {{{"fiscalStatus", "issued"}, {"dianStatus", "sent"}}, "issued"},
      {{{"fiscalStatus", 3}, {"dianStatus", "sent"}}, "sent"},
      {{{"other", "x"}}, "sent"},  // neither: the stored one stays
  };
  std::uint64_t version = 0;
  for (const auto& c : cases) {
    // The version rises with each case, 1, 2, 3, because a change older than the stored version
    // would be ignored and the case would test nothing.
    ASSERT_EQ(apply(0, {change("sale:1", ++version, c.payload)}), "ok");
    EXPECT_EQ(projection("sale:1")->cloud_status, c.expected) << c.payload;
  }
}

TEST_F(PullTest, BatchSizeLimit) {
  std::vector<RemoteChange> events;
  // The keys are distinct so that each event makes its own row and the row count equals the batch
  // size.
  for (int i = 0; i < 1000; ++i) events.push_back(change("key:" + std::to_string(i), 1));
  EXPECT_EQ(apply(1, events), "ok");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM local_projections"), std::vector<std::string>{"1000"});
  events.push_back(change("key:1000", 1));
  // The 1001st event refuses the whole batch, so the cursor stays at 1 from the earlier call
  // instead of moving to 2.
  EXPECT_EQ(apply(2, events), "pull batch cannot contain more than 1000 changes");
  EXPECT_EQ(store_->status().value().cursor, 1u);
}

TEST_F(PullTest, AFailingEventRollsTheWholeBatchBack) {
  // Gives the batch below an unsynced operation to collide with, so the rollback has to cover the
  // outbox as well as the projections.
  ASSERT_TRUE(store_->enqueue(sale("sale:pending")).ok());
  const std::string before = fingerprint();
  struct Case {
    RemoteChange bad;
    std::string expected;
  } cases[] = {
      {change("sale:3", 1, json::array({1})), "JSON payload must be an object"},
      {change("s3", 1), "aggregateKey must contain between 3 and 180 characters"},
      {change("sale:\x01", 1), "aggregateKey cannot contain control characters"},
      {change("sale:3", kMaxSafeInteger + 1), "aggregateVersion exceeds JavaScript's safe integer range"},
  };
  for (const auto& c : cases) {
    // The bad event comes last on purpose. The first event would add a projection and the second
    // would put the pending sale in conflict, so either one surviving would change the
    // fingerprint. The cursor 9 must not be stored either.
    EXPECT_EQ(apply(9, {change("sale:1", 1), change("sale:pending", 4), c.bad}), c.expected);
    EXPECT_EQ(fingerprint(), before);
  }
}

TEST_F(PullTest, RemoteChangeOverAnUnsyncedLocalOperationBecomesAConflict) {
  const std::string id = store_->enqueue(sale("sale:1", {{"local", true}})).value().id;
  clock_.advance(seconds{1});
  // The event's kind differs from that of the queued sale, yet it still conflicts: overlap is
  // decided by the aggregate key alone. The clock was moved one second so that updated_at shows
  // the moment of the conflict.
  EXPECT_EQ(apply(5, {change("sale:1", 9, {{"remote", true}}, OperationKind::CashOpen)}), "ok");
  EXPECT_EQ(sql("SELECT state || ' ' || last_error || ' ' || server_value_json || ' ' || updated_at FROM outbox"),
            std::vector<std::string>{"conflict remote change overlaps unsynced local change {\"remote\":true} "
                                     "2025-03-01T14:00:01+00:00"});
  EXPECT_EQ(projection("sale:1")->value, (json{{"local", true}}));
  EXPECT_FALSE(projection("sale:1", OperationKind::CashOpen));
  // The cursor advances although the event ended as a conflict, so the service need not send it
  // again; the remote value is kept in server_value_json.
  EXPECT_EQ(store_->status().value().cursor, 5u);

  // A second change for a key whose operation is already in conflict changes nothing.
  clock_.advance(seconds{1});
  EXPECT_EQ(apply(6, {change("sale:1", 10, {{"remote", 2}})}), "ok");
  EXPECT_EQ(sql("SELECT server_value_json || ' ' || updated_at FROM outbox"),
            std::vector<std::string>{"{\"remote\":true} 2025-03-01T14:00:01+00:00"});
  // Neither remote version, 9 or 10, reached the projection, which still holds the local write.
  EXPECT_EQ(projection("sale:1")->aggregate_version, 0u);
  (void)id;
}

TEST_F(PullTest, OperationsInEveryUnsyncedStateConflict) {
  std::vector<std::string> ids;
  // Three operations share one key. Claiming two and sending ids[1] to retry leaves one in flight,
  // one waiting for retry and one pending, and a single remote change must put all three in
  // conflict.
  for (int i = 0; i < 3; ++i) ids.push_back(store_->enqueue(sale("sale:1")).value().id);
  store_->claim_ready(2).value();
  ASSERT_TRUE(store_->retry(RetryOperation{ids[1], "x"}).ok());
  EXPECT_EQ(apply(1, {change("sale:1", 1)}), "ok");
  EXPECT_EQ(store_->status().value().conflicts, 3u);
}

TEST_F(PullTest, AcceptedLocalOperationsLetTheRemoteChangeThrough) {
  const std::string id = store_->enqueue(sale("sale:1", {{"local", true}})).value().id;
  // Once accepted, the operation no longer counts as unsynced, so the next change for the key
  // overwrites the local value instead of conflicting.
  ASSERT_TRUE(store_->accept(AcceptOperation{id, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(apply(1, {change("sale:1", 3, {{"remote", true}})}), "ok");
  auto p = projection("sale:1");
  EXPECT_EQ(p->sync_status, "synced");
  EXPECT_EQ(p->value, (json{{"remote", true}}));
  // An older version afterwards is ignored without error.
  EXPECT_EQ(apply(2, {change("sale:1", 2, {{"old", true}})}), "ok");
  EXPECT_EQ(projection("sale:1")->value, (json{{"remote", true}}));
}

// A push whose answer was lost leaves the operation waiting while the service
// holds it; the pull then brings the operation's own change back.
TEST_F(PullTest, OwnOperationComingBackIsAcceptedInEveryUnsyncedState) {
  // Each prepare step moves a freshly enqueued, pending operation into the state named by the
  // case. The assertions inside the lambdas leave only the lambda when they fail, not the whole
  // test.
  struct Case {
    const char* name;
    void (*prepare)(OfflineStore&, const std::string&);
  } cases[] = {
      {"pending", [](OfflineStore&, const std::string&) {}},
      {"in_flight", [](OfflineStore& st, const std::string&) { (void)st.claim_ready(1).value(); }},
      {"retry_wait",
       [](OfflineStore& st, const std::string& id) {
         (void)st.claim_ready(1).value();
         ASSERT_TRUE(st.retry(RetryOperation{id, "El servidor no confirmó la operación."}).ok());
       }},
      // Put in conflict by an earlier pull that did not yet know its own operations.
      {"conflict",
       [](OfflineStore& st, const std::string& id) {
         ASSERT_TRUE(st.conflict(ConflictOperation{id, "remote change overlaps unsynced local change", json{{"x", 1}}}).ok());
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so each gets its own key and the queries filter by key or
    // operation id.
    const std::string key = "sale:own-" + std::to_string(++n);
    const std::string id = store_->enqueue(sale(key, {{"local", true}})).value().id;
    c.prepare(*store_, id);
    // The service may spell the id in upper case.
    std::string spelled = id;
    // toupper is undefined for negative arguments, hence the detour through unsigned char.
    for (char& ch : spelled) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(apply(10 + n, {own(spelled, key, 1)}), "ok");
    // In SQL, joining with NULL gives NULL, so ifnull keeps the row readable. The dashes prove
    // that the error and server value left by the retry and conflict cases were cleared, and the
    // receipt holds the id as the store spelled it, not in upper case.
    EXPECT_EQ(sql("SELECT state || ' ' || ifnull(last_error, '-') || ' ' || ifnull(server_value_json, '-') || ' ' || "
                  "server_receipt FROM outbox WHERE operation_id='" + id + "'"),
              std::vector<std::string>{"accepted - - {\"operationId\":\"" + id +
                                       "\",\"status\":\"applied\",\"cursor\":null,\"serverResult\":{\"number\":\"REM-1\"}}"});
    auto p = projection(key);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->value, (json{{"number", "REM-1"}}));
    EXPECT_EQ(p->sync_status, "synced");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM local_projections WHERE aggregate_key='" + key + "'"),
              std::vector<std::string>{"1"});
    auto status = store_->status().value();
    EXPECT_EQ(status.pending + status.in_flight + status.retry_wait + status.conflicts, 0u);
    // The push answer arriving late, or a retry answered "duplicate", changes nothing more.
    ASSERT_TRUE(store_->accept(AcceptOperation{id, AcceptedPushStatus::Duplicate, std::nullopt, std::nullopt}).ok());
    EXPECT_EQ(sql("SELECT state FROM outbox WHERE operation_id='" + id + "'"), std::vector<std::string>{"accepted"});
    EXPECT_TRUE(store_->claim_ready(10).value().empty());
  }
}

TEST_F(PullTest, OwnOperationLeavesLaterLocalWorkOnTheSameAggregate) {
  const std::string first = store_->enqueue(sale("cash:shift-1", {{"step", "open"}})).value().id;
  const std::string second = store_->enqueue(sale("cash:shift-1", {{"step", "close"}})).value().id;
  // The first comes back from the service; the second is still only here.
  ASSERT_EQ(apply(4, {own(first, "cash:shift-1", 1, {{"step", "open"}, {"server", true}})}), "ok");
  EXPECT_EQ(sql("SELECT state FROM outbox ORDER BY device_sequence"), (std::vector<std::string>{"accepted", "pending"}));
  auto p = projection("cash:shift-1");
  EXPECT_EQ(p->value, (json{{"step", "close"}}));
  EXPECT_EQ(p->sync_status, "pending");

  // The own change coming back again, after the push of the first was
  // answered, is not another counter's change either.
  ASSERT_EQ(apply(5, {own(first, "cash:shift-1", 1, {{"step", "open"}, {"server", true}})}), "ok");
  EXPECT_EQ(sql("SELECT state FROM outbox ORDER BY device_sequence"), (std::vector<std::string>{"accepted", "pending"}));

  // Another counter's change of that aggregate still is a conflict.
  ASSERT_EQ(apply(6, {change("cash:shift-1", 2, {{"other", true}})}), "ok");
  EXPECT_EQ(sql("SELECT state FROM outbox ORDER BY device_sequence"), (std::vector<std::string>{"accepted", "conflict"}));
  EXPECT_EQ(projection("cash:shift-1")->value, (json{{"step", "close"}}));

  // And when the second comes back in the same batch as a later change of
  // another counter, the other counter's change lands on the projection.
  ASSERT_EQ(apply(7, {own(second, "cash:shift-1", 3, {{"step", "close"}, {"server", true}}), change("cash:shift-1", 4, {{"other", 2}})}), "ok");
  EXPECT_EQ(sql("SELECT state FROM outbox ORDER BY device_sequence"), (std::vector<std::string>{"accepted", "accepted"}));
  EXPECT_EQ(projection("cash:shift-1")->value, (json{{"other", 2}}));
  EXPECT_EQ(projection("cash:shift-1")->aggregate_version, 4u);
}

// Carrying an operation id is not enough to count as the store's own change; the id has to match
// an operation in the outbox.
TEST_F(PullTest, AnUnknownOperationIdIsAnotherCountersChange) {
  const std::string id = store_->enqueue(sale("sale:9", {{"local", true}})).value().id;
  // An unknown id on the same key is another counter's change.
  ASSERT_EQ(apply(1, {own("3f1c1f6e-8a55-4c1e-9a53-1d9d0c5b7a10", "sale:9", 1)}), "ok");
  EXPECT_EQ(sql("SELECT state FROM outbox WHERE operation_id='" + id + "'"), std::vector<std::string>{"conflict"});
}

TEST_F(PullTest, ProjectionQuery) {
  EXPECT_FALSE(projection("never:written"));
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "ab").error().message,
            "aggregateKey must contain between 3 and 180 characters");
  // Written by raw SQL to plant a value that is not valid JSON. The values are positional, so they
  // follow the table's column order, and tenant, user and device must match the active session for
  // the query to find the row.
  sql("INSERT INTO local_projections VALUES ('tenant-a', 'user-a', '" + store_->device_id().value() +
      "', 'sale.create', 'broken', '{not json', 4, 'synced', NULL, 'x')");
  auto p = projection("broken");
  ASSERT_TRUE(p);
  // Unreadable stored JSON comes back as null rather than as an error, and the rest of the row
  // stays usable.
  EXPECT_TRUE(p->value.is_null());
  EXPECT_EQ(p->aggregate_version, 4u);
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  // The key is checked before the session: without a session, "ab" still fails on its length, and
  // only the valid "abc" reaches the session error.
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "ab").error().message,
            "aggregateKey must contain between 3 and 180 characters");
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "abc").error().message, "no active offline session");
  EXPECT_EQ(store_->apply_pull(PullBatch{1, {}}).error().message, "no active offline session");
}

}  // namespace
}  // namespace qpos::offline_store::testing
