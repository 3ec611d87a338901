/*
 * Drives the conflict review through the store's public calls: operations are queued, brought into
 * conflict by a refusal or by an overlapping pulled change, then listed, dismissed or retried. The
 * set-up grants a session first, because listing and dismissing fail without one. Some checks read
 * the outbox table directly, so the stored state and receipt are covered as well as the returned
 * values. The last test switches the session to another tenant to show that the review follows the
 * active scope.
 */
#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

using nlohmann::json;

class ReviewTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    grant();
  }
  // Queues a sale and returns its id, by which the tests refer to it afterwards.
  std::string queued(const std::string& key, json payload = {{"total", 1000}}) {
    return store_->enqueue(sale(key, std::move(payload))).value().id;
  }
  // at(0) throws when no row matches, so a wrong id fails the test instead of comparing as empty
  // text.
  std::string state(const std::string& id) {
    return sql("SELECT state FROM outbox WHERE operation_id='" + id + "'").at(0);
  }
};

TEST_F(ReviewTest, ListsOperationsInConflictOldestFirstWithTheirReasonAndValue) {
  // Three operations are queued but only two reach conflict. The middle one stays pending and must
  // not be listed.
  const std::string refused = queued("branch:1:sales", {{"total", 9000}});
  const std::string waiting = queued("branch:1:sales");
  const std::string overlapped = queued("cash-session:1");
  ASSERT_TRUE(store_->conflict(ConflictOperation{refused, "La caja ya fue cerrada en otro equipo.", json{{"state", "closed"}}}).ok());
  // The pulled change carries the key cash-session:1, the same as the third operation, which puts
  // that one in conflict without a call to conflict().
  ASSERT_TRUE(store_->apply_pull(PullBatch{3, {RemoteChange{OperationKind::CashClose, "cash-session:1", 2, {{"closed", true}}, std::nullopt}}}).ok());

  auto listed = store_->conflicts();
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  ASSERT_EQ(listed.value().size(), 2u);
  const auto& first = listed.value()[0];
  EXPECT_EQ(first.operation.id, refused);
  // The total of 9000 differs from the default 1000, so this fails if the listing pairs a reason
  // with another row's operation.
  EXPECT_EQ(first.operation.payload, (json{{"total", 9000}}));
  EXPECT_EQ(first.reason, "La caja ya fue cerrada en otro equipo.");
  EXPECT_EQ(first.server_value, (json{{"state", "closed"}}));
  EXPECT_EQ(first.updated_at, "2025-03-01T14:00:00+00:00");
  const auto& second = listed.value()[1];
  EXPECT_EQ(second.operation.id, overlapped);
  EXPECT_EQ(second.reason, "remote change overlaps unsynced local change");
  EXPECT_EQ(second.server_value, (json{{"closed", true}}));
  EXPECT_EQ(to_ordered_json(first)["operation"]["id"], refused);
  EXPECT_EQ(state(waiting), "pending");
}

TEST_F(ReviewTest, DismissGivesUpOnlyAnOperationInConflict) {
  const std::string id = queued("branch:1:sales");
  // One case for each refusal: an operation that is still pending, a well-formed id that is not
  // stored, and text that is not a UUID.
  EXPECT_EQ(store_->dismiss(id).error().message, "only an operation in conflict can be dismissed");
  EXPECT_EQ(store_->dismiss("7d4a2c9e-0b1f-4e8a-9c3d-5f6a7b8c9d0e").error().message, "operation not found in active tenant");
  EXPECT_EQ(store_->dismiss("not-a-uuid").error().message, "invalid UUID: not-a-uuid");

  ASSERT_TRUE(store_->conflict(ConflictOperation{id, "Operación rechazada por el servidor.", std::nullopt}).ok());
  EXPECT_EQ(store_->status().value().conflicts, 1u);
  ASSERT_TRUE(store_->dismiss(id).ok());
  // The refusal reason survives in last_error next to the receipt, while the state reads as
  // accepted.
  EXPECT_EQ(sql("SELECT state || ' ' || last_error || ' ' || server_receipt FROM outbox"),
            std::vector<std::string>{"accepted Operación rechazada por el servidor. {\"operationId\":\"" + id +
                                     "\",\"status\":\"dismissed\",\"cursor\":null,\"serverResult\":null}"});
  auto status = store_->status().value();
  EXPECT_EQ(status.conflicts + status.pending + status.retry_wait, 0u);
  EXPECT_TRUE(store_->conflicts().value().empty());
  // A dismissed operation must not be handed out for sending either.
  EXPECT_TRUE(store_->claim_ready(10).value().empty());
  // Once given up it stays so.
  EXPECT_EQ(store_->dismiss(id).error().message, "only an operation in conflict can be dismissed");
}

TEST_F(ReviewTest, RetryFromTheReviewSendsItAgain) {
  const std::string id = queued("branch:1:sales");
  ASSERT_TRUE(store_->conflict(ConflictOperation{id, "Conflicto con otro equipo.", std::nullopt}).ok());
  // Retrying is the other way out of a conflict: the operation waits to be sent again and leaves
  // the list.
  ASSERT_TRUE(store_->retry(RetryOperation{id, "Reintento pedido desde la revisión."}).ok());
  EXPECT_EQ(state(id), "retry_wait");
  EXPECT_TRUE(store_->conflicts().value().empty());
}

TEST_F(ReviewTest, TheReviewIsPerScope) {
  const std::string id = queued("branch:1:sales");
  ASSERT_TRUE(store_->conflict(ConflictOperation{id, "Conflicto con otro equipo.", std::nullopt}).ok());
  // The new grant becomes the active session. The first tenant's row is still in conflict but out
  // of reach, and dismissing it gives the same message as an unknown id.
  grant("tenant-b", "user-b");
  EXPECT_TRUE(store_->conflicts().value().empty());
  EXPECT_EQ(store_->dismiss(id).error().message, "operation not found in active tenant");
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  EXPECT_EQ(store_->conflicts().error().message, "no active offline session");
}

}  // namespace
}  // namespace qpos::offline_store::testing
