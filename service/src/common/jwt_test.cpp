#include "common/jwt.h"

#include <gtest/gtest.h>

#include "common/crypto.h"

namespace qpos::service {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

TEST(Jwt, VerifiesWhatItSigned) {
  auto token = sign_jwt({{"sub", "u1"}, {"exp", 2000}}, kSecret);
  auto claims = verify_jwt(token, kSecret, 1999);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ((*claims)["sub"], "u1");
}

TEST(Jwt, RefusesTamperedExpiredAndMalformedTokens) {
  auto token = sign_jwt({{"sub", "u1"}, {"exp", 2000}}, kSecret);
  auto dot = token.find('.');
  std::string forged_payload =
      token.substr(0, dot + 1) + base64url_encode(R"({"sub":"admin","exp":2000})") +
      token.substr(token.rfind('.'));
  auto none_alg = base64url_encode(R"({"alg":"none"})") + "." +
                  base64url_encode(R"({"sub":"u1","exp":2000})") + ".";
  struct Case {
    std::string name, token, secret;
    std::int64_t now;
  };
  const Case cases[] = {
      {"expired", token, kSecret, 2000},
      {"other secret", token, "another-secret-another-secret-00", 1000},
      {"forged payload", forged_payload, kSecret, 1000},
      {"alg none", none_alg, kSecret, 1000},
      {"two parts", "abc.def", kSecret, 1000},
      {"four parts", token + ".x", kSecret, 1000},
      {"not base64", "@@.@@.@@", kSecret, 1000},
      {"no exp", sign_jwt({{"sub", "u1"}}, kSecret), kSecret, 1000},
  };
  for (const auto& c : cases) {
    auto r = verify_jwt(c.token, c.secret, c.now);
    EXPECT_FALSE(r.ok()) << c.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error().status, 401) << c.name;
    }
  }
}

}  // namespace
}  // namespace qpos::service
