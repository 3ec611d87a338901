#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qpos::offline_store {

namespace {

constexpr std::size_t kMaxJsonBytes = 1048576;

template <class Int>
void write_integer(std::string& out, Int value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

}  // namespace

void write_stored_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    // JSON has no text for these; the page's JSON.stringify writes null too.
    out += "null";
    return;
  }
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  const std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Bytes that a JSON string cannot hold as they are.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the pending unescaped bytes
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kNeedsEscape[c]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void append_json_text(std::string& out, const nlohmann::json& value, DoubleWriter write_double) {
  using json = nlohmann::json;
  // The containers are read directly: this runs for every stored value and
  // the library's checked accessors cost more than the writing itself.
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      out += "null";
      return;
    case json::value_t::boolean:
      out += *value.get_ptr<const json::boolean_t*>() ? "true" : "false";
      return;
    case json::value_t::number_integer:
      write_integer(out, *value.get_ptr<const json::number_integer_t*>());
      return;
    case json::value_t::number_unsigned:
      write_integer(out, *value.get_ptr<const json::number_unsigned_t*>());
      return;
    case json::value_t::number_float:
      write_double(out, *value.get_ptr<const json::number_float_t*>());
      return;
    case json::value_t::string:
      append_json_string(out, *value.get_ptr<const json::string_t*>());
      return;
    case json::value_t::binary: {
      // Never produced by the reader; written as its byte array like the library does.
      out += '[';
      bool first = true;
      for (auto byte : *value.get_ptr<const json::binary_t*>()) {
        if (!first) out += ',';
        first = false;
        write_integer(out, static_cast<unsigned>(byte));
      }
      out += ']';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : *value.get_ptr<const json::array_t*>()) {
        if (!first) out += ',';
        first = false;
        append_json_text(out, element, write_double);
      }
      out += ']';
      return;
    }
    case json::value_t::object: {
      // std::map orders std::string keys by unsigned byte comparison.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : *value.get_ptr<const json::object_t*>()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        append_json_text(out, member, write_double);
      }
      out += '}';
      return;
    }
  }
}

std::string stored_json_text(const nlohmann::json& value) {
  std::string out;
  out.reserve(256);
  append_json_text(out, value, write_stored_double);
  return out;
}

Result<std::string> validated_json_text(const nlohmann::json& value) {
  std::string text = stored_json_text(value);
  if (text.size() > kMaxJsonBytes) return fail("JSON payload exceeds the 1 MiB local limit");
  if (!value.is_object()) return fail("JSON payload must be an object");
  return text;
}

Status validate_json(const nlohmann::json& value) {
  auto text = validated_json_text(value);
  if (!text.ok()) return text.error();
  return {};
}

Result<nlohmann::json> read_json_text(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace qpos::offline_store
