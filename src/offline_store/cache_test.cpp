#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

using nlohmann::json;

constexpr const char* kMismatch = "offline_scope_mismatch: request scope does not match active tenant/user";

class CacheTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    grant();
  }
  std::string put(const std::string& key, json value, std::optional<ExpectedScope> expected = std::nullopt) {
    Status s = store_->cache_put_scoped(CacheWrite{key, std::move(value)}, expected);
    return s.ok() ? "ok" : s.error().message;
  }
  std::string get(const std::string& key, std::optional<ExpectedScope> expected = std::nullopt) {
    auto r = store_->cache_get_scoped(key, expected);
    if (!r.ok()) return r.error().message;
    return r.value() ? r.value()->dump() : "none";
  }
};

TEST_F(CacheTest, WriteThenReadReturnsTheValueInKeyOrder) {
  EXPECT_EQ(put("inventory:bootstrap", json::parse(R"({"z": 1, "a": [1, 2.5, "é"]})")), "ok");
  EXPECT_EQ(get("inventory:bootstrap"), R"({"a":[1,2.5,"é"],"z":1})");
  EXPECT_EQ(put("inventory:bootstrap", {{"n", 2}}, ExpectedScope{"tenant-a", "user-a"}), "ok");
  EXPECT_EQ(get("inventory:bootstrap", ExpectedScope{"tenant-a", "user-a"}), R"({"n":2})");
  EXPECT_EQ(get("never"), "none");
}

TEST_F(CacheTest, KeysAreExactAndChecked) {
  struct Case {
    std::string key;
    bool valid;
  } cases[] = {{"k", false}, {std::string(180, 'k'), true}, {std::string(181, 'k'), false},
               {"line\nfeed", false}, {"  spaced", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(put(c.key, {{"v", c.key}}), c.valid ? "ok" : "invalid cache key");
    const std::string stored = json{{"v", c.key}}.dump();
    EXPECT_EQ(get(c.key), c.valid ? stored : "invalid cache key");
  }
  EXPECT_EQ(get("spaced"), "none");
  EXPECT_EQ(get("  SPACED"), "none");
}

TEST_F(CacheTest, ValueMustBeAnObject) {
  EXPECT_EQ(put("list", json::array({1, 2})), "JSON payload must be an object");
  EXPECT_EQ(get("list"), "none");
  EXPECT_EQ(put("big", {{"s", std::string(1048576, 'x')}}), "JSON payload exceeds the 1 MiB local limit");
}

TEST_F(CacheTest, ExpectedScopeIsCheckedFirst) {
  ASSERT_EQ(put("catalogue", {{"n", 1}}), "ok");
  EXPECT_EQ(put("x", json::array(), ExpectedScope{"tenant-b", "user-a"}), kMismatch);
  EXPECT_EQ(get("x", ExpectedScope{"tenant-b", "user-a"}), kMismatch);
  EXPECT_EQ(get("catalogue", ExpectedScope{"tenant-a", "user-b"}), kMismatch);
  EXPECT_EQ(get("catalogue", ExpectedScope{"tenant-a", "\x01"}), "userId cannot contain control characters");
  EXPECT_EQ(put("catalogue", {{"n", 2}}, ExpectedScope{"", "user-a"}), "tenantId must contain between 1 and 128 characters");
  EXPECT_EQ(get("catalogue"), R"({"n":1})");

  ASSERT_TRUE(store_->logout_scoped(false, std::nullopt).ok());
  EXPECT_EQ(get("catalogue", ExpectedScope{"tenant-a", "user-a"}), "no active offline session");
  EXPECT_EQ(get("k"), "invalid cache key");
  EXPECT_EQ(get("catalogue"), "no active offline session");
}

TEST_F(CacheTest, EntriesBelongToTheirScope) {
  ASSERT_EQ(put("catalogue", {{"owner", "a"}}), "ok");
  grant("tenant-a", "user-b", "otro@tienda.co");
  EXPECT_EQ(get("catalogue"), "none");
  ASSERT_TRUE(store_->resume_session(ResumeSession{"cajero@tienda.co", "secreto-1"}).ok());
  EXPECT_EQ(get("catalogue"), R"({"owner":"a"})");
  ASSERT_TRUE(store_->logout_scoped(true, std::nullopt).ok());
  grant();
  EXPECT_EQ(get("catalogue"), "none");
}

}  // namespace
}  // namespace qpos::offline_store::testing
