#include "commands/arguments.h"

#include <limits>

namespace qpos::commands {

using nlohmann::json;

namespace {

std::string kind_of(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number with a fraction or exponent";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    default: return "an unsupported value";
  }
}

// Why `value` is not an unsigned 32-bit integer, or nullopt when it is one.
std::optional<std::string> u32_problem(const json& value) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  const std::string expected = "expected an unsigned 32-bit integer (0 to 4294967295), got ";
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > kMax) return expected + "a number above 4294967295";
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() < 0) return expected + "a negative number";
    if (static_cast<std::uint64_t>(value.get<std::int64_t>()) > kMax) {
      return expected + "a number above 4294967295";
    }
    return std::nullopt;
  }
  if (value.is_number_float()) {
    // Integers beyond 64 bits arrive here too, so say what is wrong first.
    const double number = value.get<double>();
    if (number < 0) return expected + "a negative number";
    if (number > static_cast<double>(kMax)) return expected + "a number above 4294967295";
  }
  return expected + kind_of(value);
}

}  // namespace

Status Arguments::check_object() const {
  if (args_.is_object()) return {};
  return fail("command " + std::string(command_) + ": arguments must be a JSON object, got " +
              kind_of(args_));
}

Error Arguments::invalid(std::string_view key, std::string_view description) const {
  return fail("command " + std::string(command_) + ": invalid value for key " + std::string(key) + ": " +
              std::string(description));
}

const json* Arguments::optional(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<const json*> Arguments::required(std::string_view key) const {
  const json* value = optional(key);
  if (!value) {
    return fail("command " + std::string(command_) + " is missing required key " + std::string(key));
  }
  return value;
}

Result<bool> Arguments::boolean(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (!value.value()->is_boolean()) return invalid(key, "expected a boolean, got " + kind_of(*value.value()));
  return value.value()->get<bool>();
}

Result<std::string> Arguments::text(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (!value.value()->is_string()) return invalid(key, "expected a string, got " + kind_of(*value.value()));
  return value.value()->get<std::string>();
}

Result<std::uint32_t> Arguments::u32(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (auto problem = u32_problem(*value.value())) return invalid(key, *problem);
  return static_cast<std::uint32_t>(value.value()->get<std::uint64_t>());
}

}  // namespace qpos::commands
