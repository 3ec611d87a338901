#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "http/test_database.h"
#include "store/db.h"

namespace qpos::service::sql {
namespace {

class LaterStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qpos-later-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    database_.emplace(dir_);
    pool_.emplace(database_->address(), 2);
    auto db = pool_->acquire();
    Transaction tx(*db);
    db->exec(db->connection().schema_sql("CREATE TABLE notes (id INTEGER NOT NULL PRIMARY KEY)"));
    Stmt(*db, "INSERT INTO notes (id) VALUES (1)").run();
    tx.commit();
  }
  void TearDown() override {
    pool_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::int64_t notes() {
    auto db = pool_->acquire();
    Stmt s(*db, "SELECT COUNT(*) FROM notes");
    EXPECT_TRUE(s.step());
    return s.integer(0);
  }

  std::filesystem::path dir_;
  std::optional<testing::TestDatabase> database_;
  std::optional<Pool> pool_;
};

// A statement sent ahead that fails is thrown by the next read or by the
// commit (on SQLite at once), and nothing sent with it is kept, before or
// after it: a sale is never answered for a transaction that did not commit.
TEST_F(LaterStatements, AFailureSentAheadFailsTheTransactionAndKeepsNothing) {
  struct Case {
    const char* name;
    bool beside_others;
    bool read_after;
  };
  const Case cases[] = {
      {"thrown by the commit, beside others", true, false},
      {"thrown by the next read, beside others", true, true},
      {"thrown by the commit, in the whole writer's turn", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool thrown = false;
    try {
      auto db = pool_->acquire();
      std::optional<Transaction> tx;
      if (c.beside_others)
        tx.emplace(*db, beside_others);
      else
        tx.emplace(*db);
      Stmt before(*db, "INSERT INTO notes (id) VALUES (?1)");
      before.bind(1, 10).run_later();
      Stmt taken(*db, "INSERT INTO notes (id) VALUES (?1)");
      taken.bind(1, 1).run_later();  // 1 is there already
      Stmt after(*db, "INSERT INTO notes (id) VALUES (?1)");
      after.bind(1, 11).run_later();
      if (c.read_after) {
        Stmt read(*db, "SELECT COUNT(*) FROM notes");
        read.step();
        ADD_FAILURE() << "the read went on past the failure";
      }
      tx->commit();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(notes(), 1);
  }

  // The connections are sound afterwards, and a read sees what was sent before it.
  {
    auto db = pool_->acquire();
    Transaction tx(*db, beside_others);
    Stmt insert(*db, "INSERT INTO notes (id) VALUES (?1)");
    insert.bind(1, 12).run_later();
    Stmt read(*db, "SELECT COUNT(*) FROM notes");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.integer(0), 2);
    tx.commit();
  }
  EXPECT_EQ(notes(), 2);

  // The server gives up a transaction at its first failure, even one the
  // caller caught; its COMMIT then only rolls back, and must not pass for one.
  if (database_->postgresql()) {
    bool thrown = false;
    try {
      auto db = pool_->acquire();
      Transaction tx(*db, beside_others);
      Stmt(*db, "INSERT INTO notes (id) VALUES (13)").run_later();
      try {
        Stmt(*db, "INSERT INTO notes (id) VALUES (1)").run();
      } catch (const std::runtime_error&) {
      }
      tx.commit();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(notes(), 2);
  }
}

}  // namespace
}  // namespace qpos::service::sql
