#include "json_text.h"

#include <gtest/gtest.h>

namespace qpos::offline_store {
namespace {

using nlohmann::json;

std::string outcome(const Status& s) { return s.ok() ? "ok" : s.error().message; }

TEST(StoredJsonText, SortsKeysKeepsLastDuplicateAndEscapesOnlyWhatItMust) {
  const json value = json::parse(R"({"b": 1, "a": [true, null, -2, "x\u0001y/é"], "b": 2})");
  EXPECT_EQ(stored_json_text(value), "{\"a\":[true,null,-2,\"x\\u0001y/\xc3\xa9\"],\"b\":2}");
}

TEST(StoredJsonText, WritesEachKindOfValue) {
  struct Case {
    json value;
    std::string expected;
  } cases[] = {
      {json::parse(R"("q\"b\\s\b\t\n\f\r\u001f\u007f")"), "\"q\\\"b\\\\s\\b\\t\\n\\f\\r\\u001f\x7f\""},
      {json::parse("18446744073709551615"), "18446744073709551615"},
      {json::parse("-9223372036854775808"), "-9223372036854775808"},
      {json::parse("1.0"), "1.0"},
      {json::parse("1e21"), "1e+21"},
      {json::parse("0.1"), "0.1"},
      {json::parse("-0.0"), "-0.0"},
      {json::parse("123456789012345678901234567890"), "1.2345678901234568e+29"},
      {json::parse("[]"), "[]"},
      {json::parse("{}"), "{}"},
      {json::parse(R"({"ab":1,"a":2,"b":3,"\u00e9":4,"Z":5})"), "{\"Z\":5,\"a\":2,\"ab\":1,\"b\":3,\"\xc3\xa9\":4}"},
      {json(std::numeric_limits<double>::quiet_NaN()), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(stored_json_text(c.value), c.expected);
}

TEST(StoredJsonText, ReadsBackToTheSameValue) {
  const json value = json::parse(R"({"n": 0.30000000000000004, "i": 7, "f": 7.0, "big": 1e300, "s": "ñ"})");
  auto read = read_json_text(stored_json_text(value));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), value);
  EXPECT_TRUE(read.value()["f"].is_number_float());
  EXPECT_TRUE(read.value()["i"].is_number_unsigned());
}

TEST(ReadJsonText, ReportsTheReadersMessage) {
  auto read = read_json_text("{\"a\":");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().message.find("parse error"), std::string::npos) << read.error().message;
}

TEST(ValidateJson, ChecksSizeBeforeShape) {
  const std::size_t limit = 1048576;
  // {"k":"…"} has 8 bytes around the string's content.
  const json exact = {{"k", std::string(limit - 8, 'x')}};
  ASSERT_EQ(stored_json_text(exact).size(), limit);
  const json over = {{"k", std::string(limit - 7, 'x')}};
  const json big_array = json::array({std::string(2 * limit, 'x')});

  EXPECT_EQ(outcome(validate_json(exact)), "ok");
  EXPECT_EQ(outcome(validate_json(over)), "JSON payload exceeds the 1 MiB local limit");
  EXPECT_EQ(outcome(validate_json(big_array)), "JSON payload exceeds the 1 MiB local limit");
  EXPECT_EQ(outcome(validate_json(json::parse("[1,2,3,4]"))), "JSON payload must be an object");
  EXPECT_EQ(outcome(validate_json(json("text"))), "JSON payload must be an object");
  EXPECT_EQ(outcome(validate_json(json())), "JSON payload must be an object");
  // Escapes count: a control character takes six bytes of stored text.
  const json escaped = {{"k", std::string(limit / 6, '\x01')}};
  EXPECT_EQ(outcome(validate_json(escaped)), "JSON payload exceeds the 1 MiB local limit");
}

}  // namespace
}  // namespace qpos::offline_store
