#include <regex>

#include "crypto.h"
#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

using namespace std::chrono;
using nlohmann::json;

constexpr const char* kOpId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kNotFound = "operation not found in active tenant";

class OutboxTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    grant();
  }
  EnqueueOperation with_id(EnqueueOperation op, const std::string& id = kOpId) {
    op.operation_id = id;
    return op;
  }
  std::string row(const std::string& columns, const std::string& id = kOpId) {
    auto rows = sql("SELECT " + columns + " FROM outbox WHERE operation_id='" + id + "'");
    return rows.empty() ? "none" : rows[0];
  }
  std::vector<std::uint64_t> sequences(const std::vector<OutboxOperation>& ops) {
    std::vector<std::uint64_t> out;
    for (const auto& op : ops) out.push_back(op.sequence);
    return out;
  }
};

TEST_F(OutboxTest, EnqueueStoresAPendingOperation) {
  auto input = sale("branch:1:sales", json::parse(R"({"total": 2500.0, "items": [{"sku": "A-1", "qty": 2}]})"));
  auto stored = store_->enqueue(input);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  const OutboxOperation& op = stored.value();
  EXPECT_TRUE(std::regex_match(op.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(op.sequence, 1u);
  EXPECT_EQ(op.device_id, store_->device_id().value());
  EXPECT_EQ(op.kind, OperationKind::SaleCreate);
  EXPECT_EQ(op.occurred_at, "2025-03-01T14:00:00+00:00");
  EXPECT_EQ(op.payload, input.payload);
  EXPECT_EQ(op.payload_hash, payload_hash(input.payload));
  EXPECT_EQ(op.payload_hash, sha256_hex(R"({"items":[{"qty":2,"sku":"A-1"}],"total":2500})"));
  EXPECT_EQ(row("state || ' ' || attempts || ' ' || payload_json || ' ' || created_at", op.id),
            "pending 0 {\"items\":[{\"qty\":2,\"sku\":\"A-1\"}],\"total\":2500.0} 2025-03-01T14:00:00+00:00");
  const SyncStatus status = store_->status().value();
  EXPECT_EQ(status.pending, 1u);
  auto projection = store_->projection(OperationKind::SaleCreate, "branch:1:sales").value();
  ASSERT_TRUE(projection);
  EXPECT_EQ(projection->sync_status, "pending");
  EXPECT_EQ(projection->aggregate_version, 0u);
}

TEST_F(OutboxTest, EnqueueChecksItsInputInOrder) {
  struct Case {
    std::function<void(EnqueueOperation&)> change;
    std::string expected;
  } cases[] = {
      {[](auto& o) { o.aggregate_key = "ab"; o.payload = json::array(); }, "aggregateKey must contain between 3 and 180 characters"},
      {[](auto& o) { o.payload = json::array(); o.base_version = kMaxSafeInteger + 1; }, "JSON payload must be an object"},
      {[](auto& o) { o.base_version = kMaxSafeInteger + 1; o.operation_id = "x"; },
       "baseVersion exceeds JavaScript's safe integer range"},
      {[](auto& o) { o.operation_id = "nope"; o.occurred_at = "bad"; }, "invalid UUID: nope"},
      {[](auto& o) { o.occurred_at = "2025-03-01 14:00"; }, "timestamp must use RFC 3339 format"},
  };
  for (const auto& c : cases) {
    auto input = sale();
    c.change(input);
    auto stored = store_->enqueue(input);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().message, c.expected);
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM outbox"), std::vector<std::string>{"0"});
  auto input = sale();
  input.base_version = kMaxSafeInteger;
  input.occurred_at = "2025-03-01T09:00:00-05:00";
  auto stored = store_->enqueue(input);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  EXPECT_EQ(stored.value().occurred_at, "2025-03-01T09:00:00-05:00");  // kept as received
  // The session test comes after the input checks.
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  auto bad = sale();
  bad.operation_id = "nope";
  EXPECT_EQ(store_->enqueue(bad).error().message, "invalid UUID: nope");
  EXPECT_EQ(store_->enqueue(sale()).error().message, "no active offline session");
}

TEST_F(OutboxTest, RepeatedEnqueueReturnsTheStoredRow) {
  auto first = store_->enqueue(with_id(sale()));
  ASSERT_TRUE(first.ok());
  clock_.advance(seconds{5});
  auto later = with_id(sale());
  later.occurred_at = "2025-03-01T15:00:00Z";
  auto repeat = store_->enqueue(later);
  ASSERT_TRUE(repeat.ok()) << repeat.error().message;
  EXPECT_EQ(repeat.value().sequence, 1u);
  EXPECT_EQ(repeat.value().occurred_at, "2025-03-01T14:00:00+00:00");
  EXPECT_EQ(row("updated_at"), "2025-03-01T14:00:00+00:00");
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 2u);  // the repeat did not take a sequence

  struct Case {
    std::function<void(EnqueueOperation&)> change;
  } cases[] = {
      {[](auto& o) { o.payload["total"] = 1001; }},
      {[](auto& o) { o.payload["extra"] = nullptr; }},
      {[](auto& o) { o.kind = OperationKind::CashClose; }},
      {[](auto& o) { o.aggregate_key = "branch:2:sales"; }},
      {[](auto& o) { o.base_version = 1; }},
  };
  for (const auto& c : cases) {
    auto input = with_id(sale());
    c.change(input);
    EXPECT_EQ(store_->enqueue(input).error().message, "operationId was already used with different data or scope");
  }
  // The same data under another tenant is another scope.
  grant("tenant-b", "user-a");
  EXPECT_EQ(store_->enqueue(with_id(sale())).error().message, "operationId was already used with different data or scope");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM outbox"), std::vector<std::string>{"2"});
}

TEST_F(OutboxTest, RepeatByAnotherUserOfTheTenantIsNotVisibleToThatUser) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  grant("tenant-a", "user-b");
  EXPECT_EQ(store_->enqueue(with_id(sale())).error().message, kNotFound);
  EXPECT_EQ(sql("SELECT COUNT(*) || ' ' || MAX(device_sequence) FROM outbox"), std::vector<std::string>{"1 1"});
  EXPECT_EQ(sql("SELECT next_sequence FROM device_sequences"), std::vector<std::string>{"2"});
}

TEST_F(OutboxTest, IdentifiersAreKeptExactlyAsGiven) {
  const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  auto stored = store_->enqueue(with_id(sale(), upper));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().id, upper);
  EXPECT_EQ(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).error().message,
            kNotFound);
  EXPECT_TRUE(store_->accept(AcceptOperation{upper, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
}

TEST_F(OutboxTest, SequencesAreSharedByUsersOfATenantOnThisDevice) {
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 1u);
  grant("tenant-a", "user-b");
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 2u);
  grant("tenant-a", "user-a");
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 3u);
  grant("tenant-b", "user-a");
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 1u);
  sql("UPDATE device_sequences SET next_sequence=9007199254740992 WHERE tenant_id='tenant-b'");
  EXPECT_EQ(store_->enqueue(sale()).error().message, "device sequence exceeds JavaScript's safe integer range");
  sql("UPDATE device_sequences SET next_sequence=9007199254740991 WHERE tenant_id='tenant-b'");
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, kMaxSafeInteger);
}

TEST_F(OutboxTest, InitialCloudStatusOfSales) {
  struct Case {
    OperationKind kind;
    std::string payload;
    std::string expected;
  } cases[] = {
      {OperationKind::SaleCreate, R"({"requiresDian": true, "fiscalStatus": "x"})", "pending_reconnect"},
      {OperationKind::SaleCreate, R"({"documentType": "electronic_invoice"})", "pending_reconnect"},
      {OperationKind::SaleCreate, R"({"documentType": "electronic"})", "pending_reconnect"},
      {OperationKind::SaleCreate, R"({"documentType": "pos", "requiresDian": "true", "fiscalStatus": "draft"})", "draft"},
      {OperationKind::SaleCreate, R"({"fiscalStatus": 1, "dianStatus": "sent"})", "sent"},
      {OperationKind::SaleCreate, R"({"dianStatus": null})", "NULL"},
      {OperationKind::SaleCreate, R"({"nested": {"requiresDian": true}})", "NULL"},
      {OperationKind::CashOpen, R"({"requiresDian": true})", "NULL"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto input = sale("sale:" + std::to_string(++n), json::parse(c.payload));
    input.kind = c.kind;
    ASSERT_TRUE(store_->enqueue(input).ok());
    EXPECT_EQ(sql("SELECT COALESCE(cloud_status, 'NULL') FROM local_projections WHERE aggregate_key='" +
                  input.aggregate_key + "'"),
              std::vector<std::string>{c.expected})
        << c.payload;
  }
  EXPECT_EQ(store_->status().value().dian_pending_cloud, 3u);
}

TEST_F(OutboxTest, ClaimTakesReadyRowsInSequenceOrder) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(store_->enqueue(sale()).ok());
  auto one = store_->claim_ready(0).value();
  EXPECT_EQ(sequences(one), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(row("state || ' ' || attempts", one[0].id), "in_flight 1");
  // Sequence 1 waits 4 s (one attempt so far); sequence 2 goes back at once.
  ASSERT_TRUE(store_->retry(RetryOperation{one[0].id, "timeout"}).ok());
  auto two = store_->claim_ready(1).value();
  ASSERT_TRUE(store_->retry(RetryOperation{two[0].id, "timeout"}).ok());
  EXPECT_EQ(row("next_attempt_at", one[0].id), "2025-03-01T14:00:04+00:00");

  EXPECT_EQ(sequences(store_->claim_ready(100).value()), (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_TRUE(store_->claim_ready(100).value().empty());  // in_flight rows are not claimed again
  clock_.advance(seconds{4});
  EXPECT_EQ(sequences(store_->claim_ready(100).value()), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(row("attempts", one[0].id), "2");
}

TEST_F(OutboxTest, ClaimLimitIsClampedTo100) {
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(store_->enqueue(sale()).ok());
  EXPECT_EQ(store_->claim_ready(500).value().size(), 100u);
  EXPECT_EQ(store_->claim_ready(4294967295u).value().size(), 20u);
}

TEST_F(OutboxTest, RetryDelayDoublesUpTo300Seconds) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  const int expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
  for (int attempts = 0; attempts < 10; ++attempts) {
    sql("UPDATE outbox SET attempts=" + std::to_string(attempts));
    ASSERT_TRUE(store_->retry(RetryOperation{kOpId, "offline"}).ok());
    EXPECT_EQ(row("next_attempt_at"), format_timestamp(*clock_.now + seconds{expected[attempts]})) << attempts;
  }
  EXPECT_EQ(row("state || ' ' || last_error"), "retry_wait offline");
}

TEST_F(OutboxTest, RetryAndConflictTexts) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  const std::string retry_text = "retry error is required and must be at most 2000 characters";
  const std::string conflict_text = "conflict reason is required and must be at most 2000 characters";
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {{"", false}, {"   \t\u3000", false}, {std::string(2000, 'e'), true}, {std::string(2001, 'e'), false},
               {" x ", true}};
  for (const auto& c : cases) {
    auto retried = store_->retry(RetryOperation{kOpId, c.text});
    EXPECT_EQ(retried.ok() ? "ok" : retried.error().message, c.valid ? "ok" : retry_text);
    auto conflicted = store_->conflict(ConflictOperation{kOpId, c.text, std::nullopt});
    EXPECT_EQ(conflicted.ok() ? "ok" : conflicted.error().message, c.valid ? "ok" : conflict_text);
  }
  EXPECT_EQ(store_->retry(RetryOperation{"bad", "x"}).error().message, "invalid UUID: bad");
  const std::string unknown = "11111111-2222-4333-8444-555555555555";
  EXPECT_EQ(store_->retry(RetryOperation{unknown, "x"}).error().message, kNotFound);
  EXPECT_EQ(store_->conflict(ConflictOperation{unknown, "x", std::nullopt}).error().message, kNotFound);
  EXPECT_EQ(store_->conflict(ConflictOperation{kOpId, "x", json::array()}).error().message, "JSON payload must be an object");
}

TEST_F(OutboxTest, ConflictRecordsTheServerValueWhateverTheState) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  ASSERT_TRUE(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
  ASSERT_TRUE(store_->conflict(ConflictOperation{kOpId, "stock changed", json{{"b", 1}, {"a", 2}}}).ok());
  EXPECT_EQ(row("state || ' ' || last_error || ' ' || server_value_json"), "conflict stock changed {\"a\":2,\"b\":1}");
  auto projection = store_->projection(OperationKind::SaleCreate, "branch:1:sales").value();
  EXPECT_EQ(projection->sync_status, "accepted");  // conflict leaves the projection alone
  ASSERT_TRUE(store_->conflict(ConflictOperation{kOpId, "again", std::nullopt}).ok());
  EXPECT_EQ(row("COALESCE(server_value_json, 'NULL')"), "NULL");
  EXPECT_EQ(store_->status().value().conflicts, 1u);
}

TEST_F(OutboxTest, AcceptRecordsTheReceiptAndMovesTheProjection) {
  ASSERT_TRUE(store_->enqueue(with_id(sale("branch:1:sales", {{"requiresDian", true}}))).ok());
  store_->claim_ready(1).value();
  clock_.advance(seconds{1});
  ASSERT_TRUE(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Duplicate, 17, json{{"z", 1}, {"id", "s-1"}}}).ok());
  EXPECT_EQ(row("state || ' ' || server_receipt || ' ' || COALESCE(next_attempt_at, '-') || COALESCE(last_error, '-')"),
            std::string("accepted {\"operationId\":\"") + kOpId +
                "\",\"status\":\"duplicate\",\"cursor\":17,\"serverResult\":{\"id\":\"s-1\",\"z\":1}} --");
  auto projection = store_->projection(OperationKind::SaleCreate, "branch:1:sales").value();
  EXPECT_EQ(projection->sync_status, "accepted");
  EXPECT_EQ(projection->cloud_status, "pending_cloud");
  const SyncStatus status = store_->status().value();
  EXPECT_EQ(status.cursor, 17u);
  EXPECT_EQ(status.pending + status.in_flight, 0u);
  EXPECT_EQ(status.dian_pending_cloud, 1u);

  // A second accept keeps the first receipt.
  ASSERT_TRUE(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
  EXPECT_NE(row("server_receipt").find("duplicate"), std::string::npos);
  EXPECT_EQ(store_->status().value().cursor, 17u);
}

TEST_F(OutboxTest, AcceptOfAConflictKeepsTheStateButMovesProjectionAndCursor) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  ASSERT_TRUE(store_->conflict(ConflictOperation{kOpId, "refused", std::nullopt}).ok());
  ASSERT_TRUE(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, 5, std::nullopt}).ok());
  EXPECT_EQ(row("state || ' ' || COALESCE(server_receipt, 'NULL')"), "conflict NULL");
  EXPECT_EQ(store_->projection(OperationKind::SaleCreate, "branch:1:sales").value()->sync_status, "accepted");
  EXPECT_EQ(store_->status().value().cursor, 5u);
}

TEST_F(OutboxTest, AcceptChecksItsInput) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  EXPECT_EQ(store_->accept(AcceptOperation{"x", AcceptedPushStatus::Applied, kMaxSafeInteger + 1, json::array()}).error().message,
            "invalid UUID: x");
  EXPECT_EQ(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, kMaxSafeInteger + 1, json::array()}).error().message,
            "cursor exceeds JavaScript's safe integer range");
  EXPECT_EQ(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, 1, json::array()}).error().message,
            "JSON payload must be an object");
  EXPECT_EQ(store_->accept(AcceptOperation{"11111111-2222-4333-8444-555555555555", AcceptedPushStatus::Applied, 1,
                                           std::nullopt})
                .error().message,
            kNotFound);
  EXPECT_EQ(row("state"), "pending");
  EXPECT_EQ(store_->status().value().cursor, 0u);
  ASSERT_TRUE(store_->accept(AcceptOperation{kOpId, AcceptedPushStatus::Applied, kMaxSafeInteger, std::nullopt}).ok());
  EXPECT_EQ(store_->status().value().cursor, kMaxSafeInteger);
}

TEST_F(OutboxTest, StatusCountsEachStateOfTheScope) {
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(store_->enqueue(sale()).value().id);
  store_->claim_ready(2).value();                                   // ids 0, 1 in flight
  ASSERT_TRUE(store_->retry(RetryOperation{ids[1], "x"}).ok());     // 1 retry_wait
  ASSERT_TRUE(store_->conflict(ConflictOperation{ids[2], "x", std::nullopt}).ok());
  ASSERT_TRUE(store_->accept(AcceptOperation{ids[3], AcceptedPushStatus::Applied, std::nullopt, std::nullopt}).ok());
  sql("UPDATE outbox SET state='failed' WHERE operation_id='" + ids[4] + "'");
  grant("tenant-a", "user-b");
  ASSERT_TRUE(store_->enqueue(sale()).ok());  // another user's row is not counted
  grant("tenant-a", "user-a");
  const SyncStatus s = store_->status().value();
  EXPECT_EQ(std::vector<std::uint32_t>({s.pending, s.in_flight, s.retry_wait, s.conflicts, s.failed}),
            std::vector<std::uint32_t>({1, 1, 1, 1, 1}));
  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  EXPECT_EQ(store_->status().error().message, "no active offline session");
}

TEST_F(OutboxTest, ReadingAStoredRowWithAnUnknownKindFails) {
  ASSERT_TRUE(store_->enqueue(with_id(sale())).ok());
  // The CHECK constraint keeps such rows out; a file edited by hand can still hold one.
  exec_script(file_, "PRAGMA ignore_check_constraints=ON; UPDATE outbox SET kind='sale.void'");
  ASSERT_EQ(row("kind"), "sale.void");
  EXPECT_EQ(store_->outbox_by_id(kOpId).error().message, "unsupported operation kind: sale.void");
  EXPECT_EQ(store_->claim_ready(1).error().message, "unsupported operation kind: sale.void");
  EXPECT_EQ(row("state"), "in_flight");  // the claim itself was committed
}

}  // namespace
}  // namespace qpos::offline_store::testing
