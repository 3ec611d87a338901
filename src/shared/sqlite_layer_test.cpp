#include <gtest/gtest.h>

#include <string>

#include "qpos/sqlite_layer.h"

namespace qpos::sqlite_layer {
namespace {

class SqliteLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(":memory:");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    db_ = std::move(opened).value();
    ASSERT_TRUE(db_->exec("CREATE TABLE t (k TEXT, v BLOB)").ok());
  }
  std::unique_ptr<Connection> db_;
};

// The offline store learns of a bad bind at the first step; the service's
// driver asks at once. Either way the statement is usable again after reset.
TEST_F(SqliteLayer, ABindOutOfRangeIsKeptUntilStepAndClearedByReset) {
  auto q = db_->prepare("SELECT ?1");
  ASSERT_TRUE(q.ok());
  Query& query = q.value();
  EXPECT_TRUE(query.bind(2, "x").bind_failed());
  auto row = query.step();
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(row.error().message, "column index out of range");
  query.reset();
  EXPECT_FALSE(query.bind(1, "again").bind_failed());
  auto again = query.step();
  ASSERT_TRUE(again.ok() && again.value());
  EXPECT_EQ(query.text(0), "again");
}

TEST_F(SqliteLayer, TextsAndBytesComeBackAsWritten) {
  const std::string bytes("a\0b", 3);
  {
    auto insert = db_->query("INSERT INTO t (k, v) VALUES (?1, ?2)");
    ASSERT_TRUE(insert.ok());
    ASSERT_TRUE(insert.value().bind(1, std::string_view()).bind_blob(2, bytes).run().ok());
  }
  auto read = db_->prepare("SELECT k, v FROM t");
  ASSERT_TRUE(read.ok());
  auto row = read.value().step();
  ASSERT_TRUE(row.ok() && row.value());
  // An empty text stays a text, not NULL.
  EXPECT_FALSE(read.value().is_null(0));
  EXPECT_EQ(read.value().blob(1), bytes);
  EXPECT_EQ(read.value().columns(), 2);
}

TEST_F(SqliteLayer, AnErrorIsSqlitesOwnMessage) {
  auto bad = db_->prepare("SELECT k FROM nowhere");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "no such table: nowhere");
  auto failed = db_->exec("INSERT INTO missing VALUES (1)");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "no such table: missing");
}

}  // namespace
}  // namespace qpos::sqlite_layer
