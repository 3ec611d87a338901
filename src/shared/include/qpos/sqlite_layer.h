#pragma once
// A thin layer over one SQLite connection, the one both the offline store and
// the service's embedded engine stand on: prepared statements (cached by
// their SQL text, or owned by one query), bound by number, and reset when a
// query goes out of scope. Errors are values with SQLite's own message for
// the failing call; nothing here throws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qpos/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qpos::sqlite_layer {

class Query;

struct OpenOptions {
  // Names starting "file:" are URIs (query parameters, shared memory files).
  bool uri_names = false;
  // How long a statement waits for another connection's lock before failing.
  int busy_timeout_ms = 5000;
};

class Connection {
 public:
  // Read-write, created when missing, no connection mutex: one thread uses a
  // connection at a time. Extended result codes are on.
  static Result<std::unique_ptr<Connection>> open(const std::string& path, OpenOptions options = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters.
  Status exec(const char* sql);

  // The cached statement for `sql`, ready to bind (`sql` must be a literal
  // that lives as long as the connection).
  Result<Query> query(const char* sql);

  // A statement of its own for `sql`, finalised when the query ends (texts
  // built at run time, kept by their caller as long as it likes; the query
  // must end before the connection).
  Result<Query> prepare(std::string_view sql);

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

// One use of a statement. Bind errors are kept and reported by the first
// step; bind_failed() tells of them at once.
class Query {
 public:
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
  Query& bind_blob(int index, std::string_view bytes);
  bool bind_failed() const { return bind_error_ != 0; }

  // Advances to the next row: true for a row, false when done.
  Result<bool> step();
  // Runs a statement that returns no rows.
  Status run();
  // Ready to run again from the start, bindings cleared.
  void reset();

  // Columns of the answer.
  int columns() const;
  bool is_null(int column) const;
  bool is_integer(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  std::string blob(int column) const;

  // SQLite's message for the last failed call on this query's connection.
  std::string last_error() const;

 private:
  friend class Connection;
  Query(sqlite3* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}
  void keep_bind_error(int rc);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool owned_;
  int bind_error_ = 0;
};

// Runs one cached statement without parameters or rows.
Status run_statement(Connection& db, const char* sql);

// Runs `body` between "BEGIN DEFERRED" and "COMMIT"; rolls back when `body`
// or the commit fails. `body` returns a Status or a Result.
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

}  // namespace qpos::sqlite_layer
