#pragma once
// A thin RAII layer over the SQLite C API: connections from a small pool,
// prepared statements with bound parameters only, and transactions that roll
// back unless committed.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qpos::service::sqlite {

class Db {
 public:
  explicit Db(const std::filesystem::path& file, std::mutex* writer = nullptr);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs statements without parameters; throws on failure (start-up and schema only).
  void exec(const std::string& sql);
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  // Shared by the connections of one pool; write transactions queue on it.
  std::mutex* writer() const { return writer_; }

 private:
  sqlite3* db_ = nullptr;
  std::mutex* writer_ = nullptr;
};

class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int index, std::string_view text);
  Stmt& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Stmt& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Stmt& bind(int index, std::int64_t value);
  Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Stmt& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Stmt& bind_blob(int index, std::string_view bytes);
  Stmt& bind_null(int index);
  Stmt& bind_optional(int index, const std::optional<std::string>& text);

  // Steps once: true while a row is available. Throws on an engine error.
  bool step();
  // Steps to completion of a statement that returns no rows.
  void run();
  void reset();

  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;
  bool is_integer(int column) const;
  std::string blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Transaction {
 public:
  // A write transaction (immediate) first queues on the pool's writer lock, so
  // writers take turns in order instead of polling SQLite's busy handler, and
  // then takes SQLite's write lock at once rather than half way through.
  explicit Transaction(Db& db, bool immediate = true);
  ~Transaction();
  void commit();

 private:
  Db& db_;
  std::unique_lock<std::mutex> writer_;
  bool open_ = true;
};

class Pool {
 public:
  Pool(std::filesystem::path file, std::size_t size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Db> db) : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    Db& operator*() { return *db_; }
    Db* operator->() { return db_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Db> db_;
  };

  Lease acquire();

 private:
  friend class Lease;
  void give_back(std::unique_ptr<Db> db);

  std::filesystem::path file_;
  std::mutex writer_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Db>> idle_;
  std::size_t created_ = 0;
  std::size_t size_;
};

}  // namespace qpos::service::sqlite
