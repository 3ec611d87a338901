#pragma once
// The one database layer of the service, over either engine (store/driver.h):
// connections from a small pool, prepared statements with bound parameters
// only (kept per connection and reused), and transactions that roll back
// unless committed.
//
// SQL given to Stmt is written once for both engines:
// - placeholders ?1, ?2… (or bare ?), never $1;
// - upserts as INSERT … ON CONFLICT (…) DO UPDATE SET c = excluded.c, or
//   ON CONFLICT DO NOTHING; never INSERT OR IGNORE / OR REPLACE;
// - generated keys read back with RETURNING, never last_insert_rowid();
// - rowid means insertion order and exists on every table;
// - no SQLite-only functions other than julianday(), json_extract(t, '$.a.b'),
//   json_set(t, '$.a.b', v) and json(t);
//   no COLLATE NOCASE or case-blind LIKE: compare lower(a) with lower(b);
// - booleans are INTEGER 0/1 columns compared with = 1 / = 0, not TRUE/FALSE;
// - every selected column outside an aggregate is in the GROUP BY.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store/cache.h"
#include "store/driver.h"

namespace qpos::service::sql {



class Stmt;
class GroupCommit;
class Pool;

// One connection with the statements prepared on it, kept for reuse.
struct Link {
  // Statement texts are long and share their beginnings: hashed, not ordered.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unique_ptr<sql::Connection> connection;
  std::unordered_map<std::string, std::vector<std::unique_ptr<sql::Statement>>, TextHash, std::equal_to<>> cache;
  std::size_t cached = 0;

  std::unique_ptr<sql::Statement> take(std::string_view sql);
  void give_back(std::string sql, std::unique_ptr<sql::Statement> statement);
};

class Db {
 public:
  // `address` is a SQLite file or a postgresql:// address. Throws when it
  // cannot be opened. A Db of its own has no writer and commits alone.
  explicit Db(const std::filesystem::path& address);
  // A Db of `pool`: its connection comes from the pool when first needed and
  // goes back while it waits on the pool's writer, whose group its write
  // transactions join, and when the Db goes back to the pool.
  Db(Pool& pool, GroupCommit& group);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  Engine engine() const { return engine_; }
  // Runs statements without parameters; throws on failure (start-up, schema, savepoints).
  void exec(const std::string& sql);
  // One statement without parameters (a savepoint), sent ahead inside a
  // transaction like Stmt::run_later(); elsewhere it runs at once.
  void exec_later(const std::string& sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() { return active().connection->changes(); }
  sql::Connection& connection() { return *active().connection; }

  // Inside a write transaction opened beside others (Transaction(db,
  // beside_others)): waits until no other transaction holds one of `keys`
  // (names of the rows about to be read and then written, such as
  // "customer-balance:<tenant>:<customer>") and holds them until this one
  // ends. Elsewhere the writer's turn already excludes everyone, and this
  // does nothing.
  void lock_rows(const std::vector<std::string>& keys);
  // Inside a write transaction opened beside others, right before it writes a
  // row that every such transaction of a business writes and holds to its
  // commit (a document counter): waits while two transactions of this process
  // are past this point for `key`, and stays counted until this one ends. The
  // database's lock on the row is what keeps transactions apart; this keeps a
  // crowd of this process's transactions from waiting on that one row at once
  // (each commit would wake them all), leaving one to wait there. Nothing a
  // transaction waiting here may hold is taken after this point. Elsewhere
  // it does nothing.
  void queue_for(const std::string& key);

  // The cache of this database in this process.
  Cache& cache() { return *cache_; }
  // True when the transaction open here (or its write group) wrote one of
  // `tables` and has not ended: what it reads from them is not for the cache.
  bool writing_any(std::initializer_list<const char*> tables) const;

 private:
  friend class Stmt;
  friend class Transaction;
  friend class GroupCommit;
  friend class Pool;
  // Notes a write to `table` by this connection; outside a transaction it
  // has ended already and the cache hears of it at once.
  void wrote(std::string table);
  // Tells this process's cache, and with `notice` the other processes, which
  // tables a write of this connection changed.
  void tell_cache(bool notice = true);
  // This Db's own connection, taken from the pool when it holds none.
  Link& own();
  Link& active() { return writer_link_ ? *writer_link_ : own(); }
  // Gives the own connection back to the pool when nothing is open on it.
  void park();

  Engine engine_;
  Pool* pool_ = nullptr;
  std::unique_ptr<Link> own_;
  std::size_t open_on_own_ = 0;   // statements alive on the own connection
  Link* writer_link_ = nullptr;  // the writer's link while a write transaction is open
  // On PostgreSQL, the write connection a write transaction holds (then also
  // writer_link_): taken from the pool's write connections, apart from the
  // reads' ones, so that a read never waits for a connection a writer holds.
  std::unique_ptr<Link> write_link_;
  GroupCommit* group_ = nullptr;
  std::vector<Stmt*> on_writer_;  // statements open on the writer's link
  std::shared_ptr<Cache> cache_;
  bool own_transaction_ = false;
  bool beside_others_ = false;   // the open own transaction locks its rows
  std::set<std::string> own_written_;
  std::vector<std::string> queued_;  // queue_for() keys this transaction counts in
};

// The value kept under `key`, read from `tables`, or load() when none is
// still valid; what load() answers is kept for the next caller.
template <class T, class Load>
T cached(Db& db, const std::string& key, std::initializer_list<const char*> tables, Load&& load) {
  // A transaction that changed one of the tables reads its own version.
  if (db.writing_any(tables)) return load();
  Cache::Ticket ticket;
  if (auto hit = db.cache().find(key, tables, ticket)) return *std::static_pointer_cast<const T>(hit);
  T value = load();
  db.cache().store(key, std::make_shared<const T>(value), ticket);
  return value;
}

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

  // Steps once: true while a row is available. Throws on an engine error, and
  // when the write transaction it was made in has ended.
  bool step();
  // Steps to completion of a statement that returns no rows.
  void run();
  // Inside a transaction, on an engine that talks to a server: sends the
  // statement without waiting, to run after those sent before it, and
  // step() waits for its rows when they are wanted; statements read or sent
  // meanwhile share the round trip. Elsewhere it runs here.
  Stmt& send();
  // Like send() for a statement whose rows nobody reads: its failure is
  // thrown by the next statement read in the transaction, or by the commit,
  // which then keeps nothing.
  void run_later();
  void reset();

  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;
  bool is_integer(int column) const;
  std::string blob(int column) const;
  int columns() const;

 private:
  friend class Transaction;
  sql::Statement& live() const;
  void release();
  void ended_run();

  Db& db_;
  Link* link_;
  bool on_writer_;
  std::string sql_;
  std::unique_ptr<sql::Statement> statement_;
  std::string table_;    // written outside a transaction: ends with each run
  bool stepped_ = false;
};

// The writer of a pool: one connection on which the write transactions of all
// request threads run in turn, each under its own savepoint (a refused one
// rolls back alone), and which commits them together, one disk flush for the
// group. A transaction's commit() returns once its group is durable.
class GroupCommit {
 public:
  GroupCommit(std::filesystem::path address, std::size_t max_group);

  // Waits for the writer's turn; opens the group's transaction when none is open.
  Link& enter();
  // Ends this job's turn; `kept` says whether its savepoint was released (true)
  // or rolled back. Throws when the group's commit failed; a kept job is only
  // answered after its group committed.
  void leave(bool kept);

 private:
  friend class Db;
  friend class Pool;
  void commit_group(std::unique_lock<std::mutex>& lock);
  static void restart_log(sql::Connection& connection);

  std::filesystem::path address_;
  std::shared_ptr<Cache> cache_;
  std::set<std::string> written_;  // tables the open group wrote (the turn holder's)
  std::size_t max_group_;
  std::unique_ptr<Link> link_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::condition_variable durable_;
  bool busy_ = false;
  bool open_ = false;
  std::size_t waiting_ = 0;
  std::size_t members_ = 0;
  std::uint64_t group_ = 1;          // the group being filled
  std::uint64_t committed_ = 0;      // the last group whose commit ended
  std::uint64_t failed_ = 0;         // the last group whose commit failed
  std::atomic<bool> restart_log_{false};  // asked by the checkpoint (SQLite)
};

// Opens a write transaction that locks the rows it reads before writing.
struct BesideOthers {};
inline constexpr BesideOthers beside_others{};

class Transaction {
 public:
  // A write transaction (immediate) takes the database's whole writer turn at
  // once rather than half way through: on SQLite it runs on the pool's writer,
  // in turn with the others; on PostgreSQL on its own connection, after every
  // other write transaction of every process has ended. A read transaction
  // sees one snapshot and never waits for writers.
  explicit Transaction(Db& db, bool immediate = true) : Transaction(db, immediate, false) {}
  // A write transaction whose read-then-write rules are guarded by
  // Db::lock_rows() on the rows it relies on, and by unique keys and single
  // statements (x = x + 1) elsewhere: on PostgreSQL it runs beside the other
  // such ones, each on its own connection, and waits only for whole-turn ones.
  // On SQLite it is a write transaction like any other.
  Transaction(Db& db, BesideOthers) : Transaction(db, true, true) {}
  ~Transaction();
  // Ends the transaction; for a write, returns once it is on the disk.
  void commit();

 private:
  Transaction(Db& db, bool write, bool beside_others);
  void end(bool kept);

  Db& db_;
  bool write_;
  bool grouped_ = false;
  bool on_write_link_ = false;  // PostgreSQL: on a write connection of its own
  bool open_ = true;
};

class Pool {
 public:
  Pool(std::filesystem::path address, std::size_t size);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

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
  const std::filesystem::path& address() const { return address_; }

 private:
  friend class Lease;
  friend class Db;
  friend class Transaction;
  void give_back(std::unique_ptr<Db> db);
  // Connections are bounded (`size`), Dbs are not: a request waiting on the
  // writer holds a Db but no connection.
  std::unique_ptr<Link> take_link();
  void give_link(std::unique_ptr<Link> link);
  // PostgreSQL's write connections, as many as the read ones.
  std::unique_ptr<Link> take_write_link();
  void give_write_link(std::unique_ptr<Link> link);
  void checkpoint_loop();
  // Db::queue_for(): transactions past the point, by key.
  void enter_queue(const std::string& key);
  void leave_queue(const std::string& key);

  std::filesystem::path address_;
  // Each key's own: a transaction leaving wakes one waiting for that key.
  struct Queue {
    int past = 0;
    int waiting = 0;
    std::condition_variable moved;
  };
  std::mutex queue_mutex_;
  std::unordered_map<std::string, Queue> queue_;
  GroupCommit writer_;
  // A SQLite file's write-ahead log is copied back into the file here, beside
  // the writer, rather than inside a commit that others wait for.
  std::thread checkpointer_;
  bool stopping_ = false;
  std::condition_variable stop_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Link>> idle_links_;
  std::vector<std::unique_ptr<Link>> idle_write_links_;
  // A write connection given back wakes one writer waiting for one.
  std::condition_variable write_available_;
  std::size_t write_created_ = 0;
  std::vector<std::unique_ptr<Db>> idle_;
  std::size_t created_ = 0;  // connections
  std::size_t size_;
};

}  // namespace qpos::service::sql
