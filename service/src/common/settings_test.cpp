#include "common/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace qpos::service {
namespace {

Result<ServiceSettings> parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  return parse_settings(args, [env](const std::string& k) -> std::optional<std::string> {
    auto it = env.find(k);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(Settings, DefaultsComeFromTheDeploymentAndHome) {
  auto s = parse({}, {{"HOME", "/home/caja"}});
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->listen_host, "127.0.0.1");
  EXPECT_EQ(s->listen_port, 8787);
  EXPECT_EQ(s->data_dir, "/home/caja/.local/share/quarvel-pos-service");
  EXPECT_EQ(s->publishable_key, default_publishable_key());
  EXPECT_FALSE(s->publishable_key.empty());
  EXPECT_TRUE(s->token_secret.empty());
  EXPECT_FALSE(s->demo);
  EXPECT_EQ(s->demo_password, "demo1234");
}

TEST(Settings, FlagsWinOverTheEnvironment) {
  auto s = parse({"--listen", "0.0.0.0:9000", "--data-dir=/srv/pos", "--demo", "--web-root", "web/dist"},
                 {{"QUARVEL_LISTEN", "127.0.0.1:1"},
                  {"QUARVEL_DATA_DIR", "/tmp/x"},
                  {"QUARVEL_TOKEN_SECRET", std::string(40, 's')},
                  {"QUARVEL_PUBLISHABLE_KEY", "sb_publishable_other"},
                  {"QUARVEL_DEMO_PASSWORD", "otra-clave"}});
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->listen_host, "0.0.0.0");
  EXPECT_EQ(s->listen_port, 9000);
  EXPECT_EQ(s->data_dir, "/srv/pos");
  EXPECT_EQ(s->token_secret, std::string(40, 's'));
  EXPECT_EQ(s->publishable_key, "sb_publishable_other");
  EXPECT_TRUE(s->demo);
  EXPECT_EQ(s->web_root, std::filesystem::path("web/dist"));
  EXPECT_EQ(s->demo_password, "otra-clave");
  EXPECT_FALSE(s->demo_password_is_default);
  EXPECT_TRUE(s->database.empty()) << "SQLite in the data directory unless a server is named";
  auto central = parse({"--database", "postgresql://pos@db.local/pos"}, {{"QUARVEL_DATABASE", "postgresql://x@y/z"}});
  ASSERT_TRUE(central.ok());
  EXPECT_EQ(central->database, "postgresql://pos@db.local/pos");
}

TEST(Settings, PublicSetupIsOpenUntilClosed) {
  EXPECT_TRUE(parse({})->public_setup);
  EXPECT_FALSE(parse({"--close-setup"})->public_setup);
  EXPECT_FALSE(parse({}, {{"QUARVEL_CLOSE_SETUP", "1"}})->public_setup);
  EXPECT_TRUE(parse({}, {{"QUARVEL_CLOSE_SETUP", "0"}})->public_setup);
}

TEST(Settings, RefusesMalformedInput) {
  const std::vector<std::vector<std::string>> bad = {
      {"--listen", "8787"},        {"--listen", "127.0.0.1:99999"}, {"--listen"},
      {"--token-secret", "short"}, {"--unknown"},                   {"--demo=1"},
      {"--tls-cert", "cert.pem"},  {"--database", "/srv/pos.db"},
  };
  for (const auto& args : bad) {
    auto s = parse(args);
    EXPECT_FALSE(s.ok()) << args[0];
    if (!s.ok()) {
      EXPECT_EQ(s.error().status, 2);
    }
  }
  EXPECT_TRUE(parse({"--listen", "[::1]:8080"}).ok());
  EXPECT_TRUE(parse({"--help"})->show_help);
}

}  // namespace
}  // namespace qpos::service
