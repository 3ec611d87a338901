#pragma once
// Decoding of one invocation's arguments. Every failure names the command and
// the argument key, so that a malformed call is rejected before the store is
// reached and the lock is taken.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "qpos/result.h"

namespace qpos::commands {

// The arguments of one invocation of `command`.
class Arguments {
 public:
  Arguments(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  std::string_view command() const { return command_; }

  // Error unless the arguments are a JSON object.
  Status check_object() const;

  // The value under `key`; a missing or null value is an error naming the key.
  Result<const nlohmann::json*> required(std::string_view key) const;
  // The value under `key`, or null when absent or null.
  const nlohmann::json* optional(std::string_view key) const;

  Result<bool> boolean(std::string_view key) const;
  Result<std::string> text(std::string_view key) const;
  // A JSON integer from 0 to 4294967295; strings, fractions, negative and
  // larger numbers are refused.
  Result<std::uint32_t> u32(std::string_view key) const;

  // A required value decoded by `decode`, a callable from const json& to a
  // Result of the record whose error is the decoder's description.
  template <class Decode>
  auto record(std::string_view key, Decode&& decode) const
      -> decltype(decode(std::declval<const nlohmann::json&>())) {
    auto value = required(key);
    if (!value) return value.error();
    auto decoded = decode(*value.value());
    if (!decoded) return invalid(key, decoded.error().message);
    return decoded;
  }

  // An optional value (absent or null gives nullopt) decoded by `decode`.
  template <class Decode>
  auto optional_record(std::string_view key, Decode&& decode) const
      -> Result<std::optional<std::decay_t<decltype(decode(std::declval<const nlohmann::json&>()).value())>>> {
    using T = std::decay_t<decltype(decode(std::declval<const nlohmann::json&>()).value())>;
    const nlohmann::json* value = optional(key);
    if (!value) return std::optional<T>{};
    auto decoded = decode(*value);
    if (!decoded) return invalid(key, decoded.error().message);
    return std::optional<T>(std::move(decoded).value());
  }

  // "command C: invalid value for key K: DESCRIPTION".
  Error invalid(std::string_view key, std::string_view description) const;

 private:
  std::string_view command_;
  const nlohmann::json& args_;
};

}  // namespace qpos::commands
