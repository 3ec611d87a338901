// The desktop_offline_* commands: decode, run the store operation
// under the lock, serialise the answer.

#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.h"
#include "commands/command_table.h"
#include "commands/store_commands.h"

namespace qpos::commands::detail {
namespace {

namespace os = offline_store;
using nlohmann::json;

using ordered = nlohmann::ordered_json;

ordered to_reply_json(const std::string& text) { return text; }
ordered to_reply_json(const json& value) { return value; }
template <class Record>
ordered to_reply_json(const Record& record) {
  return os::to_ordered_json(record);
}
template <class T>
ordered to_reply_json(const std::optional<T>& value) {
  return value ? to_reply_json(*value) : ordered(nullptr);
}
template <class T>
ordered to_reply_json(const std::vector<T>& items) {
  ordered array = ordered::array();
  for (const auto& item : items) array.push_back(to_reply_json(item));
  return array;
}

// The answer of a store operation; serialised after the lock is released.
template <class T>
CommandReply reply_with(Result<T>&& result) {
  if (!result) return failure(result.error().message);
  return success(to_reply_json(result.value()));
}
CommandReply reply_with(Status&& result) {
  if (!result) return failure(result.error().message);
  return success(nullptr);
}

// A worker command's store lookup happens in the job, after decoding.
Result<std::shared_ptr<OfflineState>> lookup(const Invocation& call) {
  auto state = call.shared.get<OfflineState>();
  if (!state) return fail(std::string(kStoreNotReady));
  return state;
}

}  // namespace

CommandReply offline_grant(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_OnlineSessionGrant);
  if (!input) return failure(input.error().message);
  auto state = lookup(call);
  if (!state) return failure(state.error().message);
  return reply_with(state.value()->with_store([&](os::OfflineStore& s) { return s.grant_session(input.value()); }));
}

CommandReply offline_resume(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_ResumeSession);
  if (!input) return failure(input.error().message);
  auto state = lookup(call);
  if (!state) return failure(state.error().message);
  return reply_with(
      state.value()->with_store([&](os::OfflineStore& s) { return s.resume_session(input.value()); }));
}

CommandReply offline_logout(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto revoke = args.boolean("revokeGrant");
  if (!revoke) return failure(revoke.error().message);
  auto expected = args.optional_record("expectedScope", os::decode_ExpectedScope);
  if (!expected) return failure(expected.error().message);
  return reply_with(call.state->with_store(
      [&](os::OfflineStore& s) { return s.logout_scoped(revoke.value(), expected.value()); }));
}

CommandReply offline_enqueue(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_EnqueueOperation);
  if (!input) return failure(input.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.enqueue(input.value()); }));
}

CommandReply offline_claim(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto limit = args.u32("limit");
  if (!limit) return failure(limit.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.claim_ready(limit.value()); }));
}

CommandReply offline_accept(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_AcceptOperation);
  if (!input) return failure(input.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.accept(input.value()); }));
}

CommandReply offline_retry(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_RetryOperation);
  if (!input) return failure(input.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.retry(input.value()); }));
}

CommandReply offline_conflict(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_ConflictOperation);
  if (!input) return failure(input.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.conflict(input.value()); }));
}

CommandReply offline_status(const Invocation& call) {
  return reply_with(call.state->with_store([](os::OfflineStore& s) { return s.status(); }));
}

CommandReply offline_conflicts(const Invocation& call) {
  return reply_with(call.state->with_store([](os::OfflineStore& s) { return s.conflicts(); }));
}

CommandReply offline_dismiss(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto operation_id = args.text("operationId");
  if (!operation_id) return failure(operation_id.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.dismiss(operation_id.value()); }));
}

CommandReply offline_apply_pull(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto batch = args.record("batch", os::decode_PullBatch);
  if (!batch) return failure(batch.error().message);
  return reply_with(call.state->with_store([&](os::OfflineStore& s) { return s.apply_pull(batch.value()); }));
}

CommandReply offline_projection(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto kind = args.record("kind", os::decode_OperationKind);
  if (!kind) return failure(kind.error().message);
  auto aggregate_key = args.text("aggregateKey");
  if (!aggregate_key) return failure(aggregate_key.error().message);
  return reply_with(call.state->with_store(
      [&](os::OfflineStore& s) { return s.projection(kind.value(), aggregate_key.value()); }));
}

CommandReply offline_cache_put(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto input = args.record("input", os::decode_CacheWrite);
  if (!input) return failure(input.error().message);
  auto expected = args.optional_record("expectedScope", os::decode_ExpectedScope);
  if (!expected) return failure(expected.error().message);
  return reply_with(call.state->with_store(
      [&](os::OfflineStore& s) { return s.cache_put_scoped(input.value(), expected.value()); }));
}

CommandReply offline_cache_get(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto key = args.text("key");
  if (!key) return failure(key.error().message);
  auto expected = args.optional_record("expectedScope", os::decode_ExpectedScope);
  if (!expected) return failure(expected.error().message);
  return reply_with(call.state->with_store(
      [&](os::OfflineStore& s) { return s.cache_get_scoped(key.value(), expected.value()); }));
}

CommandReply offline_device_id(const Invocation& call) {
  return reply_with(call.state->with_store([](os::OfflineStore& s) { return s.device_id(); }));
}

}  // namespace qpos::commands::detail
