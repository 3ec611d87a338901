#include <fstream>

#include "http/test_support.h"

namespace qpos::service::testing {
namespace {

class StaticFiles : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    root_ = dir_ / "web";
    std::filesystem::create_directories(root_ / "assets");
    std::ofstream(root_ / "index.html") << "<!doctype html><div id=\"root\"></div>";
    std::ofstream(root_ / "assets" / "app-1.js") << "console.log(1)";
    std::ofstream(dir_ / "secret.txt") << "outside";
    ApiConfig config;
    config.publishable_key = kTestKey;
    config.token_secret = "test-secret-0123456789abcdef0123456789abcdef";
    config.web_root = root_;
    api_ = std::make_unique<Api>(*store_, config);
  }
  std::filesystem::path root_;
};

TEST_F(StaticFiles, ServesFilesAndFallsBackToTheIndex) {
  struct Case {
    std::string path;
    int status;
    std::string content_type;
  };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/setup", 200, "text/html; charset=utf-8"},
      {"/caja/turno", 200, "text/html; charset=utf-8"},
      {"/assets/app-1.js", 200, "text/javascript; charset=utf-8"},
      {"/assets/missing.js", 404, "application/json; charset=utf-8"},
      {"/../secret.txt", 404, "application/json; charset=utf-8"},
      {"/assets/../../secret.txt", 404, "application/json; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto r = call("GET", c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.content_type, c.content_type) << c.path;
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.path;
  }
  EXPECT_EQ(call("GET", "/health/live").status, 200) << "service paths come first";
  EXPECT_EQ(call("POST", "/").status, 404);
}

}  // namespace
}  // namespace qpos::service::testing
