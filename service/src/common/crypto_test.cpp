#include "common/crypto.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qpos::service
