// A child process works the outbox of one store and is killed with SIGKILL at
// random moments; after each kill the reopened store must have lost nothing
// that the child saw committed, duplicated nothing, and kept its sequences
// gapless.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>

#include "crypto.h"
#include "test_support.h"

namespace qpos::offline_store::testing {
namespace {

struct ScopeChoice {
  const char* tenant;
  const char* user;
  const char* login;
};
constexpr ScopeChoice kScopes[] = {
    {"tenant-a", "user-a", "ana@tienda.co"}, {"tenant-a", "user-b", "beto@tienda.co"}, {"tenant-b", "user-a", "ana@otra.co"}};

// The child's work; it only returns on a store failure.
[[noreturn]] void work_until_killed(const std::filesystem::path& file, int report_fd, unsigned seed) {
  std::mt19937 random(seed);
  auto opened = OfflineStore::open(file);
  if (!opened.ok()) _exit(2);
  OfflineStore& store = *opened.value();
  const ScopeChoice& scope = kScopes[random() % 3];
  auto input = OnlineSessionGrant{scope.tenant, scope.user, scope.login, "secreto-1", {{"role", "owner"}},
                                  format_timestamp(read_clock(system_clock()) + std::chrono::hours{1})};
  if (!store.grant_session(input).ok()) _exit(3);
  if (::write(report_fd, "ready\n", 6) != 6) _exit(5);
  for (;;) {
    const unsigned action = random() % 10;
    if (action < 5) {
      EnqueueOperation op;
      op.operation_id = random_uuid_v4();
      op.kind = OperationKind::SaleCreate;
      op.aggregate_key = "branch:" + std::to_string(random() % 4) + ":sales";
      op.payload = {{"total", random() % 100000}, {"note", std::string(random() % 200, 'n')}};
      if (!store.enqueue(op).ok()) _exit(4);
      // Reported only once committed: these must survive any kill.
      const std::string line = *op.operation_id + "\n";
      if (::write(report_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
    } else {
      auto claimed = store.claim_ready(1 + random() % 5);
      if (!claimed.ok()) _exit(6);
      for (const auto& op : claimed.value()) {
        Status s = random() % 2 ? store.accept(AcceptOperation{op.id, AcceptedPushStatus::Applied, random() % 1000,
                                                               nlohmann::json{{"ok", true}}})
                                : store.retry(RetryOperation{op.id, "network down"});
        if (!s.ok()) _exit(7);
      }
    }
  }
}

TEST(CrashTest, KilledWorkLosesNothingAndDuplicatesNothing) {
  TempDir dir;
  const auto file = dir.path() / "offline-core.sqlite3";
  std::mt19937 random(12345);
  std::set<std::string> committed;
  std::size_t kills = 0;

  for (int run = 0; run < 60; ++run) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      work_until_killed(file, fds[1], static_cast<unsigned>(run * 7919 + 1));
    }
    ::close(fds[1]);
    // Most kills land in the middle of the outbox work, once the child has
    // reported a random number of committed enqueues (a count, so a run does
    // the same work on a slow machine and a fast one); every fifth lands a
    // few milliseconds after the start, while the child may still be
    // opening the store or granting.
    std::string reported;
    char buf[4096];
    if (run % 5 != 0) {
      const auto wanted = static_cast<std::size_t>(1 + 5 + random() % 60);  // "ready" and the enqueues
      while (static_cast<std::size_t>(std::count(reported.begin(), reported.end(), '\n')) < wanted) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        ASSERT_GT(n, 0) << "child ended on its own";
        reported.append(buf, static_cast<std::size_t>(n));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
    }
    ::kill(child, SIGKILL);
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(wait_status)) << "child ended on its own with " << WEXITSTATUS(wait_status);
    ++kills;

    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) reported.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    for (std::size_t pos = 0, end; (end = reported.find('\n', pos)) != std::string::npos; pos = end + 1) {
      if (reported.compare(pos, end - pos, "ready") != 0) committed.insert(reported.substr(pos, end - pos));
    }

    auto reopened = OfflineStore::open(file);
    ASSERT_TRUE(reopened.ok()) << reopened.error().message;
    reopened.value().reset();

    ASSERT_EQ(query_column(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    ASSERT_EQ(query_column(file, "SELECT COUNT(*) FROM outbox WHERE state='in_flight'"), std::vector<std::string>{"0"});
    const auto ids = query_column(file, "SELECT operation_id FROM outbox");
    const std::set<std::string> stored(ids.begin(), ids.end());
    ASSERT_EQ(stored.size(), ids.size());
    for (const auto& id : committed) ASSERT_TRUE(stored.count(id)) << "lost " << id << " after run " << run;
    // At most the one enqueue that committed just before its report was cut off.
    ASSERT_LE(stored.size(), committed.size() + kills);
    // Gapless sequences, and the counter right after the last one.
    ASSERT_EQ(query_column(file,
                           "SELECT COUNT(*) FROM (SELECT o.tenant_id, o.device_id, COUNT(*) AS n, MIN(device_sequence) AS lo, "
                           "MAX(device_sequence) AS hi, s.next_sequence AS next FROM outbox o JOIN device_sequences s "
                           "USING (tenant_id, device_id) GROUP BY o.tenant_id, o.device_id) "
                           "WHERE lo <> 1 OR hi <> n OR next <> n + 1"),
              std::vector<std::string>{"0"});
  }
  EXPECT_GE(kills, 50u);
  EXPECT_GT(committed.size(), 50u);
  RecordProperty("committed_operations", static_cast<int>(committed.size()));
}

}  // namespace
}  // namespace qpos::offline_store::testing
