#include "commands/arguments.h"

#include <gtest/gtest.h>

namespace qpos::commands {
namespace {

using nlohmann::json;

TEST(Arguments, LimitAcceptsExactlyTheUnsigned32BitIntegers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;  // nullopt: refused
    const char* description;
  };
  const Case cases[] = {
      {"0", 0u, ""},
      {"100", 100u, ""},
      {"4294967295", 4294967295u, ""},
      {"4294967296", std::nullopt, "got a number above 4294967295"},
      {"18446744073709551615", std::nullopt, "got a number above 4294967295"},
      {"-1", std::nullopt, "got a negative number"},
      {"-9223372036854775808", std::nullopt, "got a negative number"},
      {"18446744073709551616", std::nullopt, "got a number above 4294967295"},
      {"-1.5", std::nullopt, "got a negative number"},
      {"1.5", std::nullopt, "got a number with a fraction or exponent"},
      {"2.0", std::nullopt, "got a number with a fraction or exponent"},
      {"1e2", std::nullopt, "got a number with a fraction or exponent"},
      {"\"5\"", std::nullopt, "got a string"},
      {"true", std::nullopt, "got a boolean"},
      {"[1]", std::nullopt, "got an array"},
      {"{}", std::nullopt, "got an object"},
  };
  for (const auto& c : cases) {
    json args = {{"limit", json::parse(c.text)}};
    auto limit = Arguments("desktop_offline_claim", args).u32("limit");
    if (c.value) {
      ASSERT_TRUE(limit.ok()) << c.text << ": " << limit.error().message;
      EXPECT_EQ(limit.value(), *c.value);
    } else {
      ASSERT_FALSE(limit.ok()) << c.text;
      EXPECT_EQ(limit.error().message,
                std::string("command desktop_offline_claim: invalid value for key limit: "
                            "expected an unsigned 32-bit integer (0 to 4294967295), ") +
                    c.description)
          << c.text;
    }
  }
}

TEST(Arguments, RequiredValuesMustBePresentAndNotNull) {
  for (const json& args : {json::object(), json{{"revokeGrant", nullptr}}, json{{"other", true}}}) {
    auto value = Arguments("desktop_offline_logout", args).boolean("revokeGrant");
    ASSERT_FALSE(value.ok()) << args;
    EXPECT_EQ(value.error().message, "command desktop_offline_logout is missing required key revokeGrant");
  }
  auto wrong = Arguments("desktop_offline_logout", json{{"revokeGrant", 1}}).boolean("revokeGrant");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message,
            "command desktop_offline_logout: invalid value for key revokeGrant: expected a boolean, got an integer");

  auto text = Arguments("desktop_offline_cache_get", json{{"key", 7}}).text("key");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message, "command desktop_offline_cache_get: invalid value for key key: expected a string, got an integer");
}

TEST(Arguments, OptionalRecordIsAbsentForMissingOrNullAndDecodedOtherwise) {
  auto decode = [](const json& j) -> Result<std::string> {
    if (!j.is_string()) return fail("not a string");
    return j.get<std::string>();
  };
  for (const json& args : {json::object(), json{{"expectedScope", nullptr}}}) {
    auto value = Arguments("c", args).optional_record("expectedScope", decode);
    ASSERT_TRUE(value.ok());
    EXPECT_FALSE(value.value().has_value());
  }
  auto present = Arguments("c", json{{"expectedScope", "x"}}).optional_record("expectedScope", decode);
  ASSERT_TRUE(present.ok());
  EXPECT_EQ(present.value(), std::optional<std::string>("x"));

  auto bad = Arguments("c", json{{"expectedScope", 3}}).optional_record("expectedScope", decode);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "command c: invalid value for key expectedScope: not a string");
}

TEST(Arguments, ArgumentsMustBeAnObject) {
  EXPECT_TRUE(Arguments("c", json::object()).check_object().ok());
  for (const char* text : {"[]", "null", "\"x\"", "3"}) {
    auto shape = Arguments("desktop_offline_status", json::parse(text)).check_object();
    ASSERT_FALSE(shape.ok()) << text;
    EXPECT_EQ(shape.error().message.rfind("command desktop_offline_status: arguments must be a JSON object", 0), 0u);
  }
}

}  // namespace
}  // namespace qpos::commands
