#include "text_rules.h"

#include <gtest/gtest.h>

#include "offline_store/offline_store.h"

namespace qpos::offline_store {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::string outcome(const Status& s) { return s.ok() ? "ok" : s.error().message; }

constexpr const char* kKeyLength = "aggregateKey must contain between 3 and 180 characters";
constexpr const char* kKeyControl = "aggregateKey cannot contain control characters";

TEST(AggregateKey, LengthIsCountedInBytesAfterTrimming) {
  struct Case {
    std::string key;
    std::string expected;
  } cases[] = {
      {" ab ", kKeyLength},
      {" abc ", "ok"},
      {"\u3000abc\u2003", "ok"},  // ideographic and em spaces are white space
      {repeat("a", 180), "ok"},
      {repeat("a", 181), kKeyLength},
      {repeat("\u20ac", 60), "ok"},  // 60 three-byte characters
      {repeat("\u20ac", 61), kKeyLength},
      {"", kKeyLength},
      {"a\tb", kKeyControl},
      {"\tabc\n", "ok"},  // tab and line feed at the edges are trimmed
      {"ab\u0085c", kKeyControl},
      {"abc\x7f", kKeyControl},
      {"\x01" "abc", kKeyControl},
      {"a\u00a0b", "ok"},  // inner white space is not a control character
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(validate_aggregate_key(c.key)), c.expected) << c.key;
}

TEST(Identifier, NamesTheFieldInItsTexts) {
  struct Case {
    std::string field;
    std::string text;
    std::string expected;
  } cases[] = {
      {"tenantId", "t", "ok"},
      {"tenantId", "   ", "tenantId must contain between 1 and 128 characters"},
      {"userId", "", "userId must contain between 1 and 128 characters"},
      {"userId", repeat("u", 128), "ok"},
      {"userId", " " + repeat("u", 128) + " ", "ok"},
      {"userId", repeat("u", 129), "userId must contain between 1 and 128 characters"},
      {"tenantId", "a\u0001b", "tenantId cannot contain control characters"},
      {"userId", "a\u009fb", "userId cannot contain control characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(validate_identifier(c.field, c.text)), c.expected) << c.text;
}

TEST(LoginIdentifier, TrimsAndLowerCasesWithFullUnicodeMapping) {
  struct Case {
    std::string login;
    std::string expected;
  } cases[] = {
      {"  Cajero@Tienda.CO ", "cajero@tienda.co"},
      {"ΟΔΟΣ", "οδος"},             // final sigma at the end of the word
      {"ΣΑΣ Σ", "σας σ"},           // a lone capital sigma is not final
      {"İstanbul", "i\u0307stanbul"},  // full mapping keeps the combining dot
      {"ÁLVARO", "álvaro"},
  };
  for (const auto& c : cases) {
    auto normalized = normalize_login_identifier(c.login);
    ASSERT_TRUE(normalized.ok()) << c.login << ": " << normalized.error().message;
    EXPECT_EQ(normalized.value(), c.expected);
  }
}

TEST(LoginIdentifier, RefusesShortLongAndControlText) {
  struct Case {
    std::string login;
    std::string expected;
  } cases[] = {
      {" A ", "loginIdentifier must contain between 2 and 254 characters"},
      {"", "loginIdentifier must contain between 2 and 254 characters"},
      {repeat("a", 255), "loginIdentifier must contain between 2 and 254 characters"},
      {std::string("a\0b", 3), "loginIdentifier cannot contain control characters"},
      {"ab\u007f", "loginIdentifier cannot contain control characters"},
  };
  for (const auto& c : cases) {
    auto normalized = normalize_login_identifier(c.login);
    ASSERT_FALSE(normalized.ok()) << c.login;
    EXPECT_EQ(normalized.error().message, c.expected);
  }
  EXPECT_TRUE(normalize_login_identifier(repeat("a", 254)).ok());
  EXPECT_TRUE(normalize_login_identifier("ab").ok());
}

TEST(CacheKey, IsCheckedUntrimmed) {
  struct Case {
    std::string key;
    bool valid;
  } cases[] = {
      {"a", false}, {"ab", true}, {repeat("k", 180), true}, {repeat("k", 181), false},
      {"line\nfeed", false}, {"  leading", true}, {"del\x7f", false}, {"c1\u0080", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate_cache_key(c.key)), c.valid ? "ok" : "invalid cache key") << c.key;
  }
}

TEST(OperationId, AcceptsTheFourUuidForms) {
  for (const char* id : {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                         "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                         "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", "00000000-0000-0000-0000-000000000000"}) {
    EXPECT_TRUE(validate_operation_id(id).ok()) << id;
  }
  for (const char* id : {"", "not-a-uuid", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165_70867728950e",
                         "{0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5bd9cb469fa16570867728950g",
                         "urn:uuid:0f8fad5bd9cb469fa16570867728950e", " 0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    auto checked = validate_operation_id(id);
    ASSERT_FALSE(checked.ok()) << id;
    EXPECT_EQ(checked.error().message, std::string("invalid UUID: ") + id);
  }
}

}  // namespace
}  // namespace qpos::offline_store
