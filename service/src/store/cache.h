#pragma once
// Values read from tables that change seldom (sessions, roles, a tenant's
// reference data), kept in memory per database and process. An entry names
// the tables it was read from and is dropped when a write to one of them ends:
// in this process before that writer is answered, in the other processes of
// one PostgreSQL database when they hear the notice the commit sends. Until a
// process hears the server's notices it keeps nothing.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qpos::service::sql {

// The table a statement writes ("*" for a schema change or a text it cannot
// tell; empty for a read).
std::string written_table(std::string_view sql);

class Cache {
 public:
  // The one cache of the database at `address` in this process.
  static std::shared_ptr<Cache> of(const std::string& address);
  explicit Cache(std::string address);
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // What a miss saw before loading: a value stored with it is dropped if one
  // of its tables changed meanwhile.
  struct Ticket {
    std::vector<std::pair<const std::uint64_t*, std::uint64_t>> seen;
    std::uint64_t epoch = 0;
    bool keep = false;
  };
  // The value under `key` while none of `tables` changed since it was stored;
  // otherwise null and the ticket for store().
  std::shared_ptr<const void> find(const std::string& key, std::initializer_list<const char*> tables,
                                   Ticket& ticket);
  void store(const std::string& key, std::shared_ptr<const void> value, const Ticket& ticket);

  // True when stored values are kept: always on a file, on a database server
  // once this process hears its notices.
  bool keeps();
  // Writes to these tables ended (committed or rolled back); "*" means any table.
  void changed(const std::set<std::string>& tables);
  // The channel on which PostgreSQL processes tell each other what changed.
  static constexpr const char* kChannel = "qpos_cache";
  // The notice for a write to `tables`: those of them any process keeps
  // values from, comma-separated; empty when none is (nothing to send). A
  // notice costs more than its round trip: the server commits the
  // transactions that send one one at a time, each with its own disk flush.
  static std::string notice_of(const std::set<std::string>& tables);
  // Adds a table values may be kept from besides the service's own (which
  // cache.cpp lists); for the layer's own tests, before any process writes it.
  static void keep_values_from(const std::string& table);

 private:
  struct Entry {
    std::shared_ptr<const void> value;
    std::vector<std::pair<const std::uint64_t*, std::uint64_t>> seen;
    std::uint64_t epoch;
  };
  void listen_loop();
  void changed_locked(std::string_view table);

  std::string address_;
  bool shared_server_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::uint64_t> generations_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t epoch_ = 1;
  bool hearing_ = false;
  bool listener_started_ = false;
  std::atomic<bool> stop_{false};
  std::condition_variable stopping_;
  std::thread listener_;
};

}  // namespace qpos::service::sql
