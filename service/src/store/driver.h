#pragma once
// The two database engines behind one small interface. The service's SQL is
// written once, in the part of the language both engines speak; a driver turns
// it into what its engine expects (placeholders, column types, transaction
// openings) and answers values in one shape (text, 64-bit integers, bytes).
// Drivers throw std::runtime_error on an engine error; store/db.h is where
// callers meet them.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qpos::service::sql {

enum class Engine { sqlite, postgresql };

// The engine gave up a transaction only because another one ran beside it (a
// deadlock between row locks, a serialization failure): nothing of it was
// kept, and the same work run again from its start may succeed.
class Retry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a "postgresql://…" or "postgres://…" address; anything else is a file.
bool is_postgresql_address(std::string_view address);

class Statement {
 public:
  virtual ~Statement() = default;
  virtual void bind_text(int index, std::string_view text) = 0;
  virtual void bind_integer(int index, std::int64_t value) = 0;
  virtual void bind_blob(int index, std::string_view bytes) = 0;
  virtual void bind_null(int index) = 0;
  // Runs the statement on the first call; true while a row is available.
  virtual bool step() = 0;
  // Sends the statement ahead, to run after those sent before it, without
  // waiting for its answer; step() then waits for it and reads its rows. An
  // engine that cannot send ahead runs it here.
  virtual void send() = 0;
  // Sends the statement ahead like send(), its rows unread: its failure is
  // thrown by the next statement read on the connection, or by commit(),
  // which then keeps nothing. An engine that cannot send ahead runs it here.
  virtual void run_later() = 0;
  // Ready to run again, bindings cleared (an answer not yet read is dropped).
  virtual void reset() = 0;
  virtual std::string text(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual bool is_null(int column) const = 0;
  virtual bool is_integer(int column) const = 0;
  virtual std::string blob(int column) const = 0;
  // Columns of the answer.
  virtual int columns() const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Engine engine() const = 0;
  virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
  // Statements without parameters, separated by semicolons.
  virtual void exec(const std::string& sql) = 0;
  // One statement without parameters, sent ahead like Statement::run_later().
  virtual void exec_later(const std::string& sql) { exec(sql); }
  // Opens a transaction. A write transaction takes the database's single
  // writer turn at once (SQLite's write lock; on PostgreSQL a transaction-wide
  // advisory lock that every service process shares), so that read-then-write
  // rules hold across connections and processes. A read transaction sees one
  // snapshot.
  virtual void begin(bool write) = 0;
  // Opens a write transaction that runs beside the other such ones: it takes
  // the writer turn shared, so that only writes opened with begin(true) wait
  // for it, and guards what it reads before writing with lock_rows(). An
  // engine with a single writer takes the whole turn.
  virtual void begin_beside_others() { begin(true); }
  // Inside a transaction opened by begin_beside_others(): waits until no other
  // transaction holds one of `keys`, and holds them until this one ends. Keys
  // are taken in one order whatever order they are given in. The wait may be
  // sent ahead: it then happens before any statement sent after it runs.
  virtual void lock_rows(const std::vector<std::string>& keys) { (void)keys; }
  // Ends the transaction, with what was sent ahead; throws, and keeps
  // nothing, when any of that failed or the transaction had failed before.
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  virtual std::int64_t changes() const = 0;
  // Schema text written for both engines, made ready for this one.
  virtual std::string schema_sql(const std::string& portable) const = 0;
  // What this engine needs before the first schema step (functions the
  // portable SQL relies on); empty when nothing.
  virtual std::string prelude() const = 0;

  // Notices between the processes that share one database server (PostgreSQL
  // only; an embedded file has one process and needs none).
  virtual bool has_notices() const { return false; }
  // Sends `payload` on `channel`; inside a transaction it leaves at commit.
  virtual void notify(const std::string& channel, const std::string& payload);
  // From now on this connection hears `channel`.
  virtual void listen(const std::string& channel);
  // The payloads heard, waiting up to `timeout_ms` for the first; throws when
  // the connection is lost.
  virtual std::vector<std::string> heard(int timeout_ms);
};

// Opens a connection to a PostgreSQL address or a SQLite file (created when missing).
std::unique_ptr<Connection> connect(const std::string& address);

}  // namespace qpos::service::sql
