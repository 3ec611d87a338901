#include "store/cache.h"

#include <stdexcept>

#include <cctype>
#include <map>

#include "store/background.h"
#include "store/driver.h"

namespace qpos::service::sql {
namespace {
// Entries kept at most; past it the cache starts again empty.
constexpr std::size_t kMaxEntries = 20000;

bool starts_with_word(std::string_view sql, std::size_t& at, std::string_view word) {
  if (sql.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(sql[at + i])) != word[i]) return false;
  const std::size_t end = at + word.size();
  if (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) return false;
  at = end;
  return true;
}

void skip_space(std::string_view sql, std::size_t& at) {
  while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
}

std::string identifier(std::string_view sql, std::size_t at) {
  skip_space(sql, at);
  std::string name;
  while (at < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[at])) || sql[at] == '_'))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[at++])));
  return name.empty() ? "*" : name;
}
}  // namespace

std::string written_table(std::string_view sql) {
  std::size_t at = 0;
  skip_space(sql, at);
  std::size_t word = at;
  if (starts_with_word(sql, word, "SELECT") || starts_with_word(sql, word, "SAVEPOINT") ||
      starts_with_word(sql, word, "RELEASE") || starts_with_word(sql, word, "ROLLBACK") ||
      starts_with_word(sql, word, "BEGIN") || starts_with_word(sql, word, "COMMIT") ||
      starts_with_word(sql, word, "PRAGMA") || starts_with_word(sql, word, "SET") ||
      starts_with_word(sql, word, "VALUES") || starts_with_word(sql, word, "EXPLAIN") || at == sql.size())
    return {};
  if (starts_with_word(sql, at, "INSERT")) {
    skip_space(sql, at);
    return starts_with_word(sql, at, "INTO") ? identifier(sql, at) : "*";
  }
  if (starts_with_word(sql, at, "UPDATE")) return identifier(sql, at);
  if (starts_with_word(sql, at, "DELETE")) {
    skip_space(sql, at);
    return starts_with_word(sql, at, "FROM") ? identifier(sql, at) : "*";
  }
  return "*";
}

std::shared_ptr<Cache> Cache::of(const std::string& address) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<Cache>> caches;
  std::lock_guard lock(mutex);
  auto& slot = caches[address];
  if (auto cache = slot.lock()) return cache;
  auto cache = std::make_shared<Cache>(address);
  slot = cache;
  return cache;
}

Cache::Cache(std::string address)
    : address_(std::move(address)), shared_server_(is_postgresql_address(address_)) {}

Cache::~Cache() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  if (listener_.joinable()) listener_.join();
}

namespace {
// Every table a value is kept from (sql::cached). A write to any other table
// needs no notice to the other processes.
std::mutex kept_from_mutex;
std::set<std::string, std::less<>>& kept_from() {
  static std::set<std::string, std::less<>> tables = {
      "auth_sessions", "branches",         "locations",          "payment_methods",        "price_lists",
      "products",      "sellers",          "team_price_permissions", "tenant_memberships", "tenant_settings",
      "users"};
  return tables;
}
bool kept_from_table(std::string_view table) {
  std::lock_guard lock(kept_from_mutex);
  return kept_from().count(table) > 0;
}
}  // namespace

void Cache::keep_values_from(const std::string& table) {
  std::lock_guard lock(kept_from_mutex);
  kept_from().insert(table);
}

std::string Cache::notice_of(const std::set<std::string>& tables) {
  std::string payload;
  for (const auto& table : tables)
    if (table == "*" || kept_from_table(table)) payload += (payload.empty() ? "" : ",") + table;
  return payload;
}

std::shared_ptr<const void> Cache::find(const std::string& key, std::initializer_list<const char*> tables,
                                        Ticket& ticket) {
  // A table missing from kKeptFrom would change here unheard by the others.
  for (const char* table : tables)
    if (!kept_from_table(table))
      throw std::logic_error(std::string("values kept from a table without notices: ") + table);
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(key); it != entries_.end()) {
    const Entry& e = it->second;
    bool fresh = e.epoch == epoch_;
    for (const auto& [generation, seen] : e.seen) fresh = fresh && *generation == seen;
    if (fresh) return e.value;
    entries_.erase(it);
  }
  if (shared_server_ && !listener_started_) {
    listener_started_ = true;
    listener_ = std::thread([this] { listen_loop(); });
  }
  ticket.seen.clear();
  for (const char* table : tables) {
    const std::uint64_t& generation = generations_[table];
    ticket.seen.emplace_back(&generation, generation);
  }
  ticket.epoch = epoch_;
  ticket.keep = !shared_server_ || hearing_;
  return nullptr;
}

void Cache::store(const std::string& key, std::shared_ptr<const void> value, const Ticket& ticket) {
  if (!ticket.keep) return;
  std::lock_guard lock(mutex_);
  if (ticket.epoch != epoch_) return;
  for (const auto& [generation, seen] : ticket.seen)
    if (*generation != seen) return;
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_[key] = Entry{std::move(value), ticket.seen, ticket.epoch};
}

bool Cache::keeps() {
  std::lock_guard lock(mutex_);
  if (shared_server_ && !listener_started_) {
    listener_started_ = true;
    listener_ = std::thread([this] { listen_loop(); });
  }
  return !shared_server_ || hearing_;
}

void Cache::changed_locked(std::string_view table) {
  if (table == "*") {
    ++epoch_;
    entries_.clear();
    return;
  }
  ++generations_[std::string(table)];
}

void Cache::changed(const std::set<std::string>& tables) {
  if (tables.empty()) return;
  std::lock_guard lock(mutex_);
  for (const auto& table : tables) changed_locked(table);
}

// Hears what the other processes of the database server changed. While not
// hearing (not yet connected, or the connection was lost) nothing is kept, and
// everything kept before is dropped: a notice may have been missed.
void Cache::listen_loop() {
  leave_signals_to_the_service();
  while (!stop_) {
    try {
      auto connection = connect(address_);
      connection->listen(kChannel);
      {
        std::lock_guard lock(mutex_);
        hearing_ = true;
        changed_locked("*");
      }
      while (!stop_) {
        for (const auto& payload : connection->heard(200)) {
          std::lock_guard lock(mutex_);
          std::size_t from = 0;
          while (from <= payload.size()) {
            auto comma = payload.find(',', from);
            if (comma == std::string::npos) comma = payload.size();
            if (comma > from) changed_locked(std::string_view(payload).substr(from, comma - from));
            from = comma + 1;
          }
        }
      }
    } catch (...) {
      // Connection refused or lost: try again shortly, keeping nothing meanwhile.
    }
    std::unique_lock lock(mutex_);
    hearing_ = false;
    changed_locked("*");
    stopping_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stop_.load(); });
  }
}

}  // namespace qpos::service::sql
