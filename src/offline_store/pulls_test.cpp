/*
 * Exercises pulling remote changes into the store and reading projections back, through the public
 * store calls plus raw SQL where a test must see or plant rows directly. Each test starts from a
 * fixture with a granted session, builds events with change(), sends them with apply() and
 * compares the resulting text, projections, outbox rows and cursor. Timestamps come from a clock
 * the tests advance by hand, so they can be compared exactly.
 */
#include "test_support.h"

namespace quarvel::offline_store::testing {
namespace {

using namespace std::chrono;
using nlohmann::json;

// Turns store results into plain values that a single EXPECT_EQ can compare.
class PullTest : public StoreTest {
 protected:
  void SetUp() override {
    // The base setup has to come first, since grant() works on what it prepares. Both calls under
    // test refuse to run without an active session.
    StoreTest::SetUp();
    grant();
  }
  static RemoteChange change(const std::string& key, std::uint64_t version, json payload = {{"v", 1}},
                             OperationKind kind = OperationKind::SaleCreate) {
    return RemoteChange{kind, key, version, std::move(payload)};
  }
  // Folds success and failure into one string, so a test states either "ok" or the exact error
  // message.
  std::string apply(std::uint64_t cursor, std::vector<RemoteChange> events) {
    Status applied = store_->apply_pull(PullBatch{cursor, std::move(events)});
    return applied.ok() ? "ok" : applied.error();
  }
  // For lookups that must succeed: an error is recorded as a test failure and then looks like a
  // missing projection. Tests that expect an error call store_->projection themselves.
  std::optional<Projection> projection(const std::string& key, OperationKind kind = OperationKind::SaleCreate) {
    auto p = store_->projection(kind, key);
    EXPECT_TRUE(p.ok()) << p.error();
    return p.ok() ? p.value() : std::nullopt;
  }
  // Joins projections, outbox states and the cursor into one string, so a single comparison shows
  // that a refused batch changed none of them. Timestamps and cloud status are not part of it.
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
  // The limit itself is accepted and one more is refused, leaving the stored cursor where it was.
  EXPECT_EQ(apply(kMaxSafeInteger, {}), "ok");
  EXPECT_EQ(apply(kMaxSafeInteger + 1, {}), "cursor exceeds JavaScript's safe integer range");
  EXPECT_EQ(store_->status().value().cursor, kMaxSafeInteger);
}

TEST_F(PullTest, AppliesEventsAsSyncedProjections) {
  // Two kinds travel in one batch, and the fiscal status ends up both inside the stored value and
  // in its own column.
  EXPECT_EQ(apply(3, {change("sale:1", 2, {{"total", 10}, {"fiscalStatus", "accepted_by_dian"}}),
                      change("cash:1", 1, {{"open", true}}, OperationKind::CashOpen)}),
            "ok");
  auto p = projection("sale:1");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value, (json{{"total", 10}, {"fiscalStatus", "accepted_by_dian"}}));
  EXPECT_EQ(p->aggregate_version, 2u);
  EXPECT_EQ(p->sync_status, "synced");
  EXPECT_EQ(p->cloud_status, "accepted_by_dian");
  EXPECT_EQ(projection("cash:1", OperationKind::CashOpen)->sync_status, "synced");
  EXPECT_FALSE(projection("cash:1"));  // projections are per kind
}

// The cases share one aggregate and depend on their order: the last expects "sent" only because
// the case before it stored that.
TEST_F(PullTest, CloudStatusComesFromFiscalThenDianStatus) {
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
    // The version rises with each case because an older one would be ignored. The cursor can stay
    // at 0, as it plays no part in whether an event is applied.
    ASSERT_EQ(apply(0, {change("sale:1", ++version, c.payload)}), "ok");
    EXPECT_EQ(projection("sale:1")->cloud_status, c.expected) << c.payload;
  }
}

TEST_F(PullTest, BatchSizeLimit) {
  std::vector<RemoteChange> events;
  for (int i = 0; i < 1000; ++i) events.push_back(change("key:" + std::to_string(i), 1));
  // The vector is passed by copy, so it can grow by one event below and cross the limit.
  EXPECT_EQ(apply(1, events), "ok");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM local_projections"), std::vector<std::string>{"1000"});
  events.push_back(change("key:1000", 1));
  EXPECT_EQ(apply(2, events), "pull batch cannot contain more than 1000 changes");
  // The refused batch carried cursor 2, so finding 1 shows that nothing of it was saved.
  EXPECT_EQ(store_->status().value().cursor, 1u);
}

TEST_F(PullTest, AFailingEventRollsTheWholeBatchBack) {
  // The pending operation makes the second event of each batch take the conflict path, so the
  // rollback has to undo both an inserted projection and a changed outbox row.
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
    // The bad event comes last on purpose: by then one projection is written and one operation
    // marked as conflicting. Cursor 9 must not survive either.
    EXPECT_EQ(apply(9, {change("sale:1", 1), change("sale:pending", 4), c.bad}), c.expected);
    EXPECT_EQ(fingerprint(), before);
  }
}

TEST_F(PullTest, RemoteChangeOverAnUnsyncedLocalOperationBecomesAConflict) {
  const std::string id = store_->enqueue(sale("sale:1", {{"local", true}})).value().id;
  // Separates the time of the pull from the time of the enqueue, so the updated_at checked below
  // can only come from the pull.
  clock_.advance(seconds{1});
  // The remote change has another kind than the local sale, which shows that overlap is decided by
  // the key alone.
  EXPECT_EQ(apply(5, {change("sale:1", 9, {{"remote", true}}, OperationKind::CashOpen)}), "ok");
  EXPECT_EQ(sql("SELECT state || ' ' || last_error || ' ' || server_value_json || ' ' || updated_at FROM outbox"),
            std::vector<std::string>{"conflict remote change overlaps unsynced local change {\"remote\":true} "
                                     "2025-03-01T14:00:01+00:00"});
  EXPECT_EQ(projection("sale:1")->value, (json{{"local", true}}));
  // The remote value is not stored under its own kind either; it exists only on the outbox row.
  EXPECT_FALSE(projection("sale:1", OperationKind::CashOpen));
  EXPECT_EQ(store_->status().value().cursor, 5u);

  // A second change for a key whose operation is already in conflict changes nothing.
  clock_.advance(seconds{1});
  EXPECT_EQ(apply(6, {change("sale:1", 10, {{"remote", 2}})}), "ok");
  EXPECT_EQ(sql("SELECT server_value_json || ' ' || updated_at FROM outbox"),
            std::vector<std::string>{"{\"remote\":true} 2025-03-01T14:00:01+00:00"});
  // Neither remote version, 9 or 10, reached the local projection, which still has the 0 it got
  // when enqueued.
  EXPECT_EQ(projection("sale:1")->aggregate_version, 0u);
  (void)id;
}

TEST_F(PullTest, OperationsInEveryUnsyncedStateConflict) {
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(store_->enqueue(sale("sale:1")).value().id);
  // Claiming two of the three operations and sending ids[1] back for retry leaves one in flight,
  // one waiting for retry and one pending, which are the states the pull has to turn into
  // conflicts.
  store_->claim_ready(2).value();
  ASSERT_TRUE(store_->retry(RetryOperation{ids[1], "x"}).ok());
  EXPECT_EQ(apply(1, {change("sale:1", 1)}), "ok");
  EXPECT_EQ(store_->status().value().conflicts, 3u);
}

TEST_F(PullTest, AcceptedLocalOperationsLetTheRemoteChangeThrough) {
  const std::string id = store_->enqueue(sale("sale:1", {{"local", true}})).value().id;
  // Once accepted, the operation no longer counts as unsynced, so the key is free and the pull may
  // replace the local value.
  ASSERT_TRUE(store_->accept(AcceptOperation{id, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
  EXPECT_EQ(apply(1, {change("sale:1", 3, {{"remote", true}})}), "ok");
  auto p = projection("sale:1");
  EXPECT_EQ(p->sync_status, "synced");
  EXPECT_EQ(p->value, (json{{"remote", true}}));
  // An older version afterwards is ignored without error.
  EXPECT_EQ(apply(2, {change("sale:1", 2, {{"old", true}})}), "ok");
  EXPECT_EQ(projection("sale:1")->value, (json{{"remote", true}}));
}

TEST_F(PullTest, ProjectionQuery) {
  EXPECT_FALSE(projection("never:written"));
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "ab").error(),
            "aggregateKey must contain between 3 and 180 characters");
  // Planted with SQL because a pull would refuse malformed JSON. Tenant, user and device must
  // match the granted session, or the lookup would not find the row.
  sql("INSERT INTO local_projections VALUES ('tenant-a', 'user-a', '" + store_->device_id().value() +
      "', 'sale.create', 'broken', '{not json', 4, 'synced', NULL, 'x')");
  auto p = projection("broken");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->value.is_null());
  EXPECT_EQ(p->aggregate_version, 4u);
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  // With no session left, the short key still gets the key error, which fixes the order of the two
  // checks. "abc" has the minimum length of three and so gets as far as the session check.
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "ab").error(),
            "aggregateKey must contain between 3 and 180 characters");
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "abc").error(), "no active offline session");
  // An empty batch needs a session too, because its cursor is stored per scope.
  EXPECT_EQ(store_->apply_pull(PullBatch{1, {}}).error(), "no active offline session");
}

}  // namespace
}  // namespace quarvel::offline_store::testing
