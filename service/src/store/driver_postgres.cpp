// The database server of a central service, through libpq. Statements are
// prepared once per connection; parameters travel as text (bytes as binary) and
// the server infers their types from where they stand, as SQLite does.
#include <libpq-fe.h>

#include <poll.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "store/driver.h"
#include "store/driver_parts.h"

namespace qpos::service::sql {
namespace {

constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kNumericOid = 1700;

// Every write transaction of every service process on one database takes this
// lock first. Taken whole, writers take turns as they do on one SQLite file;
// taken shared, by transactions that lock the rows they rely on, they run
// side by side and only a whole one waits for them (and they for it).
constexpr const char* kWriterLock = "SELECT pg_advisory_xact_lock(5132502183)";
constexpr const char* kSharedWriterLock = "SELECT pg_advisory_xact_lock_shared(5132502183)";

// Errors after which the same transaction run again may succeed.
bool worth_retrying(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (!state) return false;
  const std::string_view code(state);
  return code == "40001" || code == "40P01";
}

// 64-bit FNV-1a: the row keys' lock numbers, the same in every process.
std::uint64_t key_hash(std::string_view key) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// The SQLite functions the portable SQL uses, with SQLite's answers: NULL for
// text that is not a time or not JSON, 1/0 for JSON booleans; json_set with a
// '$.a.b' path over JSON kept as text.
constexpr const char* kEngineFunctions = R"sql(
CREATE OR REPLACE FUNCTION julianday(t text) RETURNS double precision LANGUAGE plpgsql STABLE AS $f$
BEGIN
  RETURN extract(epoch FROM t::timestamptz) / 86400.0 + 2440587.5;
EXCEPTION WHEN others THEN
  RETURN NULL;
END $f$;
CREATE OR REPLACE FUNCTION json_extract(doc text, path text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE v jsonb;
BEGIN
  v := doc::jsonb #> string_to_array(substr(path, 3), '.');
  IF v IS NULL OR jsonb_typeof(v) = 'null' THEN RETURN NULL; END IF;
  IF jsonb_typeof(v) = 'string' THEN RETURN v #>> '{}'; END IF;
  IF jsonb_typeof(v) = 'boolean' THEN RETURN CASE WHEN v = 'true'::jsonb THEN '1' ELSE '0' END; END IF;
  RETURN v::text;
EXCEPTION WHEN others THEN
  RETURN NULL;
END $f$;
CREATE OR REPLACE FUNCTION json(t text) RETURNS jsonb LANGUAGE sql IMMUTABLE AS $f$ SELECT t::jsonb $f$;
CREATE OR REPLACE FUNCTION json_set(doc text, path text, v jsonb) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT jsonb_set(doc::jsonb, string_to_array(substr(path, 3), '.'), v, true)::text $f$;
CREATE OR REPLACE FUNCTION json_set(doc text, path text, v json) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT jsonb_set(doc::jsonb, string_to_array(substr(path, 3), '.'), v::jsonb, true)::text $f$;
CREATE OR REPLACE FUNCTION json_set(doc text, path text, v bigint) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT jsonb_set(doc::jsonb, string_to_array(substr(path, 3), '.'), to_jsonb(v), true)::text $f$;
CREATE OR REPLACE FUNCTION json_set(doc text, path text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT jsonb_set(doc::jsonb, string_to_array(substr(path, 3), '.'), to_jsonb(v), true)::text $f$;
)sql";

std::string error_of(PGconn* conn, const PGresult* result) {
  const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  std::string text = message ? message : "unknown error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool ok(const PGresult* r) {
  auto status = PQresultStatus(r);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

class PostgresConnection;

class PostgresStatement final : public Statement {
 public:
  PostgresStatement(PostgresConnection& connection, std::string_view sql);
  ~PostgresStatement() override;

  void bind_text(int index, std::string_view text) override {
    auto& slot = slot_of(index);
    slot.value = std::string(text);
    slot.binary = false;
  }
  void bind_integer(int index, std::int64_t value) override {
    auto& slot = slot_of(index);
    slot.value = std::to_string(value);
    slot.binary = false;
  }
  void bind_blob(int index, std::string_view bytes) override {
    auto& slot = slot_of(index);
    slot.value = std::string(bytes);
    slot.binary = true;
  }
  void bind_null(int index) override { slot_of(index).value.reset(); }
  bool step() override;
  void send() override;
  void run_later() override;
  void reset() override;
  // The answer to what send() sent, or none when the connection was lost
  // before it came.
  void answered(PGresult* result) {
    pending_ = false;
    result_ = result;
    lost_ = !result;
    fresh_ = true;
    row_ = -1;
  }
  std::string text(int column) const override {
    if (PQgetisnull(result_, row_, column)) return {};
    const char* v = PQgetvalue(result_, row_, column);
    if (PQftype(result_, column) == kBoolOid) return v[0] == 't' ? "1" : "0";
    return std::string(v, static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }
  std::int64_t integer(int column) const override {
    if (PQgetisnull(result_, row_, column)) return 0;
    const char* v = PQgetvalue(result_, row_, column);
    if (PQftype(result_, column) == kBoolOid) return v[0] == 't' ? 1 : 0;
    return std::strtoll(v, nullptr, 10);
  }
  bool is_null(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  bool is_integer(int column) const override {
    if (is_null(column)) return false;
    Oid type = PQftype(result_, column);
    if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid || type == kBoolOid) return true;
    if (type != kNumericOid) return false;
    std::string_view v = PQgetvalue(result_, row_, column);
    return v.find_first_of(".eE") == std::string_view::npos;
  }
  int columns() const override { return result_ ? PQnfields(result_) : 0; }
  std::string blob(int column) const override {
    if (PQgetisnull(result_, row_, column)) return {};
    if (PQftype(result_, column) != kByteaOid) return text(column);
    std::size_t n = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, column)), &n);
    if (!bytes) throw std::runtime_error("postgresql: cannot read bytes");
    std::string out(reinterpret_cast<const char*>(bytes), n);
    PQfreemem(bytes);
    return out;
  }

 private:
  struct Slot {
    std::optional<std::string> value;
    bool binary = false;
  };
  Slot& slot_of(int index) {
    if (index < 1 || index > static_cast<int>(slots_.size()))
      throw std::runtime_error("bind: column index out of range");
    return slots_[static_cast<std::size_t>(index - 1)];
  }
  // The bindings as libpq takes them (pointing into the slots).
  struct Parameters {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
  };
  Parameters parameters() const;
  // Sends the statement with its bindings to the pipeline; `owner` reads its answer.
  void send_ahead(PostgresStatement* owner);
  // Runs the statement now and waits for its answer.
  void execute();

  PostgresConnection& connection_;
  std::string name_;
  std::vector<Slot> slots_;
  PGresult* result_ = nullptr;
  int row_ = -1;
  bool pending_ = false;  // sent ahead, its answer not yet collected
  bool fresh_ = false;    // an answer not yet checked by step()
  bool lost_ = false;     // the connection was lost before its answer came
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(const std::string& address) {
    conn_ = PQconnectdb(address.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? error_of(conn_, nullptr) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw std::runtime_error("cannot connect to the database server: " + message);
    }
    // Server notices ("relation already exists, skipping") are not for the log.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Times without an offset mean UTC, as in SQLite.
    exec("SET TIME ZONE 'UTC'");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::postgresql; }
  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    return std::make_unique<PostgresStatement>(*this, sql);
  }
  void exec(const std::string& sql) override {
    collect();
    PGresult* r = PQexec(conn_, sql.c_str());
    bool good = ok(r);
    std::string message = good ? std::string() : error_of(conn_, r);
    const bool retry = !good && worth_retrying(r);
    if (good) note_changes(r);
    PQclear(r);
    if (retry) throw Retry("postgresql: " + message);
    if (!good) throw std::runtime_error("postgresql: " + message);
  }
  void exec_later(const std::string& sql) override {
    // Outside a transaction nothing would collect it; several statements
    // cannot travel as one in the pipeline.
    if ((!pipelined_ && PQtransactionStatus(conn_) != PQTRANS_INTRANS) || sql.find(';') != std::string::npos) {
      exec(sql);
      return;
    }
    send_text(sql);
  }
  // The service's own connections are read-only by default (store/db.cpp):
  // a write transaction says it writes. A write's opening travels with its
  // first read.
  void begin(bool write) override {
    if (write) {
      send_text("BEGIN READ WRITE");
      send_text(kWriterLock);
    } else {
      exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
    }
  }
  void begin_beside_others() override {
    send_text("BEGIN READ WRITE");
    send_text(kSharedWriterLock);
  }
  // One statement for all keys, in the order of their numbers, so that two
  // transactions never hold one key each while waiting for the other's. The
  // two-number form keeps row keys apart from the writer lock's number.
  void lock_rows(const std::vector<std::string>& keys) override {
    if (keys.empty()) return;
    std::vector<std::uint64_t> numbers;
    numbers.reserve(keys.size());
    for (const auto& key : keys) numbers.push_back(key_hash(key));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const auto high = static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[i] >> 32));
      const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(numbers[i]));
      sql += (i ? ", " : "") + std::string("pg_advisory_xact_lock(") + std::to_string(high) + ", " +
             std::to_string(low) + ")";
    }
    exec_later(sql);
  }
  // The commit travels with what was sent ahead. A transaction that had
  // failed answers COMMIT with ROLLBACK: that is a failure too, never a
  // commit to answer for.
  void commit() override {
    PGresult* answer = nullptr;
    try {
      if (pipelined_) {
        send_text("COMMIT", &answer);
        collect();
      } else {
        answer = PQexec(conn_, "COMMIT");
      }
    } catch (...) {
      PQclear(answer);
      rollback();
      throw;
    }
    const bool committed = ok(answer) && std::string_view(PQcmdStatus(answer)) == "COMMIT";
    if (committed) {
      PQclear(answer);
      return;
    }
    const std::string message = ok(answer) ? "the transaction had failed and was rolled back" : error_of(conn_, answer);
    const bool retry = worth_retrying(answer);
    PQclear(answer);
    rollback();
    if (retry) throw Retry("postgresql: " + message);
    throw std::runtime_error("postgresql: " + message);
  }
  void rollback() noexcept override {
    try {
      collect();
    } catch (...) {
      // What was sent ahead is undone with the rest.
    }
    PQclear(PQexec(conn_, "ROLLBACK"));
  }
  std::int64_t changes() const override { return changes_; }
  std::string schema_sql(const std::string& portable) const override {
    return postgresql_schema(portable);
  }
  std::string prelude() const override { return kEngineFunctions; }

  bool has_notices() const override { return true; }
  void notify(const std::string& channel, const std::string& payload) override {
    const char* values[2] = {channel.c_str(), payload.c_str()};
    if (pipelined_) {
      send_text("SELECT pg_notify($1, $2)", nullptr, 2, values);
      return;
    }
    PGresult* r = PQexecParams(conn_, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr, 0);
    bool good = ok(r);
    std::string message = good ? std::string() : error_of(conn_, r);
    PQclear(r);
    if (!good) throw std::runtime_error("postgresql: " + message);
  }
  void listen(const std::string& channel) override {
    char* quoted = PQescapeIdentifier(conn_, channel.c_str(), channel.size());
    if (!quoted) throw std::runtime_error("postgresql: " + error_of(conn_, nullptr));
    std::string sql = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    exec(sql);
  }
  std::vector<std::string> heard(int timeout_ms) override {
    std::vector<std::string> payloads;
    auto collect = [&] {
      if (!PQconsumeInput(conn_)) throw std::runtime_error("postgresql: " + error_of(conn_, nullptr));
      while (PGnotify* n = PQnotifies(conn_)) {
        payloads.emplace_back(n->extra ? n->extra : "");
        PQfreemem(n);
      }
    };
    collect();
    if (!payloads.empty()) return payloads;
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (fd.fd < 0) throw std::runtime_error("postgresql: the connection is lost");
    int ready = ::poll(&fd, 1, timeout_ms);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("postgresql: cannot wait for notices");
    if (ready > 0) collect();
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error("postgresql: the connection is lost");
    return payloads;
  }

  PGconn* handle() { return conn_; }
  std::string next_statement_name() { return "q" + std::to_string(++statements_); }
  void note_changes(PGresult* r) {
    const char* tuples = PQcmdTuples(r);
    if (tuples && *tuples) changes_ = std::strtoll(tuples, nullptr, 10);
  }

  // Statements sent ahead travel in libpq's pipeline: sent without waiting,
  // answered in order once collect() marks the end of the batch.
  bool pipelined() const { return pipelined_; }
  // True where a statement sent ahead is collected before the connection is
  // used by anyone else: inside a transaction, which ends with a commit or a
  // rollback.
  bool can_send_ahead() const { return pipelined_ || PQtransactionStatus(conn_) == PQTRANS_INTRANS; }
  void send_prepared(PostgresStatement* owner, const char* name, int count, const char* const* values,
                     const int* lengths, const int* formats) {
    enter_pipeline();
    if (PQsendQueryPrepared(conn_, name, count, values, lengths, formats, 0) != 1)
      throw std::runtime_error("postgresql: cannot send: " + error_of(conn_, nullptr));
    sent_.push_back({owner, nullptr});
  }
  // The statement's answer is dropped: nobody will read it.
  void forget(const PostgresStatement* owner) {
    for (auto& s : sent_)
      if (s.owner == owner) s.owner = nullptr;
  }
  // Waits for everything sent ahead and hands each answer to its reader;
  // throws the first failure among them (the server skipped what followed it).
  void collect() {
    if (!pipelined_) return;
    auto sent = std::move(sent_);
    sent_.clear();
    bool lost = PQpipelineSync(conn_) != 1;
    bool failed = false, retry = false;
    std::string failure;
    for (const auto& s : sent) {
      PGresult* r = lost ? nullptr : PQgetResult(conn_);
      if (!r) {
        lost = true;
      } else {
        // One answer a statement, then the end of that statement's answers.
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
        if (!ok(r) && !failed) {
          failed = true;
          retry = worth_retrying(r);
          failure = error_of(conn_, r);
        }
      }
      if (s.owner)
        s.owner->answered(r);
      else if (s.into)
        *s.into = r;
      else
        PQclear(r);
    }
    if (!lost) {
      PGresult* sync = PQgetResult(conn_);
      lost = !sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
      PQclear(sync);
    }
    PQexitPipelineMode(conn_);
    pipelined_ = PQpipelineStatus(conn_) != PQ_PIPELINE_OFF;
    if (lost && !failed) {
      failed = true;
      failure = "the connection to the database server was lost: " + error_of(conn_, nullptr);
    }
    if (!failed) return;
    if (retry) throw Retry("postgresql: " + failure);
    throw std::runtime_error("postgresql: " + failure);
  }

 private:
  struct Sent {
    PostgresStatement* owner;  // reads the answer; none when nobody does
    PGresult** into;           // or the answer goes here
  };
  void enter_pipeline() {
    if (pipelined_) return;
    if (PQenterPipelineMode(conn_) != 1)
      throw std::runtime_error("postgresql: cannot send ahead: " + error_of(conn_, nullptr));
    pipelined_ = true;
  }
  void send_text(const char* sql, PGresult** into = nullptr, int count = 0, const char* const* values = nullptr) {
    enter_pipeline();
    if (PQsendQueryParams(conn_, sql, count, nullptr, values, nullptr, nullptr, 0) != 1)
      throw std::runtime_error("postgresql: cannot send: " + error_of(conn_, nullptr));
    sent_.push_back({nullptr, into});
  }
  void send_text(const std::string& sql) { send_text(sql.c_str()); }

  PGconn* conn_ = nullptr;
  std::int64_t changes_ = 0;
  std::uint64_t statements_ = 0;
  bool pipelined_ = false;
  std::vector<Sent> sent_;
};

PostgresStatement::PostgresStatement(PostgresConnection& connection, std::string_view sql)
    : connection_(connection), name_(connection.next_statement_name()) {
  NumberedSql numbered = number_placeholders(sql);
  // A number the text skips still needs a type; text is what SQLite would take.
  std::vector<Oid> types(static_cast<std::size_t>(numbered.highest), 0);
  for (int i = 1; i <= numbered.highest; ++i)
    if (!numbered.used.count(i)) types[static_cast<std::size_t>(i - 1)] = kTextOid;
  // A parameter whose only use says nothing of its type ("?2 IS NULL") is
  // text, as SQLite would take it.
  // Inside a transaction a refused attempt must not end it, so the attempts
  // stand under a savepoint (once per statement text and connection).
  static constexpr std::string_view kUntyped = "could not determine data type of parameter $";
  // Preparing waits for its answer: what was sent ahead goes first.
  connection_.collect();
  const bool in_transaction = PQtransactionStatus(connection_.handle()) == PQTRANS_INTRANS;
  for (int attempt = 0;; ++attempt) {
    if (in_transaction) connection_.exec("SAVEPOINT qpos_prepare");
    PGresult* r = PQprepare(connection_.handle(), name_.c_str(), numbered.text.c_str(), numbered.highest,
                            types.empty() ? nullptr : types.data());
    bool good = ok(r);
    std::string message = good ? std::string() : error_of(connection_.handle(), r);
    PQclear(r);
    if (in_transaction) connection_.exec(good ? "RELEASE qpos_prepare" : "ROLLBACK TO qpos_prepare; RELEASE qpos_prepare");
    if (good) break;
    auto at = message.find(kUntyped);
    int number = at == std::string::npos ? 0 : std::atoi(message.c_str() + at + kUntyped.size());
    if (number < 1 || number > numbered.highest || attempt > numbered.highest ||
        types[static_cast<std::size_t>(number - 1)] == kTextOid)
      throw std::runtime_error("prepare: " + message + " in: " + std::string(sql));
    types[static_cast<std::size_t>(number - 1)] = kTextOid;
  }
  slots_.resize(static_cast<std::size_t>(numbered.highest));
}

PostgresStatement::~PostgresStatement() {
  if (pending_) connection_.forget(this);
  PQclear(result_);
}

void PostgresStatement::reset() {
  if (pending_) connection_.forget(this);
  pending_ = fresh_ = lost_ = false;
  PQclear(result_);
  result_ = nullptr;
  row_ = -1;
  for (auto& slot : slots_) slot = Slot{};
}

PostgresStatement::Parameters PostgresStatement::parameters() const {
  Parameters p;
  p.values.resize(slots_.size());
  p.lengths.resize(slots_.size());
  p.formats.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    p.values[i] = slots_[i].value ? slots_[i].value->data() : nullptr;
    p.lengths[i] = slots_[i].value ? static_cast<int>(slots_[i].value->size()) : 0;
    p.formats[i] = slots_[i].binary ? 1 : 0;
  }
  return p;
}

void PostgresStatement::send_ahead(PostgresStatement* owner) {
  const Parameters p = parameters();
  connection_.send_prepared(owner, name_.c_str(), static_cast<int>(slots_.size()), p.values.data(), p.lengths.data(),
                            p.formats.data());
  if (owner) pending_ = true;
}

void PostgresStatement::execute() {
  // Behind statements sent ahead it joins them, and one round trip answers all.
  if (connection_.pipelined()) {
    send_ahead(this);
    connection_.collect();
    return;
  }
  const Parameters p = parameters();
  answered(PQexecPrepared(connection_.handle(), name_.c_str(), static_cast<int>(slots_.size()), p.values.data(),
                          p.lengths.data(), p.formats.data(), 0));
}

void PostgresStatement::send() {
  if (pending_ || result_) throw std::logic_error("send: the statement was not reset");
  if (connection_.can_send_ahead())
    send_ahead(this);
  else
    execute();
}

void PostgresStatement::run_later() {
  if (pending_ || result_) throw std::logic_error("run later: the statement was not reset");
  if (!connection_.can_send_ahead()) {
    while (step()) {
    }
    return;
  }
  send_ahead(nullptr);
}

bool PostgresStatement::step() {
  if (pending_) connection_.collect();
  if (!result_ && !lost_ && !fresh_) execute();
  if (fresh_) {
    fresh_ = false;
    if (!result_ || !ok(result_)) {
      std::string message = result_ ? error_of(connection_.handle(), result_) : "the connection was lost";
      if (message.empty()) message = "not run: a statement before it failed";
      const bool retry = worth_retrying(result_);
      PQclear(result_);
      result_ = nullptr;
      lost_ = true;  // stays failed until reset
      if (retry) throw Retry("step: " + message);
      throw std::runtime_error("step: " + message);
    }
    connection_.note_changes(result_);
    row_ = -1;
  }
  if (!result_) throw std::runtime_error("step: the statement failed");
  if (row_ + 1 >= PQntuples(result_)) {
    row_ = PQntuples(result_);
    return false;
  }
  ++row_;
  return true;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string upper(std::string_view word) {
  std::string out(word);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Copies a quoted piece or a comment starting at `i` to `out`; false when
// there is none at `i`.
bool copy_quoted(std::string_view sql, std::size_t& i, std::string& out) {
  char c = sql[i];
  if (c == '\'' || c == '"') {
    std::size_t end = i + 1;
    while (end < sql.size()) {
      if (sql[end] == c) {
        if (end + 1 < sql.size() && sql[end + 1] == c) {
          end += 2;
          continue;
        }
        break;
      }
      ++end;
    }
    end = std::min(end + 1, sql.size());
    out.append(sql.substr(i, end - i));
    i = end;
    return true;
  }
  if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
    std::size_t end = sql.find('\n', i);
    end = end == std::string_view::npos ? sql.size() : end;
    out.append(sql.substr(i, end - i));
    i = end;
    return true;
  }
  if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
    std::size_t end = sql.find("*/", i + 2);
    end = end == std::string_view::npos ? sql.size() : end + 2;
    out.append(sql.substr(i, end - i));
    i = end;
    return true;
  }
  return false;
}

// The upper-cased words that follow position `i`, skipping blanks.
std::vector<std::string> next_words(std::string_view sql, std::size_t i, std::size_t count) {
  std::vector<std::string> words;
  while (words.size() < count && i < sql.size()) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    std::size_t start = i;
    while (i < sql.size() && word_char(sql[i])) ++i;
    if (start == i) break;
    words.push_back(upper(sql.substr(start, i - start)));
  }
  return words;
}

// Position after the next `count` words.
std::size_t skip_words(std::string_view sql, std::size_t i, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    while (i < sql.size() && word_char(sql[i])) ++i;
  }
  return i;
}

}  // namespace

NumberedSql number_placeholders(std::string_view sql) {
  NumberedSql out;
  out.text.reserve(sql.size() + 8);
  std::size_t i = 0;
  while (i < sql.size()) {
    if (copy_quoted(sql, i, out.text)) continue;
    if (sql[i] != '?') {
      out.text.push_back(sql[i++]);
      continue;
    }
    std::size_t start = ++i;
    while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
    // A bare "?" is one more than the highest number so far, as in SQLite.
    int number = start == i ? out.highest + 1 : std::atoi(std::string(sql.substr(start, i - start)).c_str());
    out.used.insert(number);
    out.highest = std::max(out.highest, number);
    out.text += "$" + std::to_string(number);
  }
  return out;
}

std::string postgresql_schema(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + sql.size() / 4);
  bool table_pending = false;  // between CREATE TABLE and its column list
  std::size_t i = 0;
  while (i < sql.size()) {
    if (copy_quoted(sql, i, out)) continue;
    char c = sql[i];
    if (c == '(' && table_pending) {
      out += "(rowid BIGINT GENERATED ALWAYS AS IDENTITY, ";
      table_pending = false;
      ++i;
      continue;
    }
    if (!word_char(c) || (i > 0 && word_char(sql[i - 1]))) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < sql.size() && word_char(sql[end])) ++end;
    std::string word = upper(sql.substr(i, end - i));
    if (word == "CREATE" && next_words(sql, end, 1) == std::vector<std::string>{"TABLE"}) {
      table_pending = true;
      out.append(sql.substr(i, end - i));
    } else if (word == "INTEGER") {
      auto after = next_words(sql, end, 3);
      if (after.size() >= 2 && after[0] == "PRIMARY" && after[1] == "KEY") {
        out += "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
        end = skip_words(sql, end, after.size() == 3 && after[2] == "AUTOINCREMENT" ? 3 : 2);
      } else {
        out += "BIGINT";
      }
    } else if (word == "BLOB") {
      out += "BYTEA";
    } else if (word == "REAL") {
      out += "DOUBLE PRECISION";
    } else if (word == "TEXT") {
      out += "TEXT COLLATE \"C\"";
    } else {
      out.append(sql.substr(i, end - i));
    }
    i = end;
  }
  return out;
}

std::unique_ptr<Connection> connect_postgresql(const std::string& address) {
  return std::make_unique<PostgresConnection>(address);
}

bool is_postgresql_address(std::string_view address) {
  return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

void Connection::notify(const std::string&, const std::string&) {}
void Connection::listen(const std::string&) { throw std::logic_error("this engine has no notices"); }
std::vector<std::string> Connection::heard(int) { throw std::logic_error("this engine has no notices"); }

std::unique_ptr<Connection> connect(const std::string& address) {
  if (is_postgresql_address(address)) return connect_postgresql(address);
  return connect_sqlite(address);
}

}  // namespace qpos::service::sql
