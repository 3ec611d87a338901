#include "common/crypto.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace qpos::service {
namespace {

TEST(Base64Url, EncodesWithoutPaddingAndRoundTrips) {
  struct Case {
    std::string raw, encoded;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg"},          {"fo", "Zm8"},
                        {"foo", "Zm9v"}, {"\xfb\xff", "-_8"},   {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64url_encode(c.raw), c.encoded);
    EXPECT_EQ(base64url_decode(c.encoded), c.raw);
  }
  EXPECT_EQ(base64url_decode("Zg=="), "f");
  EXPECT_FALSE(base64url_decode("Zm9v+A").has_value());
  EXPECT_FALSE(base64url_decode("Z").has_value());
}

TEST(Sha256, MatchesTheStandardVector) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Uuid, IsVersion4AndRecognised) {
  auto id = uuid_v4();
  EXPECT_TRUE(is_uuid(id));
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(uuid_v4(), id);
  EXPECT_FALSE(is_uuid("not-a-uuid"));
  EXPECT_FALSE(is_uuid("0123456789abcdef0123456789abcdef"));
}

// Row ids of the same kind are compared as text in their indexes: one made a
// few milliseconds later sorts after, whatever its random part.
TEST(Uuid, Version7SortsByTheTimeItWasMade) {
  const auto earlier = uuid_v7();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  const auto later = uuid_v7();
  for (const auto& id : {earlier, later}) {
    EXPECT_TRUE(is_uuid(id)) << id;
    EXPECT_EQ(id[14], '7') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  }
  EXPECT_LT(earlier, later);
  // The first 48 bits are the time in milliseconds: today, not some other day.
  const auto ms = std::stoull(later.substr(0, 8) + later.substr(9, 4), nullptr, 16);
  const auto now = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
  EXPECT_LE(now - ms, 60000ull);
}

}  // namespace
}  // namespace qpos::service
