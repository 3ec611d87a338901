#pragma once
// How one pushed operation is taken, independent of the database engine.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/records.h"

namespace qpos::service {

struct RecordedOperation {
  std::string payload_hash;
  std::string kind;
  std::string aggregate_key;
  std::uint64_t base_version = 0;
  nlohmann::json payload;
  nlohmann::json server_result;
};

struct AggregateState {
  std::uint64_t version = 0;  // 0: the aggregate has never changed
  std::string kind;
  nlohmann::json value = nlohmann::json::object();
  // Another device (or an online write) moved the aggregate past the
  // operation's base version.
  bool changed_elsewhere_since_base = false;
};

// The answer for an operation that is not applied: "duplicate" with the first
// result for a known id and hash; "rejected" for a known id with another hash or
// an operation of another device; "conflict" with the current value when
// someone else changed the aggregate since the base version. nullopt: apply it.
std::optional<PushResult> decide_push(const PushBatch& batch, const OfflineOperation& op,
                       const std::optional<RecordedOperation>& recorded,
                       const AggregateState& aggregate);

// A sale only adds to its branch's stream of sales ("…:sales"): another
// counter's sale there changes nothing this one relied on.
bool appends_to_branch_sales(const OfflineOperation& op);

// The serverResult of an applied operation.
nlohmann::json applied_result(const OfflineOperation& op, std::uint64_t aggregate_version,
                              std::uint64_t event_cursor);

}  // namespace qpos::service
