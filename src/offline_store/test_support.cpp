#include "test_support.h"

#include <sqlite3.h>
#include <stdlib.h>

namespace qpos::offline_store::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qpos-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> query_column(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      rows.emplace_back(text != nullptr ? text : "NULL");
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

void exec_script(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) ADD_FAILURE() << sql << ": " << message;
    sqlite3_free(message);
  } else {
    ADD_FAILURE() << "cannot open " << file;
  }
  sqlite3_close(db);
}

void StoreTest::SetUp() {
  file_ = dir_.path() / "data" / "offline-core.sqlite3";
  reopen();
}

void StoreTest::reopen() {
  store_.reset();
  auto opened = OfflineStore::open(file_, clock_.clock());
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  store_ = std::move(opened).value();
}

std::string StoreTest::expiry_in(std::chrono::nanoseconds by) const { return format_timestamp(*clock_.now + by); }

OnlineSessionGrant StoreTest::grant_input(const std::string& tenant, const std::string& user,
                                          const std::string& login) const {
  return OnlineSessionGrant{tenant, user, login, "secreto-1", {{"role", "owner"}}, expiry_in(std::chrono::hours{24})};
}

OfflineSession StoreTest::grant(const std::string& tenant, const std::string& user, const std::string& login) {
  auto granted = store_->grant_session(grant_input(tenant, user, login));
  EXPECT_TRUE(granted.ok()) << granted.error().message;
  return granted.ok() ? granted.value() : OfflineSession{};
}

EnqueueOperation StoreTest::sale(const std::string& key, nlohmann::json payload) {
  EnqueueOperation op;
  op.kind = OperationKind::SaleCreate;
  op.aggregate_key = key;
  op.base_version = 0;
  op.payload = std::move(payload);
  return op;
}

}  // namespace qpos::offline_store::testing
