#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "http/test_database.h"
#include "store/db.h"
#include "store/open_store.h"

namespace qpos::service::sql {
namespace {

TEST(Cache, WrittenTableIsReadFromTheStatement) {
  struct Case {
    const char* sql;
    const char* table;
  };
  const Case cases[] = {
      {"SELECT 1 FROM users WHERE id = ?1", ""},
      {"  insert into Auth_Sessions (id) VALUES (?1)", "auth_sessions"},
      {"UPDATE tenant_memberships SET status = 'x'", "tenant_memberships"},
      {"DELETE FROM payment_methods WHERE id = ?1", "payment_methods"},
      {"SAVEPOINT qpos_job", ""},
      {"ROLLBACK TO offline_effect; RELEASE offline_effect", ""},
      {"CREATE TABLE t (a INTEGER)", "*"},
      {"ALTER TABLE t ADD COLUMN b TEXT", "*"},
      {"WITH x AS (SELECT 1) UPDATE t SET a = 1", "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(written_table(c.sql), c.table) << c.sql;
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qpos-cache-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    database_ = std::make_unique<testing::TestDatabase>(dir_);
  }
  void TearDown() override {
    database_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string address() const { return database_->address().string(); }

  std::filesystem::path dir_;
  std::unique_ptr<testing::TestDatabase> database_;
};

std::string value_of(Db& db) {
  return cached<std::string>(db, "value", {"kv"}, [&] {
    Stmt s(db, "SELECT v FROM kv WHERE k = 'a'");
    return s.step() ? s.text(0) : std::string("none");
  });
}

// A value is kept, and every way of writing its table through the layer drops
// it: a grouped write, a write outside a transaction, a connection of its own.
// What a write transaction reads of a table it changed is never kept.
TEST_F(CacheTest, WritesThroughTheLayerDropWhatWasKept) {
  Cache::keep_values_from("kv");
  Pool pool(address(), 4);
  auto db = pool.acquire();
  {
    Transaction tx(*db);
    db->exec(db->connection().schema_sql("CREATE TABLE kv (k TEXT NOT NULL PRIMARY KEY, v TEXT NOT NULL)"));
    Stmt(*db, "INSERT INTO kv (k, v) VALUES ('a', 'first')").run();
    tx.commit();
  }
  for (int i = 0; i < 200 && !db->cache().keeps(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(db->cache().keeps());
  EXPECT_EQ(value_of(*db), "first");
  // A change that bypasses the layer is not seen: the value is kept.
  sql::connect(address())->exec("UPDATE kv SET v = 'behind' WHERE k = 'a'");
  EXPECT_EQ(value_of(*db), "first");

  {
    Transaction tx(*db);
    Stmt(*db, "UPDATE kv SET v = 'grouped' WHERE k = 'a'").run();
    tx.commit();
  }
  EXPECT_EQ(value_of(*db), "grouped");

  // A pool's connection writes only in the writer's turn; a Db of its own
  // writes alone, outside a transaction, and the cache hears of it at once.
  EXPECT_THROW(Stmt(*db, "UPDATE kv SET v = 'refused' WHERE k = 'a'").run(), std::runtime_error);
  EXPECT_EQ(value_of(*db), "grouped");
  {
    Db own(address());
    Stmt(own, "UPDATE kv SET v = 'alone' WHERE k = 'a'").run();
  }
  EXPECT_EQ(value_of(*db), "alone");

  {
    Db own(address());
    Transaction tx(own);
    Stmt(own, "UPDATE kv SET v = 'own' WHERE k = 'a'").run();
    tx.commit();
  }
  EXPECT_EQ(value_of(*db), "own");

  {
    Transaction tx(*db);
    Stmt(*db, "UPDATE kv SET v = 'never committed' WHERE k = 'a'").run();
    EXPECT_EQ(value_of(*db), "never committed");
  }
  EXPECT_EQ(value_of(*db), "own");
}

template <class Check>
bool eventually(Check check) {
  for (int i = 0; i < 400; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Two service processes on one database server: a sign-out and an identity
// change made by one reach what the other kept. Each address spelling has its
// own cache, as each process has, and hears the other only through the server.
TEST_F(CacheTest, ChangesInOneProcessReachTheOthersOnOneServer) {
  if (!database_->postgresql()) GTEST_SKIP() << "one process per SQLite file";
  const std::string second = address() + (address().find('?') == std::string::npos ? "?" : "&") +
                             "application_name=second";
  auto one = open_store(address());
  auto other = open_store(second);
  ASSERT_TRUE(eventually([&] { return Cache::of(second)->keeps(); }));

  User user{"u-1", "ana@example.com", "ana", "hash", "", "2026-01-01T00:00:00Z"};
  ASSERT_TRUE(one->insert_user(user));
  ASSERT_TRUE(one->create_session("s-1", "u-1", "refresh-1"));
  EXPECT_TRUE(other->session_active("s-1"));
  EXPECT_EQ(other->user_by_id("u-1")->email, "ana@example.com");

  ASSERT_TRUE(one->end_session("s-1"));
  EXPECT_TRUE(eventually([&] { return !other->session_active("s-1"); }));

  ASSERT_TRUE(one->set_identity("u-1", "ana.maria@example.com", "ana"));
  EXPECT_TRUE(eventually([&] { return other->user_by_id("u-1")->email == "ana.maria@example.com"; }));
}

}  // namespace
}  // namespace qpos::service::sql
