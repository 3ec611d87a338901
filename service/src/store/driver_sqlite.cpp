// The embedded engine: one file in WAL mode, every commit durable. It stands
// on the thin SQLite layer the offline store uses too (qpos/sqlite_layer.h),
// whose errors are values; this file is where they become the exceptions the
// service's sql:: layer speaks.
#include <sqlite3.h>

#include <stdexcept>

#include "qpos/sqlite_layer.h"
#include "store/driver.h"
#include "store/driver_parts.h"

namespace qpos::service::sql {
namespace {

// Memory statistics take one process-wide lock on every allocation, which
// serialises all connections under load; the service never reads them.
const bool kConfigured = [] {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}();

[[noreturn]] void fail(const std::string& what, const std::string& message) {
  throw std::runtime_error(what + ": " + message);
}

class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(qpos::sqlite_layer::Query query) : query_(std::move(query)) {}

  void bind_text(int index, std::string_view text) override { checked(query_.bind(index, text)); }
  void bind_integer(int index, std::int64_t value) override { checked(query_.bind(index, value)); }
  void bind_blob(int index, std::string_view bytes) override { checked(query_.bind_blob(index, bytes)); }
  void bind_null(int index) override { checked(query_.bind(index, std::nullopt)); }
  bool step() override {
    if (sent_) {
      sent_ = false;
      return sent_row_;
    }
    auto row = query_.step();
    if (!row) fail("step", row.error().message);
    return row.value();
  }
  // Nothing travels on an embedded file: a statement sent ahead runs here,
  // its first row kept for the step() that reads it.
  void send() override {
    sent_row_ = step();
    sent_ = true;
  }
  void run_later() override {
    while (step()) {
    }
  }
  void reset() override {
    sent_ = false;
    query_.reset();
  }
  std::string text(int column) const override { return query_.text(column); }
  std::int64_t integer(int column) const override { return query_.integer(column); }
  bool is_null(int column) const override { return query_.is_null(column); }
  bool is_integer(int column) const override { return query_.is_integer(column); }
  int columns() const override { return query_.columns(); }
  std::string blob(int column) const override { return query_.blob(column); }

 private:
  // A bind is refused at once, not at the next step.
  void checked(const qpos::sqlite_layer::Query& bound) const {
    if (bound.bind_failed()) fail("bind", bound.last_error());
  }

  qpos::sqlite_layer::Query query_;
  bool sent_ = false;
  bool sent_row_ = false;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& file) {
    (void)kConfigured;
    auto opened = qpos::sqlite_layer::Connection::open(file, {.uri_names = false, .busy_timeout_ms = 10000});
    if (!opened) throw std::runtime_error("cannot open database " + file + ": " + opened.error().message);
    db_ = std::move(opened).value();
    exec("PRAGMA journal_mode = WAL");
    // Nobody is answered before their write is on the disk.
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA foreign_keys = ON");
  }

  Engine engine() const override { return Engine::sqlite; }
  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    auto query = db_->prepare(sql);
    if (!query) fail("prepare", query.error().message);
    return std::make_unique<SqliteStatement>(std::move(query).value());
  }
  void exec(const std::string& sql) override {
    if (auto done = db_->exec(sql.c_str()); !done) fail("sqlite", done.error().message);
  }
  void begin(bool write) override { exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void commit() override { exec("COMMIT"); }
  // After some errors SQLite has already rolled back; then this fails harmlessly.
  void rollback() noexcept override { (void)db_->exec("ROLLBACK"); }
  std::int64_t changes() const override { return db_->changes(); }
  std::string schema_sql(const std::string& portable) const override { return portable; }
  std::string prelude() const override { return {}; }

 private:
  std::unique_ptr<qpos::sqlite_layer::Connection> db_;
};

}  // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& file) {
  return std::make_unique<SqliteConnection>(file);
}

}  // namespace qpos::service::sql
