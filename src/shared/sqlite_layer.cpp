#include "qpos/sqlite_layer.h"

#include <sqlite3.h>

namespace qpos::sqlite_layer {

namespace {

// SQLite binds NULL for a null pointer; an empty text must stay a text.
const char* text_pointer(std::string_view text) { return text.data() != nullptr ? text.data() : ""; }

}  // namespace

Result<std::unique_ptr<Connection>> Connection::open(const std::string& path, OpenOptions options) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (options.uri_names) flags |= SQLITE_OPEN_URI;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return fail(std::move(message));
  }
  sqlite3_extended_result_codes(db, 1);
  // Wait for another connection's lock from the very first statement: the
  // pragmas that switch a fresh file to WAL already need one, and a second
  // copy of the program may be opening the same file at that moment.
  sqlite3_busy_timeout(db, options.busy_timeout_ms);
  return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Status Connection::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return fail(std::move(text));
  }
  return {};
}

Result<Query> Connection::query(const char* sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      return fail(sqlite3_errmsg(db_));
    }
    found = statements_.emplace(sql, stmt).first;
  }
  return Query(db_, found->second, false);
}

Result<Query> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite3_errmsg(db_));
  }
  return Query(db_, stmt, true);
}

Status run_statement(Connection& db, const char* sql) {
  auto q = db.query(sql);
  if (!q.ok()) return q.error();
  return q.value().run();
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::last_failed_busy() const { return (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY; }

std::string Connection::last_error() const { return sqlite3_errmsg(db_); }

Query::Query(Query&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_), bind_error_(other.bind_error_) {
  other.stmt_ = nullptr;
}

Query::~Query() {
  if (stmt_ == nullptr) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Query::keep_bind_error(int rc) {
  if (rc != SQLITE_OK && bind_error_ == 0) bind_error_ = rc;
}

Query& Query::bind(int index, std::string_view text) {
  keep_bind_error(sqlite3_bind_text64(stmt_, index, text_pointer(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Query& Query::bind_view(int index, std::string_view text) {
  keep_bind_error(sqlite3_bind_text64(stmt_, index, text_pointer(text), text.size(), SQLITE_STATIC, SQLITE_UTF8));
  return *this;
}

Query& Query::bind(int index, std::int64_t value) {
  keep_bind_error(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Query& Query::bind(int index, std::nullopt_t) {
  keep_bind_error(sqlite3_bind_null(stmt_, index));
  return *this;
}

Query& Query::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind(index, std::nullopt);
}

Query& Query::bind_blob(int index, std::string_view bytes) {
  keep_bind_error(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Query::step() {
  if (bind_error_ != 0) return fail(sqlite3_errstr(bind_error_));
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite3_errmsg(db_));
}

Status Query::run() {
  for (;;) {
    Result<bool> row = step();
    if (!row.ok()) return row.error();
    if (!row.value()) return {};
  }
}

void Query::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = 0;
}

int Query::columns() const { return sqlite3_column_count(stmt_); }

bool Query::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

bool Query::is_integer(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }

std::string Query::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Query::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Query::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Query::blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::string Query::last_error() const { return sqlite3_errmsg(db_); }

}  // namespace qpos::sqlite_layer
