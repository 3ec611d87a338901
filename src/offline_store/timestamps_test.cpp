#include "timestamps.h"

#include <gtest/gtest.h>

namespace qpos::offline_store {
namespace {

using namespace std::chrono;

const Instant kBase = sys_days{year{2025} / 3 / 1} + hours{14} + minutes{5} + seconds{9};

TEST(StoredTimestamp, WritesFractionOnlyWithTheDigitsItNeeds) {
  struct Case {
    nanoseconds fraction;
    const char* expected;
  } cases[] = {
      {nanoseconds{0}, "2025-03-01T14:05:09+00:00"},
      {milliseconds{120}, "2025-03-01T14:05:09.120+00:00"},
      {microseconds{123456}, "2025-03-01T14:05:09.123456+00:00"},
      {microseconds{1000}, "2025-03-01T14:05:09.001+00:00"},
      {nanoseconds{123456789}, "2025-03-01T14:05:09.123456789+00:00"},
      {nanoseconds{1}, "2025-03-01T14:05:09.000000001+00:00"},
      {microseconds{5}, "2025-03-01T14:05:09.000005+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(kBase + c.fraction), c.expected);
  EXPECT_EQ(format_timestamp(Instant{}), "1970-01-01T00:00:00+00:00");
}

TEST(StoredTimestamp, TextOrderIsTimeOrder) {
  const std::string whole = format_timestamp(kBase);
  const std::string later = format_timestamp(kBase + milliseconds{120});
  const std::string much_later = format_timestamp(kBase + nanoseconds{120000001});
  EXPECT_LT(whole, later);
  EXPECT_LT(later, much_later);
  EXPECT_LT(format_timestamp(kBase + nanoseconds{999999999}), format_timestamp(kBase + seconds{1}));
}

TEST(ParseTime, AcceptsRfc3339DateTimes) {
  struct Case {
    const char* text;
    Instant instant;
    int offset_minutes;
  } cases[] = {
      {"2025-03-01T14:05:09Z", kBase, 0},
      {"2025-03-01t14:05:09z", kBase, 0},
      {"2025-03-01T14:05:09+00:00", kBase, 0},
      {"2025-03-01T09:05:09-05:00", kBase, -300},
      {"2025-03-01T19:35:09.5+05:30", kBase + milliseconds{500}, 330},
      {"2025-03-01T14:05:09.123456789Z", kBase + nanoseconds{123456789}, 0},
      {"2025-03-01T14:05:09.1234567891Z", kBase + nanoseconds{123456789}, 0},
      {"2024-02-29T00:00:00Z", sys_days{year{2024} / 2 / 29}, 0},
      {"2025-03-01T14:05:60Z", kBase + seconds{51}, 0},
  };
  for (const auto& c : cases) {
    auto parsed = parse_time(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.value().instant, c.instant) << c.text;
    EXPECT_EQ(parsed.value().offset_minutes, c.offset_minutes) << c.text;
  }
}

TEST(ParseTime, RefusesAnythingElse) {
  for (const char* text : {"", "2025-03-01", "2025-03-01T14:05:09", "2025-03-01 14:05:09Z", "2025-3-01T14:05:09Z",
                           "2025-03-01T14:05Z", "2025-03-01T14:05:09.Z", "2025-03-01T14:05:09+0500",
                           "2025-03-01T14:05:09+05", "2025-03-01T24:00:00Z", "2025-02-29T10:00:00Z",
                           "2025-13-01T10:00:00Z", "2025-03-01T14:60:00Z", "2025-03-01T14:05:09+24:00",
                           "2025-03-01T14:05:09Zjunk", " 2025-03-01T14:05:09Z", "2025-03-01T14:05:09.1x+00:00"}) {
    auto parsed = parse_time(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().message, "timestamp must use RFC 3339 format");
  }
}

}  // namespace
}  // namespace qpos::offline_store
