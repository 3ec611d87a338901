// JSON decoding and encoding of the records that cross the command boundary.

#include "offline_store/records.h"

#include <array>
#include <cmath>

namespace qpos::offline_store {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// The position of each text is the numeric value of its OperationKind. to_text indexes with the
// enum and operation_kind_from_text casts the index back, so the order here must follow the enum's
// declaration, and a new kind needs its entry at the matching place.
constexpr std::array<std::string_view, 5> kKindTexts = {"sale.create", "cash.open", "cash.close",
                                                        "portfolio.payment", "inventory.movement"};

// The library's type_name() says just "number" for every numeric type. Splitting them lets a
// message tell 1.5 from 1.
std::string found(const json& j) {
  switch (j.type()) {
    case json::value_t::number_float: return "floating-point number";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer";
    default: return j.type_name();
  }
}

// Returns a bare Error, which converts to whatever Result type the calling decoder returns.
Error invalid_type(const char* expected, const json& j) {
  return fail(std::string("invalid type: expected ") + expected + ", found " + found(j));
}

// Accepts any JSON number that stands for a whole value from 0 to max, however it is written. With
// the 32-bit limit, 7 and 7.0 both give 7, while -1, 7.5 and 4294967296 fail. `expected` is only
// the wording used in the messages.
Result<std::uint64_t> decode_unsigned(const json& j, std::uint64_t max, const char* expected) {
  std::uint64_t value = 0;
  // This test has to come first: is_number_integer() is also true for unsigned numbers, and
  // reading one above INT64_MAX as signed would turn it negative.
  if (j.is_number_unsigned()) {
    value = j.get<std::uint64_t>();
  } else if (j.is_number_integer()) {
    // Parsed text reaches this branch only with negative numbers, but a JSON value built in C++
    // from a signed int lands here with a positive one too.
    const auto signed_value = j.get<std::int64_t>();
    if (signed_value < 0) return fail(std::string("invalid value: expected ") + expected + ", found " + j.dump());
    value = static_cast<std::uint64_t>(signed_value);
  } else if (j.is_number_float()) {
    // A whole number written with a fraction or exponent is still that number.
    const double d = j.get<double>();
    // The limit is 2^64 written as a double, because UINT64_MAX has no exact double and would
    // round up to it. Converting a double at or above that limit to uint64_t is undefined, so the
    // range is tested before the cast. The negated form also rejects NaN, for which every
    // comparison is false.
    if (!(d >= 0 && d < 18446744073709551616.0) || std::trunc(d) != d) {
      return fail(std::string("invalid value: expected ") + expected + ", found " + j.dump());
    }
    value = static_cast<std::uint64_t>(d);
  } else {
    return invalid_type(expected, j);
  }
  // Shared by all three number forms, so the narrower 32-bit limit holds for 5e9 just as for
  // 5000000000.
  if (value > max) return fail(std::string("invalid value: expected ") + expected + ", found " + std::to_string(value));
  return value;
}

// Member access that names the member in every failure.
class Members {
 public:
  // The only way to get a Members. The result points into `j` instead of copying it, so `j` must
  // outlive it; the decoders meet this by using it only while their argument is alive.
  static Result<Members> of(const json& j) {
    if (!j.is_object()) return invalid_type("object", j);
    return Members(j);
  }

  template <class T>
  Result<T> required(const char* key, Result<T> (*decode)(const json&)) const {
    // Null is not treated as absent here: it goes to the decoder and fails there, for example as
    // "invalid type: expected string, found null at `userId`".
    auto it = object_->find(key);
    if (it == object_->end()) return fail(std::string("missing field `") + key + "`");
    return named(key, decode(*it));
  }

  // Absent and null both mean "not given".
  template <class T>
  Result<std::optional<T>> optional(const char* key, Result<T> (*decode)(const json&)) const {
    auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) return std::optional<T>();
    // A value that is present but of the wrong type is still a failure; it does not fall back to
    // "not given".
    auto value = named(key, decode(*it));
    if (!value.ok()) return value.error();
    return std::optional<T>(std::move(value).value());
  }

  // Any JSON value; the store checks its shape.
  Result<json> any(const char* key) const {
    auto it = object_->find(key);
    // Only absence fails. An explicit null counts as present and is handed on as a null value.
    if (it == object_->end()) return fail(std::string("missing field `") + key + "`");
    return *it;
  }

  // Has no decoder and therefore nothing that can fail, which is why it returns a plain optional.
  // Absent and null cannot be told apart afterwards.
  std::optional<json> optional_any(const char* key) const {
    auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) return std::nullopt;
    return *it;
  }

 private:
  explicit Members(const json& j) : object_(&j) {}

  // Appends the member name to a decoder's message, since the decoders see only the value and not
  // where it came from. Successful results pass through untouched.
  template <class T>
  static Result<T> named(const char* key, Result<T> value) {
    if (value.ok()) return value;
    return fail(value.error().message + " at `" + key + "`");
  }

  // Not owned: it refers to the JSON object given to of().
  const json* object_;
};

// Unwraps a Result into `target` or returns its failure from the caller.
#define QPOS_TAKE(target, expr)                      \
  do {                                               \
    auto qpos_taken = (expr);                        \
    if (!qpos_taken.ok()) return qpos_taken.error(); \
    target = std::move(qpos_taken).value();          \
  } while (0)

// Opens the members of record `j` as `m`, or returns the type failure.
#define QPOS_MEMBERS(m, j)                           \
  auto m##_result = Members::of(j);                  \
  if (!m##_result.ok()) return m##_result.error(); \
  const Members& m = m##_result.value()

// An empty optional is written as null, so the member is always present in the output.
// Members::optional reads that null back as empty, which keeps encoding and decoding symmetrical.
ojson optional_text(const std::optional<std::string>& text) { return text ? ojson(*text) : ojson(nullptr); }

// An optional that holds a JSON null is written just like an empty one, and so is read back as
// empty.
ojson optional_value(const std::optional<json>& value) { return value ? ojson(*value) : ojson(nullptr); }

}  // namespace

// The view refers to string literals and stays valid for the whole run of the program.
std::string_view to_text(OperationKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

// Matches exactly, including case; an unknown text gives nullopt and leaves the error wording to
// the caller.
std::optional<OperationKind> operation_kind_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kKindTexts.size(); ++i) {
    if (kKindTexts[i] == text) return static_cast<OperationKind>(i);
  }
  return std::nullopt;
}

// Every status other than Applied is written as "duplicate", so a further status would need a
// branch here and in decode_AcceptedPushStatus.
std::string_view to_text(AcceptedPushStatus status) {
  return status == AcceptedPushStatus::Applied ? "applied" : "duplicate";
}

Result<std::string> decode_string(const json& j) {
  if (!j.is_string()) return invalid_type("string", j);
  return j.get<std::string>();
}

Result<bool> decode_bool(const json& j) {
  if (!j.is_boolean()) return invalid_type("boolean", j);
  return j.get<bool>();
}

// Allows the full 64-bit range. The tighter JavaScript-safe limit on cursors and versions is not
// applied while decoding; apply_pull refuses such values with its own message.
Result<std::uint64_t> decode_u64(const json& j) { return decode_unsigned(j, UINT64_MAX, "unsigned integer"); }

Result<std::uint32_t> decode_u32(const json& j) {
  // The limit is enforced before the cast, so narrowing cannot drop any bits.
  auto value = decode_unsigned(j, UINT32_MAX, "unsigned 32-bit integer");
  if (!value.ok()) return value.error();
  return static_cast<std::uint32_t>(value.value());
}

Result<OperationKind> decode_OperationKind(const json& j) {
  if (!j.is_string()) return invalid_type("operation kind", j);
  // get_ref throws when the value is not a string, so the type check above must stay ahead of it.
  const auto& text = j.get_ref<const std::string&>();
  if (auto kind = operation_kind_from_text(text)) return *kind;
  // The list of kinds is spelled out by hand and has to be kept in step with kKindTexts.
  return fail("unknown variant `" + text +
              "`, expected one of `sale.create`, `cash.open`, `cash.close`, `portfolio.payment`, "
              "`inventory.movement`");
}

Result<AcceptedPushStatus> decode_AcceptedPushStatus(const json& j) {
  if (!j.is_string()) return invalid_type("push status", j);
  const auto& text = j.get_ref<const std::string&>();
  if (text == "applied") return AcceptedPushStatus::Applied;
  if (text == "duplicate") return AcceptedPushStatus::Duplicate;
  return fail("unknown variant `" + text + "`, expected `applied` or `duplicate`");
}

Result<Scope> decode_Scope(const json& j) {
  // The macro declares `m` in this scope, which is why it is not wrapped in a block, and it
  // returns early if `j` is not an object.
  QPOS_MEMBERS(m, j);
  Scope r;
  // Each QPOS_TAKE returns from the function on failure, so only the first bad member is reported,
  // in the order of these lines, and a partly filled record never reaches the caller.
  QPOS_TAKE(r.tenant_id, m.required("tenantId", decode_string));
  QPOS_TAKE(r.user_id, m.required("userId", decode_string));
  QPOS_TAKE(r.device_id, m.required("deviceId", decode_string));
  return r;
}

// Members that are not asked for are ignored, so the JSON of a full Scope also decodes here, with
// its deviceId dropped.
Result<ExpectedScope> decode_ExpectedScope(const json& j) {
  QPOS_MEMBERS(m, j);
  ExpectedScope r;
  QPOS_TAKE(r.tenant_id, m.required("tenantId", decode_string));
  QPOS_TAKE(r.user_id, m.required("userId", decode_string));
  return r;
}

Result<OnlineSessionGrant> decode_OnlineSessionGrant(const json& j) {
  QPOS_MEMBERS(m, j);
  OnlineSessionGrant r;
  QPOS_TAKE(r.tenant_id, m.required("tenantId", decode_string));
  QPOS_TAKE(r.user_id, m.required("userId", decode_string));
  QPOS_TAKE(r.login_identifier, m.required("loginIdentifier", decode_string));
  QPOS_TAKE(r.offline_unlock_secret, m.required("offlineUnlockSecret", decode_string));
  // Taken as it stands: an array or null passes at this point, because the shape of the snapshot
  // is not a decoding matter.
  QPOS_TAKE(r.permission_snapshot, m.any("permissionSnapshot"));
  QPOS_TAKE(r.expires_at, m.required("expiresAt", decode_string));
  return r;
}

Result<ResumeSession> decode_ResumeSession(const json& j) {
  QPOS_MEMBERS(m, j);
  ResumeSession r;
  QPOS_TAKE(r.login_identifier, m.required("loginIdentifier", decode_string));
  QPOS_TAKE(r.offline_unlock_secret, m.required("offlineUnlockSecret", decode_string));
  return r;
}

Result<OfflineSession> decode_OfflineSession(const json& j) {
  QPOS_MEMBERS(m, j);
  OfflineSession r;
  QPOS_TAKE(r.tenant_id, m.required("tenantId", decode_string));
  QPOS_TAKE(r.user_id, m.required("userId", decode_string));
  QPOS_TAKE(r.device_id, m.required("deviceId", decode_string));
  QPOS_TAKE(r.permission_snapshot, m.any("permissionSnapshot"));
  // The expiry stays text here; a malformed time is not noticed while decoding.
  QPOS_TAKE(r.expires_at, m.required("expiresAt", decode_string));
  return r;
}

Result<EnqueueOperation> decode_EnqueueOperation(const json& j) {
  QPOS_MEMBERS(m, j);
  EnqueueOperation r;
  // The id and occurredAt may be left out or null when an operation is queued. In OutboxOperation,
  // the record of a queued operation, both are required.
  QPOS_TAKE(r.operation_id, m.optional("operationId", decode_string));
  QPOS_TAKE(r.kind, m.required("kind", decode_OperationKind));
  QPOS_TAKE(r.aggregate_key, m.required("aggregateKey", decode_string));
  QPOS_TAKE(r.base_version, m.required("baseVersion", decode_u64));
  QPOS_TAKE(r.occurred_at, m.optional("occurredAt", decode_string));
  QPOS_TAKE(r.payload, m.any("payload"));
  return r;
}

Result<OutboxOperation> decode_OutboxOperation(const json& j) {
  QPOS_MEMBERS(m, j);
  OutboxOperation r;
  QPOS_TAKE(r.id, m.required("id", decode_string));
  QPOS_TAKE(r.sequence, m.required("sequence", decode_u64));
  QPOS_TAKE(r.device_id, m.required("deviceId", decode_string));
  QPOS_TAKE(r.kind, m.required("kind", decode_OperationKind));
  QPOS_TAKE(r.aggregate_key, m.required("aggregateKey", decode_string));
  QPOS_TAKE(r.base_version, m.required("baseVersion", decode_u64));
  QPOS_TAKE(r.occurred_at, m.required("occurredAt", decode_string));
  QPOS_TAKE(r.payload, m.any("payload"));
  // Carried as text and not compared with the payload here.
  QPOS_TAKE(r.payload_hash, m.required("payloadHash", decode_string));
  return r;
}

Result<AcceptOperation> decode_AcceptOperation(const json& j) {
  QPOS_MEMBERS(m, j);
  AcceptOperation r;
  QPOS_TAKE(r.operation_id, m.required("operationId", decode_string));
  QPOS_TAKE(r.status, m.required("status", decode_AcceptedPushStatus));
  QPOS_TAKE(r.cursor, m.optional("cursor", decode_u64));
  // Assigned directly, without QPOS_TAKE, since optional_any returns an optional and not a Result.
  r.server_result = m.optional_any("serverResult");
  return r;
}

Result<RetryOperation> decode_RetryOperation(const json& j) {
  QPOS_MEMBERS(m, j);
  RetryOperation r;
  QPOS_TAKE(r.operation_id, m.required("operationId", decode_string));
  QPOS_TAKE(r.error, m.required("error", decode_string));
  return r;
}

Result<ConflictOperation> decode_ConflictOperation(const json& j) {
  QPOS_MEMBERS(m, j);
  ConflictOperation r;
  QPOS_TAKE(r.operation_id, m.required("operationId", decode_string));
  QPOS_TAKE(r.reason, m.required("reason", decode_string));
  r.server_value = m.optional_any("serverValue");
  return r;
}

Result<SyncStatus> decode_SyncStatus(const json& j) {
  QPOS_MEMBERS(m, j);
  SyncStatus r;
  // The cursor is decoded as 64 bits while the counts are limited to 32, matching the field types
  // they are stored in.
  QPOS_TAKE(r.cursor, m.required("cursor", decode_u64));
  QPOS_TAKE(r.pending, m.required("pending", decode_u32));
  QPOS_TAKE(r.in_flight, m.required("inFlight", decode_u32));
  QPOS_TAKE(r.retry_wait, m.required("retryWait", decode_u32));
  QPOS_TAKE(r.conflicts, m.required("conflicts", decode_u32));
  QPOS_TAKE(r.failed, m.required("failed", decode_u32));
  QPOS_TAKE(r.dian_pending_cloud, m.required("dianPendingCloud", decode_u32));
  return r;
}

Result<RemoteChange> decode_RemoteChange(const json& j) {
  QPOS_MEMBERS(m, j);
  RemoteChange r;
  QPOS_TAKE(r.kind, m.required("kind", decode_OperationKind));
  QPOS_TAKE(r.aggregate_key, m.required("aggregateKey", decode_string));
  QPOS_TAKE(r.aggregate_version, m.required("aggregateVersion", decode_u64));
  QPOS_TAKE(r.payload, m.any("payload"));
  // When given, this is what lets the store recognise one of its own operations coming back. When
  // absent, the change is treated as made elsewhere.
  QPOS_TAKE(r.operation_id, m.optional("operationId", decode_string));
  return r;
}

Result<PullBatch> decode_PullBatch(const json& j) {
  QPOS_MEMBERS(m, j);
  PullBatch r;
  QPOS_TAKE(r.next_cursor, m.required("nextCursor", decode_u64));
  json events;
  QPOS_TAKE(events, m.any("events"));
  // any() accepts every shape, so the array check happens here and builds the same "at `events`"
  // ending that Members would add.
  if (!events.is_array()) return fail(invalid_type("array", events).message + " at `events`");
  r.events.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Events are decoded in order and the first bad one fails the whole batch, with its zero-based
    // place in the message, such as "missing field `kind` in `events[2]`". The number of events is
    // not limited here; the store refuses more than 1000.
    auto event = decode_RemoteChange(events[i]);
    if (!event.ok()) return fail(event.error().message + " in `events[" + std::to_string(i) + "]`");
    r.events.push_back(std::move(event).value());
  }
  return r;
}

Result<Projection> decode_Projection(const json& j) {
  QPOS_MEMBERS(m, j);
  Projection r;
  QPOS_TAKE(r.kind, m.required("kind", decode_OperationKind));
  QPOS_TAKE(r.aggregate_key, m.required("aggregateKey", decode_string));
  QPOS_TAKE(r.value, m.any("value"));
  QPOS_TAKE(r.aggregate_version, m.required("aggregateVersion", decode_u64));
  // Kept as free text and not checked against a list of known states.
  QPOS_TAKE(r.sync_status, m.required("syncStatus", decode_string));
  QPOS_TAKE(r.cloud_status, m.optional("cloudStatus", decode_string));
  return r;
}

Result<CacheWrite> decode_CacheWrite(const json& j) {
  QPOS_MEMBERS(m, j);
  CacheWrite r;
  QPOS_TAKE(r.key, m.required("key", decode_string));
  QPOS_TAKE(r.value, m.any("value"));
  return r;
}

json to_json(OperationKind kind) { return std::string(to_text(kind)); }
json to_json(AcceptedPushStatus status) { return std::string(to_text(status)); }

// ordered_json writes members in the order they are listed, so the order in these initialisers is
// the order of the output text.
ojson to_ordered_json(const Scope& r) {
  return ojson{{"tenantId", r.tenant_id}, {"userId", r.user_id}, {"deviceId", r.device_id}};
}

ojson to_ordered_json(const ExpectedScope& r) { return ojson{{"tenantId", r.tenant_id}, {"userId", r.user_id}}; }

// The result contains the offline unlock secret in plain text, so treat the encoded form as
// confidential as the record itself.
ojson to_ordered_json(const OnlineSessionGrant& r) {
  return ojson{{"tenantId", r.tenant_id},
               {"userId", r.user_id},
               {"loginIdentifier", r.login_identifier},
               {"offlineUnlockSecret", r.offline_unlock_secret},
               {"permissionSnapshot", ojson(r.permission_snapshot)},
               {"expiresAt", r.expires_at}};
}

ojson to_ordered_json(const ResumeSession& r) {
  return ojson{{"loginIdentifier", r.login_identifier}, {"offlineUnlockSecret", r.offline_unlock_secret}};
}

ojson to_ordered_json(const OfflineSession& r) {
  return ojson{{"tenantId", r.tenant_id},
               {"userId", r.user_id},
               {"deviceId", r.device_id},
               {"permissionSnapshot", ojson(r.permission_snapshot)},
               {"expiresAt", r.expires_at}};
}

ojson to_ordered_json(const EnqueueOperation& r) {
  return ojson{{"operationId", optional_text(r.operation_id)},
               {"kind", to_text(r.kind)},
               {"aggregateKey", r.aggregate_key},
               {"baseVersion", r.base_version},
               {"occurredAt", optional_text(r.occurred_at)},
               {"payload", ojson(r.payload)}};
}

ojson to_ordered_json(const OutboxOperation& r) {
  return ojson{{"id", r.id},
               {"sequence", r.sequence},
               {"deviceId", r.device_id},
               {"kind", to_text(r.kind)},
               {"aggregateKey", r.aggregate_key},
               {"baseVersion", r.base_version},
               {"occurredAt", r.occurred_at},
               {"payload", ojson(r.payload)},
               {"payloadHash", r.payload_hash}};
}

ojson to_ordered_json(const AcceptOperation& r) {
  return ojson{{"operationId", r.operation_id},
               {"status", to_text(r.status)},
               {"cursor", r.cursor ? ojson(*r.cursor) : ojson(nullptr)},
               {"serverResult", optional_value(r.server_result)}};
}

ojson to_ordered_json(const RetryOperation& r) {
  return ojson{{"operationId", r.operation_id}, {"error", r.error}};
}

ojson to_ordered_json(const ConflictOperation& r) {
  return ojson{{"operationId", r.operation_id}, {"reason", r.reason}, {"serverValue", optional_value(r.server_value)}};
}

// The operation is nested under its own member instead of being merged with the conflict's fields,
// so its encoding stays that of a plain OutboxOperation.
ojson to_ordered_json(const ConflictedOperation& r) {
  return ojson{{"operation", to_ordered_json(r.operation)},
               {"reason", r.reason},
               {"serverValue", optional_value(r.server_value)},
               {"updatedAt", r.updated_at}};
}

ojson to_ordered_json(const SyncStatus& r) {
  return ojson{{"cursor", r.cursor},         {"pending", r.pending},   {"inFlight", r.in_flight},
               {"retryWait", r.retry_wait},  {"conflicts", r.conflicts}, {"failed", r.failed},
               {"dianPendingCloud", r.dian_pending_cloud}};
}

ojson to_ordered_json(const RemoteChange& r) {
  return ojson{{"kind", to_text(r.kind)},
               {"aggregateKey", r.aggregate_key},
               {"aggregateVersion", r.aggregate_version},
               {"payload", ojson(r.payload)},
               {"operationId", optional_text(r.operation_id)}};
}

ojson to_ordered_json(const PullBatch& r) {
  // Starts as an explicit array because a default-constructed value is null: a batch without
  // events must give [], which decode_PullBatch accepts, and not null, which it rejects.
  ojson events = ojson::array();
  for (const auto& event : r.events) events.push_back(to_ordered_json(event));
  return ojson{{"nextCursor", r.next_cursor}, {"events", std::move(events)}};
}

ojson to_ordered_json(const Projection& r) {
  return ojson{{"kind", to_text(r.kind)},
               {"aggregateKey", r.aggregate_key},
               {"value", ojson(r.value)},
               {"aggregateVersion", r.aggregate_version},
               {"syncStatus", r.sync_status},
               {"cloudStatus", optional_text(r.cloud_status)}};
}

ojson to_ordered_json(const CacheWrite& r) { return ojson{{"key", r.key}, {"value", ojson(r.value)}}; }

// These overloads reuse the ordered encoders so that member names are listed in one place. Plain
// json sorts its keys, so the chosen order is lost: a Scope comes out as deviceId, tenantId,
// userId. Callers that depend on the order of the text need to_ordered_json.
json to_json(const Scope& r) { return json(to_ordered_json(r)); }
json to_json(const ExpectedScope& r) { return json(to_ordered_json(r)); }
json to_json(const OnlineSessionGrant& r) { return json(to_ordered_json(r)); }
json to_json(const ResumeSession& r) { return json(to_ordered_json(r)); }
json to_json(const OfflineSession& r) { return json(to_ordered_json(r)); }
json to_json(const EnqueueOperation& r) { return json(to_ordered_json(r)); }
json to_json(const OutboxOperation& r) { return json(to_ordered_json(r)); }
json to_json(const AcceptOperation& r) { return json(to_ordered_json(r)); }
json to_json(const RetryOperation& r) { return json(to_ordered_json(r)); }
json to_json(const ConflictOperation& r) { return json(to_ordered_json(r)); }
json to_json(const SyncStatus& r) { return json(to_ordered_json(r)); }
json to_json(const RemoteChange& r) { return json(to_ordered_json(r)); }
// The conversion goes through nested values as well, so the members of each event are sorted too,
// while the events keep their order in the array.
json to_json(const PullBatch& r) { return json(to_ordered_json(r)); }
json to_json(const Projection& r) { return json(to_ordered_json(r)); }
json to_json(const CacheWrite& r) { return json(to_ordered_json(r)); }

}  // namespace qpos::offline_store
