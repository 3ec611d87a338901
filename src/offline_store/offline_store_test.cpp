/*
 * Checks what opening, reopening and refusing a store does to its database file, and what an
 * operation leaves behind when SQLite rejects one of its writes. Both fixtures build on StoreTest
 * and mix public store calls with raw SQL against the same data, so results are compared as stored
 * text. Timestamps come from clock_, which moves when a test advances it, and that is why exact
 * times can be expected. RollbackTest first fills the tables, then uses triggers to make one
 * chosen write fail and compares a snapshot from before with one from after.
 */
#include "offline_store/offline_store.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

// The mask keeps the nine permission bits and drops the sticky bit, so a test that cares about
// that bit has to call stat itself. A failed stat is recorded without stopping the test.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

class OpenTest : public StoreTest {};

TEST_F(OpenTest, CreatesMissingDirectoryAndFileOwnerOnly) {
  EXPECT_EQ(mode_of(file_.parent_path()), 0700u);
  EXPECT_EQ(mode_of(file_), 0600u);
  EXPECT_EQ(sql("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(sql("SELECT value FROM local_metadata WHERE key='schema_version'"), std::vector<std::string>{"1"});
}

TEST_F(OpenTest, LeavesASharedStickyFolderAsItIs) {
  const std::filesystem::path shared = dir_.path() / "shared";
  std::filesystem::create_directories(shared);
  // An explicit chmod is needed because the umask would filter the mode given to a newly created
  // directory.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  auto opened = OfflineStore::open(shared / "offline-core.sqlite3", clock_.clock());
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  struct stat st {};
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  // The wider 07777 mask keeps the sticky bit in the comparison; mode_of would reduce 01777 to
  // 0777.
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  EXPECT_EQ(mode_of(shared / "offline-core.sqlite3"), 0600u);
}

TEST_F(OpenTest, DeviceIdentityIsAStableLowerCaseUuid) {
  auto first = store_->device_id();
  ASSERT_TRUE(first.ok());
  // The fixed 4 and the [89ab] position are the version and variant marks of a random UUID.
  EXPECT_TRUE(std::regex_match(first.value(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first.value();
  // Reopening twice shows that opening an existing file neither replaces the identity nor adds a
  // second row to either table queried below.
  reopen();
  reopen();
  EXPECT_EQ(store_->device_id().value(), first.value());
  EXPECT_EQ(sql("SELECT value FROM local_metadata WHERE key='schema_version'"), std::vector<std::string>{"1"});
  EXPECT_EQ(sql("SELECT created_at FROM device_identity"), std::vector<std::string>{"2025-03-01T14:00:00+00:00"});
}

// Two copies of the shell may start together on one data folder: every open
// must succeed, and they must agree on a single device identity.
TEST_F(OpenTest, CopiesOpeningAFreshFileTogetherAllSucceed) {
  constexpr int kRounds = 20;
  constexpr int kCopies = 4;
  for (int round = 0; round < kRounds; ++round) {
    const std::filesystem::path fresh = dir_.path() / ("together-" + std::to_string(round)) / "offline-core.sqlite3";
    // Acts as a starting gate: each thread takes one off and spins until the count reaches 0, so
    // the four opens begin as close together as possible.
    std::atomic<int> waiting{kCopies};
    // Sized before the threads start, so each thread writes its own element without a lock. The
    // elements are read after the joins.
    std::vector<std::string> outcomes(kCopies);
    std::vector<std::thread> copies;
    for (int i = 0; i < kCopies; ++i) {
      // The index is captured by value because the loop changes it while threads are running. The
      // other captures may be references since every thread is joined before the round ends.
      copies.emplace_back([&, i] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        auto opened = OfflineStore::open(fresh, clock_.clock());
        if (!opened.ok()) {
          outcomes[i] = "error: " + opened.error().message;
          return;
        }
        auto id = opened.value()->device_id();
        outcomes[i] = id.ok() ? id.value() : "error: " + id.error().message;
      });
    }
    for (auto& copy : copies) copy.join();
    for (int i = 0; i < kCopies; ++i) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test; npos means the copy got an identity.
      EXPECT_EQ(outcomes[i].rfind("error: ", 0), std::string::npos) << "round " << round << ": " << outcomes[i];
      EXPECT_EQ(outcomes[i], outcomes[0]) << "round " << round;
    }
  }
}

TEST_F(OpenTest, RestartReturnsInFlightRowsAndClearsTheSession) {
  grant();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store_->enqueue(sale("branch:1:sales")).ok());
  // Claiming two of three rows leaves the third pending, as a control that the restart must not
  // touch.
  ASSERT_EQ(store_->claim_ready(2).value().size(), 2u);  // sequences 1 and 2 in flight
  // The extra 1.5 seconds separates rows rewritten on reopening (14:00:01.500) from the row left
  // alone (14:00:00).
  clock_.advance(std::chrono::milliseconds{1500});
  reopen();

  // In SQL a comparison with NULL gives NULL, so the third part reads 1 when the retry is due at
  // the moment of the update and NULL when no retry time is set.
  EXPECT_EQ(sql("SELECT state || ' ' || COALESCE(last_error,'-') || ' ' || COALESCE(next_attempt_at = updated_at, 'NULL') || ' ' || "
                "updated_at FROM outbox ORDER BY device_sequence"),
            (std::vector<std::string>{
                "retry_wait desktop restarted before server acknowledgement 1 2025-03-01T14:00:01.500+00:00",
                "retry_wait desktop restarted before server acknowledgement 1 2025-03-01T14:00:01.500+00:00",
                "pending - NULL 2025-03-01T14:00:00+00:00"}));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM active_offline_session"), std::vector<std::string>{"0"});
  EXPECT_EQ(store_->status().error().message, "no active offline session");
  EXPECT_EQ(store_->claim_ready(1).error().message, "no active offline session");
  // After unlocking again the recovered rows can be claimed at once.
  ASSERT_TRUE(store_->resume_session(ResumeSession{"cajero@tienda.co", "secreto-1"}).ok());
  EXPECT_EQ(store_->claim_ready(100).value().size(), 3u);
}

TEST_F(OpenTest, ReportsFileSystemAndSqliteFailures) {
  // A directory where the file should be.
  std::filesystem::create_directories(dir_.path() / "taken");
  auto on_directory = OfflineStore::open(dir_.path() / "taken", clock_.clock());
  ASSERT_FALSE(on_directory.ok());
  EXPECT_FALSE(on_directory.error().message.empty());

  // A parent path that is a file.
  std::ofstream(dir_.path() / "plain") << "x";
  auto under_file = OfflineStore::open(dir_.path() / "plain" / "offline-core.sqlite3", clock_.clock());
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error().message, "Not a directory");

  // A file that is not a database.
  std::ofstream(dir_.path() / "garbage.sqlite3") << std::string(4096, 'g');
  // The 4096 bytes are more than SQLite's 100-byte header, so the refusal comes from the content
  // and not from a short file.
  auto garbage = OfflineStore::open(dir_.path() / "garbage.sqlite3", clock_.clock());
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().message, "file is not a database");
}

TEST_F(OpenTest, RefusesAnotherSchemaVersion) {
  // A file from a later version whose trigger keeps the batch from resetting the row.
  sql("DELETE FROM local_metadata");
  sql("INSERT INTO local_metadata(key, value) VALUES ('schema_version', '2')");
  // RAISE(IGNORE) skips the row change without reporting an error. An update that tries to set the
  // version back therefore seems to succeed, and only reading the row again reveals the 2.
  sql("CREATE TRIGGER keep_version BEFORE UPDATE ON local_metadata BEGIN SELECT RAISE(IGNORE); END");
  store_.reset();
  auto opened = OfflineStore::open(file_, clock_.clock());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "unsupported offline schema version: 2");
}

// Revisions arrive as 5, 3, 5: the lower one is dropped whole, while an equal one replaces the
// payload.
TEST_F(OpenTest, ProjectionWriteRuleKeepsHigherRevisions) {
  grant();
  auto write = [&](std::uint64_t revision, nlohmann::json payload) {
    RemoteChange change{OperationKind::CashOpen, "branch:1:cash", revision, std::move(payload), std::nullopt};
    ASSERT_TRUE(store_->apply_pull(PullBatch{0, {change}}).ok());
  };
  write(5, {{"v", 5}, {"fiscalStatus", "issued"}});
  // Moving the clock makes a rewrite visible: updated_at stays at 14:00:00 after revision 3 and
  // becomes 14:00:01 after the second revision 5.
  clock_.advance(std::chrono::seconds{1});
  write(3, {{"v", 3}});
  auto p = store_->projection(OperationKind::CashOpen, "branch:1:cash").value();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value, (nlohmann::json{{"v", 5}, {"fiscalStatus", "issued"}}));
  EXPECT_EQ(sql("SELECT updated_at FROM local_projections"), std::vector<std::string>{"2025-03-01T14:00:00+00:00"});
  write(5, {{"v", 55}});
  p = store_->projection(OperationKind::CashOpen, "branch:1:cash").value();
  EXPECT_EQ(p->value, (nlohmann::json{{"v", 55}}));
  EXPECT_EQ(p->aggregate_version, 5u);
  EXPECT_EQ(p->cloud_status, "issued");  // a null cloud status keeps the stored one
  EXPECT_EQ(sql("SELECT updated_at FROM local_projections"), std::vector<std::string>{"2025-03-01T14:00:01+00:00"});
}

}  // namespace
}  // namespace qpos::offline_store::testing

namespace qpos::offline_store::testing {
namespace {

// A write that SQLite refuses half-way through an operation must leave none
// of that operation's writes behind.
class RollbackTest : public StoreTest {
 protected:
  // Puts at least one row in every table that everything() reads, so that a lost or changed row
  // shows up. The sale takes sequence 1 and gets a fixed id, which the accept case below refers
  // to.
  void SetUp() override {
    StoreTest::SetUp();
    grant();
    ASSERT_TRUE(store_->cache_put_scoped(CacheWrite{"catalogue", {{"n", 1}}}, std::nullopt).ok());
    ASSERT_TRUE(store_->apply_pull(PullBatch{3, {RemoteChange{OperationKind::CashOpen, "cash:1", 1, {{"v", 1}}, std::nullopt}}}).ok());
    auto op = sale();
    op.operation_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_TRUE(store_->enqueue(op).ok());
    ASSERT_EQ(store_->claim_ready(1).value().size(), 1u);
  }
  // Joins the watched columns of all seven tables into one string. COALESCE is needed because
  // joining with NULL gives NULL, and group_concat would then leave out the whole grant.
  std::string everything() {
    return sql("SELECT group_concat(x, ';') FROM ("
               "SELECT 'g:' || failed_attempts || COALESCE(revoked_at, '-') || permission_snapshot || issued_at AS x "
               "FROM offline_session_grants UNION ALL SELECT 'a:' || tenant_id || user_id FROM active_offline_session "
               "UNION ALL SELECT 'o:' || operation_id || state || device_sequence FROM outbox "
               "UNION ALL SELECT 's:' || next_sequence FROM device_sequences "
               "UNION ALL SELECT 'p:' || aggregate_key || revision || sync_status FROM local_projections "
               "UNION ALL SELECT 'c:' || cache_key FROM read_model_cache "
               "UNION ALL SELECT 'k:' || cursor FROM sync_cursors)")[0];
  }
  // RAISE(ABORT) fails the statement with this exact text, which the operation is expected to hand
  // back as its error message.
  void refuse(const std::string& table, const std::string& event) {
    sql("CREATE TRIGGER refuse_" + event + "_" + table + " BEFORE " + event + " ON " + table +
        " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
  }
};

// The refused table is picked so that other writes come first. For enqueue, the sequence and the
// outbox row are already written when the projection insert fails.
TEST_F(RollbackTest, FailureInsideTheTransactionLeavesNothingBehind) {
  struct Case {
    const char* table;
    const char* event;
    std::function<std::string(OfflineStore&)> operation;
  } cases[] = {
      {"local_projections", "INSERT",
       [](OfflineStore& s) { auto r = s.enqueue(sale("branch:9:sales")); return r.ok() ? "ok" : r.error().message; }},
      {"sync_cursors", "INSERT",
       [](OfflineStore& s) {
         Status r = s.accept(AcceptOperation{"0f8fad5b-d9cb-469f-a165-70867728950e", AcceptedPushStatus::Applied, 9,
                                             std::nullopt});
         return r.ok() ? "ok" : r.error().message;
       }},
      {"sync_cursors", "INSERT",
       [](OfflineStore& s) {
         Status r = s.apply_pull(PullBatch{9, {RemoteChange{OperationKind::CashOpen, "cash:2", 1, {{"v", 2}}, std::nullopt}}});
         return r.ok() ? "ok" : r.error().message;
       }},
      {"active_offline_session", "UPDATE",
       [this](OfflineStore& s) {
         auto input = grant_input();
         input.permission_snapshot = {{"role", "cashier"}};  // would purge the scope
         auto r = s.grant_session(input);
         return r.ok() ? "ok" : r.error().message;
       }},
      {"offline_session_grants", "UPDATE",
       [](OfflineStore& s) { Status r = s.logout_scoped(true, std::nullopt); return r.ok() ? "ok" : r.error().message; }},
  };
  for (const auto& c : cases) {
    const std::string before = everything();
    refuse(c.table, c.event);
    EXPECT_EQ(c.operation(*store_), "refused by test") << c.table;
    EXPECT_EQ(everything(), before) << c.table;
    // Two cases share a table and an event, and so a trigger name; without the drop, the second
    // CREATE TRIGGER would fail.
    sql(std::string("DROP TRIGGER refuse_") + c.event + "_" + c.table);
  }
  // Afterwards the sequence continues without a gap.
  EXPECT_EQ(store_->enqueue(sale()).value().sequence, 2u);
}

}  // namespace
}  // namespace qpos::offline_store::testing
