#pragma once
// A thin layer over one SQLite connection: prepared statements cached by
// their SQL text, bound by number, and reset when a query goes out of scope.
// Errors are SQLite's own message for the failing statement.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qpos/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qpos::offline_store::sqlite {

class Query;

class Connection {
 public:
  // Read-write, created when missing, URI names, no connection mutex.
  static Result<std::unique_ptr<Connection>> open(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters.
  Status exec(const char* sql);

  // The cached statement for `sql`, ready to bind (`sql` must be a literal
  // that lives as long as the connection).
  Result<Query> query(const char* sql);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  std::string last_error() const;

  // Whether the last statement failed because another connection held a lock.
  bool last_failed_busy() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One use of a cached statement. Bind errors are kept and reported by the
// first step.
class Query {
 public:
  Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Query(Query&& other) noexcept;
  Query& operator=(Query&&) = delete;
  ~Query();

  Query& bind(int index, std::string_view text);
  Query& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Query& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Query& bind(int index, std::int64_t value);
  Query& bind(int index, std::uint64_t value) { return bind(index, static_cast<std::int64_t>(value)); }
  Query& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Query& bind(int index, std::nullopt_t);
  // Binds without copying: `text` must stay alive until this query ends.
  Query& bind_view(int index, std::string_view text);
  Query& bind(int index, const std::optional<std::string>& text);

  // Advances to the next row: true for a row, false when done.
  Result<bool> step();
  // Runs a statement that returns no rows.
  Status run();

  bool is_null(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int bind_error_ = 0;
};

// Runs `body` between "BEGIN DEFERRED" and "COMMIT"; rolls back when `body`
// or the commit fails. `body` returns a Status or a Result.
// Runs one cached statement without parameters or rows.
Status run_statement(Connection& db, const char* sql);

template <class Body>
auto in_transaction(Connection& db, Body body) -> decltype(body()) {
  if (Status begun = run_statement(db, "BEGIN DEFERRED"); !begun.ok()) return begun.error();
  auto outcome = body();
  if (outcome.ok()) {
    Status committed = run_statement(db, "COMMIT");
    if (committed.ok()) return outcome;
    outcome = committed.error();
  }
  // After some errors SQLite has already rolled back; then this fails harmlessly.
  (void)run_statement(db, "ROLLBACK");
  return outcome;
}

}  // namespace qpos::offline_store::sqlite
