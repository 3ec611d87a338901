#include "offline_store/records.h"

#include <gtest/gtest.h>

namespace qpos::offline_store {
namespace {

using nlohmann::json;

TEST(Records, DecodeEnqueueOperationWithOptionalMembersAbsentOrNull) {
  auto full = decode_EnqueueOperation(json::parse(R"({
    "operationId": "0f8fad5b-d9cb-469f-a165-70867728950e", "kind": "cash.open", "aggregateKey": "branch:1:cash",
    "baseVersion": 3, "occurredAt": "2025-03-01T14:05:09Z", "payload": {"a": 1}, "extra": true})"));
  ASSERT_TRUE(full.ok()) << full.error().message;
  EXPECT_EQ(full.value().operation_id, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(full.value().kind, OperationKind::CashOpen);
  EXPECT_EQ(full.value().base_version, 3u);
  EXPECT_EQ(full.value().occurred_at, "2025-03-01T14:05:09Z");

  auto bare = decode_EnqueueOperation(json::parse(
      R"({"operationId": null, "kind": "sale.create", "aggregateKey": "k", "baseVersion": 0, "payload": [1]})"));
  ASSERT_TRUE(bare.ok()) << bare.error().message;
  EXPECT_FALSE(bare.value().operation_id);
  EXPECT_FALSE(bare.value().occurred_at);
  EXPECT_EQ(bare.value().payload, json::parse("[1]"));  // the store judges the payload's shape
}

TEST(Records, DecodersDescribeWhatIsWrong) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {R"([])", "invalid type: expected object, found array"},
      {R"({"kind": "sale.create", "aggregateKey": "k", "baseVersion": 0})", "missing field `payload`"},
      {R"({"kind": "sale.void", "aggregateKey": "k", "baseVersion": 0, "payload": {}})",
       "unknown variant `sale.void`, expected one of `sale.create`, `cash.open`, `cash.close`, `portfolio.payment`, "
       "`inventory.movement` at `kind`"},
      {R"({"kind": 1, "aggregateKey": "k", "baseVersion": 0, "payload": {}})",
       "invalid type: expected operation kind, found integer at `kind`"},
      {R"({"kind": "sale.create", "aggregateKey": 5, "baseVersion": 0, "payload": {}})",
       "invalid type: expected string, found integer at `aggregateKey`"},
      {R"({"kind": "sale.create", "aggregateKey": "k", "baseVersion": -1, "payload": {}})",
       "invalid value: expected unsigned integer, found -1 at `baseVersion`"},
      {R"({"kind": "sale.create", "aggregateKey": "k", "baseVersion": 1.5, "payload": {}})",
       "invalid value: expected unsigned integer, found 1.5 at `baseVersion`"},
      {R"({"kind": "sale.create", "aggregateKey": "k", "baseVersion": "1", "payload": {}})",
       "invalid type: expected unsigned integer, found string at `baseVersion`"},
      {R"({"kind": "sale.create", "aggregateKey": "k", "baseVersion": null, "payload": {}})",
       "invalid type: expected unsigned integer, found null at `baseVersion`"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_EnqueueOperation(json::parse(c.input));
    ASSERT_FALSE(decoded.ok()) << c.input;
    EXPECT_EQ(decoded.error().message, c.expected);
  }
}

TEST(Records, DecodeUnsignedRanges) {
  EXPECT_EQ(decode_u32(json::parse("4294967295")).value(), 4294967295u);
  EXPECT_EQ(decode_u32(json::parse("0")).value(), 0u);
  EXPECT_EQ(decode_u32(json::parse("100.0")).value(), 100u);
  EXPECT_EQ(decode_u32(json::parse("4294967296")).error().message,
            "invalid value: expected unsigned 32-bit integer, found 4294967296");
  EXPECT_EQ(decode_u32(json::parse("-1")).error().message, "invalid value: expected unsigned 32-bit integer, found -1");
  EXPECT_EQ(decode_u64(json::parse("18446744073709551615")).value(), 18446744073709551615ull);
  EXPECT_FALSE(decode_u64(json::parse("18446744073709551616")).ok());  // read as a double beyond the range
  EXPECT_EQ(decode_u64(json::parse("9007199254740992")).value(), 9007199254740992ull);
}

TEST(Records, DecodePullBatchNamesTheFailingEvent) {
  auto batch = decode_PullBatch(json::parse(R"({"nextCursor": 4, "events": [
      {"kind": "cash.close", "aggregateKey": "k1", "aggregateVersion": 2, "payload": {}},
      {"kind": "cash.close", "aggregateKey": "k2", "payload": {}}]})"));
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error().message, "missing field `aggregateVersion` in `events[1]`");
  EXPECT_EQ(decode_PullBatch(json::parse(R"({"nextCursor": 4, "events": {}})")).error().message,
            "invalid type: expected array, found object at `events`");
  auto empty = decode_PullBatch(json::parse(R"({"nextCursor": 42, "events": []})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().next_cursor, 42u);
}

TEST(Records, DecodeAcceptAndConflictOptionalJson) {
  auto accept = decode_AcceptOperation(json::parse(R"({"operationId": "x", "status": "duplicate", "cursor": null})"));
  ASSERT_TRUE(accept.ok()) << accept.error().message;
  EXPECT_EQ(accept.value().status, AcceptedPushStatus::Duplicate);
  EXPECT_FALSE(accept.value().cursor);
  EXPECT_FALSE(accept.value().server_result);
  EXPECT_EQ(decode_AcceptOperation(json::parse(R"({"operationId": "x", "status": "ok"})")).error().message,
            "unknown variant `ok`, expected `applied` or `duplicate` at `status`");
  auto conflict = decode_ConflictOperation(json::parse(R"({"operationId": "x", "reason": "r", "serverValue": 3})"));
  ASSERT_TRUE(conflict.ok());
  EXPECT_EQ(conflict.value().server_value, json(3));
}

TEST(Records, EncodersKeepTheRecordsMemberOrder) {
  const OfflineSession session{"t", "u", "d", json::parse(R"({"z": 1, "a": 2})"), "2025-03-02T00:00:00+00:00"};
  EXPECT_EQ(to_ordered_json(session).dump(),
            R"({"tenantId":"t","userId":"u","deviceId":"d","permissionSnapshot":{"a":2,"z":1},)"
            R"("expiresAt":"2025-03-02T00:00:00+00:00"})");
  const Projection projection{OperationKind::InventoryMovement, "key", json::object(), 5, "synced", std::nullopt};
  EXPECT_EQ(to_ordered_json(projection).dump(),
            R"({"kind":"inventory.movement","aggregateKey":"key","value":{},"aggregateVersion":5,)"
            R"("syncStatus":"synced","cloudStatus":null})");
  const SyncStatus status{7, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(to_ordered_json(status).dump(),
            R"({"cursor":7,"pending":1,"inFlight":2,"retryWait":3,"conflicts":4,"failed":5,"dianPendingCloud":6})");
  EXPECT_EQ(to_json(status), json::parse(to_ordered_json(status).dump()));
}

TEST(Records, EveryRecordRoundTrips) {
  const OutboxOperation op{"id", 3, "dev", OperationKind::PortfolioPayment, "k", 9, "2025-03-01T14:05:09Z",
                           json{{"a", 1}}, "hash"};
  auto back = decode_OutboxOperation(to_json(op));
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(to_json(back.value()), to_json(op));

  const OnlineSessionGrant grant{"t", "u", "l", "s", json{{"p", true}}, "e"};
  EXPECT_EQ(to_json(decode_OnlineSessionGrant(to_json(grant)).value()), to_json(grant));
  const PullBatch batch{8, {RemoteChange{OperationKind::CashClose, "k", 2, json::object(), "op-1"}}};
  EXPECT_EQ(to_json(decode_PullBatch(to_json(batch)).value()), to_json(batch));
  const CacheWrite write{"key", json{{"v", 1}}};
  EXPECT_EQ(to_json(decode_CacheWrite(to_json(write)).value()), to_json(write));
  const Scope scope{"t", "u", "d"};
  EXPECT_EQ(to_json(decode_Scope(to_json(scope)).value()), to_json(scope));
  const ExpectedScope expected{"t", "u"};
  EXPECT_EQ(to_json(decode_ExpectedScope(to_json(expected)).value()), to_json(expected));
  const RetryOperation retry{"id", "err"};
  EXPECT_EQ(to_json(decode_RetryOperation(to_json(retry)).value()), to_json(retry));
  const ResumeSession resume{"l", "s"};
  EXPECT_EQ(to_json(decode_ResumeSession(to_json(resume)).value()), to_json(resume));
  const Projection projection{OperationKind::SaleCreate, "k", json{{"x", 1}}, 1, "pending", "pending_reconnect"};
  EXPECT_EQ(to_json(decode_Projection(to_json(projection)).value()), to_json(projection));
}

}  // namespace
}  // namespace qpos::offline_store
