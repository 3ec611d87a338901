#pragma once
// Reads the body of an offline push; a 400 Failure names the first bad field.
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "store/records.h"

namespace qpos::service {

constexpr std::size_t kMaxPushOperations = 100;
constexpr std::uint64_t kMaxSafeInteger = 9007199254740991ULL;  // 2^53 - 1

struct ParsedPush {
  std::string device_id;
  std::vector<OfflineOperation> operations;
};

// True for the five operation kinds of the outbox.
bool known_operation_kind(const std::string& kind);
// A device id: 1 to 128 printable ASCII characters.
bool valid_device_id(const nlohmann::json& value);
Result<ParsedPush> parse_push(const nlohmann::json& body);

}  // namespace qpos::service
