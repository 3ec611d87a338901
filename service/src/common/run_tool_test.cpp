#include "common/run_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qpos::service {
namespace {

TEST(RunTool, RunsWithoutTheServiceEnvironmentAndWithinItsLimits) {
  ::setenv("QPOS_TOKEN_SECRET", "no-debe-verse", 1);
  auto env = run_tool({"env"});
  ::unsetenv("QPOS_TOKEN_SECRET");
  ASSERT_TRUE(env.ok());
  EXPECT_EQ(env->find("no-debe-verse"), std::string::npos) << *env;
  EXPECT_NE(env->find("LC_ALL=C.UTF-8"), std::string::npos);

  struct Case {
    const char* what;
    std::vector<std::string> argv;
    ToolLimits limits;
    const char* message;
  };
  const Case cases[] = {
      {"a program that hangs", {"sleep", "30"}, {std::chrono::milliseconds(200), 1024}, "sleep took too long"},
      {"too much output", {"yes"}, {std::chrono::seconds(20), 64 * 1024}, "yes wrote too much"},
      {"a failing program", {"false"}, {}, "false failed"},
      {"a program that is not there", {"qpos-no-such-tool"}, {}, "cannot start qpos-no-such-tool"},
  };
  for (const auto& c : cases) {
    auto r = run_tool(c.argv, c.limits);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace qpos::service
