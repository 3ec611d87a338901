#include "offline_store/offline_store.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "test_support.h"

namespace quarvel::offline_store::testing {
namespace {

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

TEST_F(OpenTest, DeviceIdentityIsAStableLowerCaseUuid) {
  auto first = store_->device_id();
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(std::regex_match(first.value(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first.value();
  reopen();
  reopen();
  EXPECT_EQ(store_->device_id().value(), first.value());
  EXPECT_EQ(sql("SELECT value FROM local_metadata WHERE key='schema_version'"), std::vector<std::string>{"1"});
  EXPECT_EQ(sql("SELECT created_at FROM device_identity"), std::vector<std::string>{"2025-03-01T14:00:00+00:00"});
}

TEST_F(OpenTest, RestartReturnsInFlightRowsAndClearsTheSession) {
  grant();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store_->enqueue(sale("branch:1:sales")).ok());
  ASSERT_EQ(store_->claim_ready(2).value().size(), 2u);  // sequences 1 and 2 in flight
  clock_.advance(std::chrono::milliseconds{1500});
  reopen();

  EXPECT_EQ(sql("SELECT state || ' ' || COALESCE(last_error,'-') || ' ' || COALESCE(next_attempt_at = updated_at, 'NULL') || ' ' || "
                "updated_at FROM outbox ORDER BY device_sequence"),
            (std::vector<std::string>{
                "retry_wait desktop restarted before server acknowledgement 1 2025-03-01T14:00:01.500+00:00",
                "retry_wait desktop restarted before server acknowledgement 1 2025-03-01T14:00:01.500+00:00",
                "pending - NULL 2025-03-01T14:00:00+00:00"}));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM active_offline_session"), std::vector<std::string>{"0"});
  EXPECT_EQ(store_->status().error(), "no active offline session");
  EXPECT_EQ(store_->claim_ready(1).error(), "no active offline session");
  // After unlocking again the recovered rows can be claimed at once.
  ASSERT_TRUE(store_->resume_session(ResumeSession{"cajero@tienda.co", "secreto-1"}).ok());
  EXPECT_EQ(store_->claim_ready(100).value().size(), 3u);
}

TEST_F(OpenTest, ReportsFileSystemAndSqliteFailures) {
  // A directory where the file should be.
  std::filesystem::create_directories(dir_.path() / "taken");
  auto on_directory = OfflineStore::open(dir_.path() / "taken", clock_.clock());
  ASSERT_FALSE(on_directory.ok());
  EXPECT_FALSE(on_directory.error().empty());

  // A parent path that is a file.
  std::ofstream(dir_.path() / "plain") << "x";
  auto under_file = OfflineStore::open(dir_.path() / "plain" / "offline-core.sqlite3", clock_.clock());
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error(), "Not a directory");

  // A file that is not a database.
  std::ofstream(dir_.path() / "garbage.sqlite3") << std::string(4096, 'g');
  auto garbage = OfflineStore::open(dir_.path() / "garbage.sqlite3", clock_.clock());
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error(), "file is not a database");
}

TEST_F(OpenTest, RefusesAnotherSchemaVersion) {
  // A file from a later version whose trigger keeps the batch from resetting the row.
  sql("DELETE FROM local_metadata");
  sql("INSERT INTO local_metadata(key, value) VALUES ('schema_version', '2')");
  sql("CREATE TRIGGER keep_version BEFORE UPDATE ON local_metadata BEGIN SELECT RAISE(IGNORE); END");
  store_.reset();
  auto opened = OfflineStore::open(file_, clock_.clock());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "unsupported offline schema version: 2");
}

TEST_F(OpenTest, ProjectionWriteRuleKeepsHigherRevisions) {
  grant();
  auto write = [&](std::uint64_t revision, nlohmann::json payload) {
    RemoteChange change{OperationKind::CashOpen, "branch:1:cash", revision, std::move(payload)};
    ASSERT_TRUE(store_->apply_pull(PullBatch{0, {change}}).ok());
  };
  write(5, {{"v", 5}, {"fiscalStatus", "issued"}});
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
}  // namespace quarvel::offline_store::testing
