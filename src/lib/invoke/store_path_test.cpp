#include "invoke/store_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qpos::invoke {
namespace {

TEST(StorePath, FollowsTheDataHomeRules) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* path;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ana"}}, "/data/com.quarvel.pos/offline-core.sqlite3"},
      {{{"HOME", "/home/ana"}}, "/home/ana/.local/share/com.quarvel.pos/offline-core.sqlite3"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ana"}}, "/home/ana/.local/share/com.quarvel.pos/offline-core.sqlite3"},
      {{{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/home/ana"}},
       "/home/ana/.local/share/com.quarvel.pos/offline-core.sqlite3"},
  };
  for (const auto& c : cases) {
    auto getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    auto path = default_store_path(getenv);
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(path.value(), c.path);
  }
}

}  // namespace
}  // namespace qpos::invoke
