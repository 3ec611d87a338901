#include "store/db.h"

#include "store/background.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace qpos::service::sql {
namespace {
// Enough for every statement text of the service; dynamic texts beyond it are
// prepared each time rather than growing the cache without end.
constexpr std::size_t kCachedStatements = 512;
// Jobs committed together at most, so that one group's answer never waits long.
constexpr std::size_t kMaxGroup = 64;
// Pages the writer of a SQLite file keeps in memory (KiB). A group of jobs
// changes more pages than the default 2 MiB holds: they would be written to
// the log before the commit, some several times, and read back from the file.
constexpr int kWriterCacheKiB = 65536;
// How often the background checkpoint runs on a SQLite file.
constexpr auto kCheckpointEvery = std::chrono::milliseconds(250);
// Pages in the write-ahead log past which the checkpoint makes the writer
// start the log again from its beginning (64 MiB of 4 KiB pages), and the
// size the log file is cut back to then. A restart holds one group back while
// it copies what the passive rounds did not, so it is asked for only once
// those rounds, run back to back past that size, have left at most
// kRestartTailPages behind: the group then waits a few milliseconds rather
// than the 50–140 ms of copying a quarter second of writes. Writes faster than
// those rounds copy would never leave so little: past twice that size the
// restart is asked for whatever is left.
constexpr std::int64_t kRestartLogPages = 16384;
constexpr std::int64_t kRestartTailPages = 512;
constexpr std::int64_t kLogBytesKept = std::int64_t{64} << 20;
// How long that restart waits for readers still on the old log, and the
// usual wait of a connection for a lock (as the SQLite driver sets it).
constexpr std::chrono::milliseconds kRestartWaitMs{50};
constexpr std::chrono::milliseconds kBusyWaitMs{10000};

// Connections of a pool leave checkpoints to the pool's own thread.
void leave_checkpoints(sql::Connection& connection) {
  if (connection.engine() != Engine::sqlite) return;
  connection.exec("PRAGMA wal_autocheckpoint = 0");
  connection.exec("PRAGMA journal_size_limit = " + std::to_string(kLogBytesKept));
}
// A pool's own connections only read: every write of a request goes through
// the writer's turn. A write that slipped past it would otherwise meet the
// writer's lock under load and fail seconds later; refused here, it fails at
// once and in every test that reaches it.
void refuse_writes(sql::Connection& connection) {
  connection.exec(connection.engine() == Engine::sqlite ? "PRAGMA query_only = ON"
                                                        : "SET default_transaction_read_only = on");
}
}  // namespace

std::unique_ptr<sql::Statement> Link::take(std::string_view sql) {
  auto it = cache.find(sql);
  if (it != cache.end() && !it->second.empty()) {
    auto statement = std::move(it->second.back());
    it->second.pop_back();
    --cached;
    return statement;
  }
  return connection->prepare(sql);
}

void Link::give_back(std::string sql, std::unique_ptr<sql::Statement> statement) {
  if (cached >= kCachedStatements) return;
  statement->reset();
  cache[std::move(sql)].push_back(std::move(statement));
  ++cached;
}

Db::Db(const std::filesystem::path& address)
    : own_(std::make_unique<Link>()), cache_(Cache::of(address.string())) {
  own_->connection = sql::connect(address.string());
  engine_ = own_->connection->engine();
}

Db::Db(Pool& pool, GroupCommit& group)
    : engine_(is_postgresql_address(pool.address().string()) ? Engine::postgresql : Engine::sqlite),
      pool_(&pool),
      group_(&group),
      cache_(Cache::of(pool.address().string())) {}

Link& Db::own() {
  if (!own_) own_ = pool_->take_link();
  return *own_;
}

void Db::park() {
  if (!pool_ || !own_ || open_on_own_ > 0 || own_transaction_) return;
  pool_->give_link(std::move(own_));
}

bool Db::writing_any(std::initializer_list<const char*> tables) const {
  const std::set<std::string>* written = nullptr;
  if (writer_link_ && !write_link_)
    written = &group_->written_;
  else if (own_transaction_)
    written = &own_written_;
  if (!written || written->empty()) return false;
  if (written->count("*")) return true;
  for (const char* table : tables)
    if (written->count(table)) return true;
  return false;
}

void Db::wrote(std::string table) {
  if (writer_link_ && !write_link_) {
    group_->written_.insert(std::move(table));
    return;
  }
  own_written_.insert(std::move(table));
  if (!own_transaction_) tell_cache();
}

void Db::lock_rows(const std::vector<std::string>& keys) {
  if (own_transaction_ && beside_others_) active().connection->lock_rows(keys);
}

void Db::queue_for(const std::string& key) {
  if (!own_transaction_ || !beside_others_ || !pool_) return;
  // Counted once: counted twice it could wait for itself.
  if (std::find(queued_.begin(), queued_.end(), key) != queued_.end()) return;
  pool_->enter_queue(key);
  queued_.push_back(key);
}

// After a write of this connection ended: this process's cache at once, the
// other processes through the server.
void Db::tell_cache(bool notice) {
  if (own_written_.empty()) return;
  cache_->changed(own_written_);
  if (const std::string payload = Cache::notice_of(own_written_);
      notice && !payload.empty() && own_ && own_->connection->has_notices()) {
    try {
      own_->connection->notify(Cache::kChannel, payload);
    } catch (...) {
      // The write stands; the other processes drop their caches when their
      // listener reconnects, which a lost connection forces.
    }
  }
  own_written_.clear();
}

Db::~Db() = default;

void Db::exec(const std::string& sql) {
  active().connection->exec(sql);
  if (auto table = written_table(sql); !table.empty()) wrote(std::move(table));
}

void Db::exec_later(const std::string& sql) {
  if (!writer_link_ && !own_transaction_) {
    exec(sql);
    return;
  }
  active().connection->exec_later(sql);
  if (auto table = written_table(sql); !table.empty()) wrote(std::move(table));
}

Stmt::Stmt(Db& db, std::string_view sql)
    : db_(db), link_(&db.active()), on_writer_(db.writer_link_ != nullptr), sql_(sql), statement_(link_->take(sql)) {
  if (on_writer_)
    db_.on_writer_.push_back(this);
  else
    ++db_.open_on_own_;
  if (auto table = written_table(sql); !table.empty()) {
    if (on_writer_ || db_.own_transaction_)
      db_.wrote(std::move(table));
    else
      table_ = std::move(table);
  }
}

Stmt::~Stmt() {
  if (!statement_) return;
  auto& open = db_.on_writer_;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  release();
}

void Stmt::release() {
  try {
    link_->give_back(std::move(sql_), std::move(statement_));
  } catch (...) {
    // A statement that cannot be reset is dropped, not reused.
  }
  statement_.reset();
  if (!on_writer_) --db_.open_on_own_;
  ended_run();
}

// A write outside any transaction is committed once its statement is reset.
void Stmt::ended_run() {
  if (!stepped_ || table_.empty()) return;
  stepped_ = false;
  db_.wrote(table_);
}

sql::Statement& Stmt::live() const {
  if (!statement_) throw std::logic_error("statement used after its write transaction ended: " + sql_);
  return *statement_;
}

Stmt& Stmt::bind(int index, std::string_view text) {
  live().bind_text(index, text);
  return *this;
}

Stmt& Stmt::bind(int index, std::int64_t value) {
  live().bind_integer(index, value);
  return *this;
}

Stmt& Stmt::bind_blob(int index, std::string_view bytes) {
  live().bind_blob(index, bytes);
  return *this;
}

Stmt& Stmt::bind_null(int index) {
  live().bind_null(index);
  return *this;
}

Stmt& Stmt::bind_optional(int index, const std::optional<std::string>& text) {
  return text ? bind(index, *text) : bind_null(index);
}

bool Stmt::step() {
  stepped_ = true;
  return live().step();
}

void Stmt::run() {
  while (step()) {
  }
}

Stmt& Stmt::send() {
  stepped_ = true;
  live().send();
  return *this;
}

// Outside a transaction nothing would collect a failure: it runs at once.
void Stmt::run_later() {
  if (!on_writer_ && !db_.own_transaction_) {
    run();
    return;
  }
  stepped_ = true;
  live().run_later();
}

void Stmt::reset() {
  live().reset();
  ended_run();
}

std::string Stmt::text(int column) const { return live().text(column); }

std::optional<std::string> Stmt::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Stmt::integer(int column) const { return live().integer(column); }
bool Stmt::is_integer(int column) const { return live().is_integer(column); }
bool Stmt::is_null(int column) const { return live().is_null(column); }
std::string Stmt::blob(int column) const { return live().blob(column); }
int Stmt::columns() const { return live().columns(); }

GroupCommit::GroupCommit(std::filesystem::path address, std::size_t max_group)
    : address_(std::move(address)), cache_(Cache::of(address_.string())), max_group_(max_group) {}

Link& GroupCommit::enter() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  turn_.wait(lock, [&] { return !busy_; });
  --waiting_;
  busy_ = true;
  lock.unlock();
  // The link and the open group belong to whoever holds the turn.
  try {
    if (!link_) {
      auto link = std::make_unique<Link>();
      link->connection = sql::connect(address_.string());
      leave_checkpoints(*link->connection);
      if (link->connection->engine() == Engine::sqlite)
        link->connection->exec("PRAGMA cache_size = -" + std::to_string(kWriterCacheKiB));
      link_ = std::move(link);
    }
    if (!open_) {
      if (restart_log_.exchange(false)) restart_log(*link_->connection);
      link_->connection->begin(true);
      open_ = true;
      members_ = 0;
    }
  } catch (...) {
    lock.lock();
    busy_ = false;
    turn_.notify_one();
    throw;
  }
  return *link_;
}

// Between groups, with nothing of its own open, the writer copies what the
// passive rounds left and starts the log again. Readers still on the old log
// get a moment to move on; one that stays leaves the log as it is until the
// next request.
void GroupCommit::restart_log(sql::Connection& connection) {
  if (connection.engine() != Engine::sqlite) return;
  try {
    connection.exec("PRAGMA busy_timeout = " + std::to_string(kRestartWaitMs.count()));
    connection.exec("PRAGMA wal_checkpoint(RESTART)");
  } catch (...) {
    // Busy or failed: the log keeps growing until the next request.
  }
  connection.exec("PRAGMA busy_timeout = " + std::to_string(kBusyWaitMs.count()));
}

void GroupCommit::leave(bool kept) {
  std::unique_lock lock(mutex_);
  const std::uint64_t mine = group_;
  if (kept) ++members_;
  if (waiting_ > 0 && members_ < max_group_) {
    // Someone is queued: they join this group and one of them commits it.
    busy_ = false;
    turn_.notify_one();
    if (!kept) return;
    durable_.wait(lock, [&] { return committed_ >= mine; });
  } else {
    commit_group(lock);
    if (!kept) return;
  }
  if (failed_ == mine) throw std::runtime_error("the write group could not be committed");
}

void GroupCommit::commit_group(std::unique_lock<std::mutex>& lock) {
  const std::uint64_t mine = group_;
  lock.unlock();
  bool failed = false;
  try {
    if (const std::string payload = Cache::notice_of(written_); !payload.empty() && link_->connection->has_notices()) {
      // Leaves with the commit, to the other processes of the database.
      link_->connection->notify(Cache::kChannel, payload);
    }
    link_->connection->commit();
  } catch (...) {
    failed = true;
    link_->connection->rollback();
  }
  // Committed or not, what was kept from these tables may be stale now; it
  // is dropped before anyone of the group is answered.
  cache_->changed(written_);
  written_.clear();
  open_ = false;
  members_ = 0;
  lock.lock();
  committed_ = mine;
  if (failed) failed_ = mine;
  ++group_;
  busy_ = false;
  turn_.notify_one();
  durable_.notify_all();
}

Transaction::Transaction(Db& db, bool write, bool beside_others) : db_(db), write_(write) {
  // On PostgreSQL the server takes the writers' turns (driver_postgres.cpp):
  // a write runs on a write connection of its own, so that one process's
  // writes are not one at a time on one connection, a round trip per statement.
  if (write_ && db_.pool_ && db_.engine_ == Engine::postgresql) {
    db_.park();
    db_.write_link_ = db_.pool_->take_write_link();
    try {
      if (beside_others)
        db_.write_link_->connection->begin_beside_others();
      else
        db_.write_link_->connection->begin(true);
    } catch (...) {
      db_.pool_->give_write_link(std::move(db_.write_link_));
      throw;
    }
    db_.writer_link_ = db_.write_link_.get();
    db_.own_transaction_ = true;
    db_.beside_others_ = beside_others;
    on_write_link_ = true;
    return;
  }
  if (!write_ || !db_.group_) {
    db_.own().connection->begin(write_);
    db_.own_transaction_ = true;
    return;
  }
  // While it waits for the writer and writes there, its own connection can serve a read.
  db_.park();
  Link& writer = db_.group_->enter();
  try {
    writer.connection->exec("SAVEPOINT qpos_job");
  } catch (...) {
    db_.group_->leave(false);
    throw;
  }
  db_.writer_link_ = &writer;
  grouped_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    end(false);
  } catch (...) {
    // Nothing of a rolled-back job was kept; there is nothing more to undo.
  }
}

void Transaction::commit() { end(true); }

void Transaction::end(bool kept) {
  open_ = false;
  if (on_write_link_) {
    for (Stmt* s : db_.on_writer_) s->release();
    db_.on_writer_.clear();
    struct Ended {
      Db& db;
      ~Ended() {
        for (const auto& key : db.queued_) db.pool_->leave_queue(key);
        db.queued_.clear();
        db.own_transaction_ = false;
        db.beside_others_ = false;
        db.writer_link_ = nullptr;
        db.pool_->give_write_link(std::move(db.write_link_));
        // The other processes heard with the commit itself.
        db.tell_cache(false);
      }
    } ended{db_};
    auto& connection = *db_.write_link_->connection;
    if (!kept) {
      connection.rollback();
      return;
    }
    if (const std::string payload = Cache::notice_of(db_.own_written_); !payload.empty() && connection.has_notices()) {
      try {
        connection.notify(Cache::kChannel, payload);
      } catch (...) {
        connection.rollback();
        throw;
      }
    }
    connection.commit();
    return;
  }
  if (!grouped_) {
    struct Ended {
      Db& db;
      ~Ended() {
        db.own_transaction_ = false;
        db.tell_cache();
      }
    } ended{db_};
    if (kept)
      db_.own_->connection->commit();
    else
      db_.own_->connection->rollback();
    return;
  }
  // The writer's link passes to the next job: nothing of this one stays open on it.
  for (Stmt* s : db_.on_writer_) s->release();
  db_.on_writer_.clear();
  Link* writer = db_.writer_link_;
  db_.writer_link_ = nullptr;
  try {
    writer->connection->exec(kept ? "RELEASE qpos_job" : "ROLLBACK TO qpos_job; RELEASE qpos_job");
  } catch (...) {
    if (kept) {
      // The job's savepoint could not be kept: undo it and report the failure.
      try {
        writer->connection->exec("ROLLBACK TO qpos_job; RELEASE qpos_job");
      } catch (...) {
      }
      db_.group_->leave(false);
      throw;
    }
  }
  db_.group_->leave(kept);
}

Pool::Pool(std::filesystem::path address, std::size_t size)
    : address_(std::move(address)), writer_(address_, kMaxGroup), size_(size) {
  if (!is_postgresql_address(address_.string())) checkpointer_ = std::thread([this] { checkpoint_loop(); });
}

Pool::~Pool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
}

// A passive checkpoint never waits for the writer nor stops it: it copies
// what the log holds up to the last commit. The writer would start the log
// again from its beginning only when it finds all of it copied, which under
// steady writes it never does (a new group is always there first), so the
// log would grow without end. Past kRestartLogPages the writer is asked to
// restart it before its next group (GroupCommit::enter).
void Pool::checkpoint_loop() {
  leave_signals_to_the_service();
  std::unique_ptr<sql::Connection> connection;
  std::unique_lock lock(mutex_);
  bool catching_up = false;
  while (!stop_.wait_for(lock, catching_up ? std::chrono::milliseconds(0) : kCheckpointEvery,
                         [&] { return stopping_; })) {
    lock.unlock();
    catching_up = false;
    try {
      if (!connection) connection = sql::connect(address_.string());
      std::int64_t log_pages = 0, copied_pages = 0;
      {
        auto passive = connection->prepare("PRAGMA wal_checkpoint(PASSIVE)");
        if (passive->step()) {
          log_pages = passive->integer(1);
          copied_pages = passive->integer(2);
        }
      }
      if (log_pages > kRestartLogPages && !writer_.restart_log_) {
        if (log_pages - copied_pages <= kRestartTailPages || log_pages > 2 * kRestartLogPages)
          writer_.restart_log_ = true;
        else catching_up = true;
      }
    } catch (...) {
      // Busy or not yet there: the next round tries again.
      connection.reset();
    }
    lock.lock();
  }
}

// One holds the row, one waits for it on the server, ready the moment the
// first commits; the others wait here.
constexpr int kPastTheQueue = 2;

void Pool::enter_queue(const std::string& key) {
  std::unique_lock lock(queue_mutex_);
  Queue& queue = queue_[key];  // stays where it is while others are added
  ++queue.waiting;
  queue.moved.wait(lock, [&] { return queue.past < kPastTheQueue; });
  --queue.waiting;
  ++queue.past;
}

void Pool::leave_queue(const std::string& key) {
  std::lock_guard lock(queue_mutex_);
  auto it = queue_.find(key);
  if (it == queue_.end()) return;
  --it->second.past;
  if (it->second.past == 0 && it->second.waiting == 0)
    queue_.erase(it);
  else
    it->second.moved.notify_one();
}

Pool::Lease Pool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  return Lease(*this, std::make_unique<Db>(*this, writer_));
}

void Pool::give_back(std::unique_ptr<Db> db) {
  db->park();
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(db));
}

std::unique_ptr<Link> Pool::take_link() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [&] { return !idle_links_.empty() || created_ < size_; });
  if (!idle_links_.empty()) {
    auto link = std::move(idle_links_.back());
    idle_links_.pop_back();
    return link;
  }
  ++created_;
  lock.unlock();
  try {
    auto link = std::make_unique<Link>();
    link->connection = sql::connect(address_.string());
    leave_checkpoints(*link->connection);
    refuse_writes(*link->connection);
    return link;
  } catch (...) {
    std::lock_guard again(mutex_);
    --created_;
    available_.notify_all();
    throw;
  }
}

std::unique_ptr<Link> Pool::take_write_link() {
  std::unique_lock lock(mutex_);
  write_available_.wait(lock, [&] { return !idle_write_links_.empty() || write_created_ < size_; });
  if (!idle_write_links_.empty()) {
    auto link = std::move(idle_write_links_.back());
    idle_write_links_.pop_back();
    return link;
  }
  ++write_created_;
  lock.unlock();
  try {
    auto link = std::make_unique<Link>();
    link->connection = sql::connect(address_.string());
    return link;
  } catch (...) {
    std::lock_guard again(mutex_);
    --write_created_;
    write_available_.notify_one();
    throw;
  }
}

void Pool::give_write_link(std::unique_ptr<Link> link) {
  {
    std::lock_guard lock(mutex_);
    idle_write_links_.push_back(std::move(link));
  }
  write_available_.notify_one();
}

void Pool::give_link(std::unique_ptr<Link> link) {
  {
    std::lock_guard lock(mutex_);
    idle_links_.push_back(std::move(link));
  }
  available_.notify_all();
}

Pool::Lease::~Lease() {
  if (db_) pool_->give_back(std::move(db_));
}

}  // namespace qpos::service::sql
