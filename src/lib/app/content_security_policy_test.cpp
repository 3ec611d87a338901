#include "app/content_security_policy.h"

#include <gtest/gtest.h>

namespace qpos::app {
namespace {

constexpr const char* kFixedTail =
    "media-src 'self' blob:; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "worker-src 'self'";

TEST(ContentSecurityPolicy, BuildsTheDirectivesFromTheSettings) {
  struct Case {
    const char* name;
    PolicyOrigins origins;
    std::string connect;
    std::string img;
  };
  const Case cases[] = {
      {"production: origins, then auth wildcards; only http(s) ones may serve images",
       {"https://api.quarvel.co/v1/",
        "https://support.quarvel.co",
        "wss://api.elevenlabs.io",
        {"https://*.supabase.co", "wss://*.supabase.co"}},
       "connect-src 'self' https://api.quarvel.co https://support.quarvel.co "
       "wss://api.elevenlabs.io https://*.supabase.co wss://*.supabase.co",
       "img-src 'self' asset: data: blob: https://*.supabase.co"},
      {"local service: one origin for everything appears once",
       {"http://127.0.0.1:8787",
        "http://127.0.0.1:8787",
        "wss://api.elevenlabs.io",
        {"http://127.0.0.1:8787", "ws://127.0.0.1:8787"}},
       "connect-src 'self' http://127.0.0.1:8787 wss://api.elevenlabs.io ws://127.0.0.1:8787",
       "img-src 'self' asset: data: blob: http://127.0.0.1:8787"},
      {"empty settings are left out",
       {"https://api.quarvel.co", "", "", {}},
       "connect-src 'self' https://api.quarvel.co",
       "img-src 'self' asset: data: blob:"},
  };
  for (const auto& c : cases) {
    Policy policy = build_content_security_policy(c.origins);
    ASSERT_EQ(policy.error, "") << c.name;
    EXPECT_EQ(policy.text, "default-src 'self'; " + c.connect + "; font-src 'self' data:; " +
                               c.img + "; " + kFixedTail)
        << c.name;
  }
}

TEST(ContentSecurityPolicy, RefusesSettingsThatAreNotSources) {
  const PolicyOrigins cases[] = {
      {"api.quarvel.co", "", "", {}},                             // no scheme
      {"https://api.quarvel.co; script-src *", "", "", {}},       // would add a directive
      {"", "", "", {"https://*.supabase.co 'unsafe-eval'"}},      // would add a keyword
      {"", "", "", {"https://a.co;img-src *"}},
  };
  for (const auto& origins : cases) {
    Policy policy = build_content_security_policy(origins);
    EXPECT_NE(policy.error, "") << policy.text;
    EXPECT_EQ(policy.text, "");
  }
}

TEST(ContentSecurityPolicy, OriginOfAnAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.quarvel.co/v1/sales?x=1", "https://api.quarvel.co"},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"wss://api.elevenlabs.io#a", "wss://api.elevenlabs.io"},
      {"https://", ""},
      {"127.0.0.1:8787", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(ContentSecurityPolicy, ThisBuildsSettingsMakeAPolicy) {
  Policy policy = build_content_security_policy(deployment_policy_origins());
  EXPECT_EQ(policy.error, "");
  EXPECT_NE(policy.text.find("connect-src 'self' "), std::string::npos) << policy.text;
}

}  // namespace
}  // namespace qpos::app
