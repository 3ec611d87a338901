// The poisoned mark: an exception escaping a store operation while the lock is
// held poisons the lock for good; the non-store commands keep working.

#include "commands/offline_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/command_table.h"
#include "commands/test_support.h"

namespace qpos::commands {
namespace {

using testing::decodable_args;
using testing::Harness;

TEST(OfflineState, ThrowingOperationPoisonsAndLaterOperationsDoNotRun) {
  Harness harness;
  auto& state = harness.state();
  EXPECT_FALSE(state.poisoned());
  auto throwing = [](offline_store::OfflineStore&) -> Result<std::string> {
    throw std::runtime_error("disk on fire");
  };
  EXPECT_THROW((void)state.with_store(throwing), std::runtime_error);
  EXPECT_TRUE(state.poisoned());

  bool ran = false;
  auto later = state.with_store([&](offline_store::OfflineStore& store) {
    ran = true;
    return store.device_id();
  });
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().message, kLockPoisoned);
  EXPECT_FALSE(ran);
}

TEST(OfflineState, OpenFailureCarriesTheStoreText) {
  testing::TempDir dir;
  // A regular file where the store's directory should be.
  auto blocker = dir.path() / "not-a-directory";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); std::fclose(f); }
  auto opened = OfflineState::open(blocker / "offline-core.sqlite3");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message.rfind(kCannotInitializeStore, 0), 0u) << opened.error().message;
  EXPECT_GT(opened.error().message.size(), kCannotInitializeStore.size());
}

// Poisoning through a UI command and through a worker command, then every
// store command is refused and the two others still answer.
TEST(OfflineState, PoisonedLockRefusesEveryStoreCommand) {
  struct Case {
    const char* poisoning_command;
    const char* poisoning_answer;
  };
  const Case cases[] = {
      {"desktop_offline_status", "command desktop_offline_status failed: injected fault"},
      {"desktop_offline_grant", "offline grant worker failed: injected fault"},
      {"desktop_offline_resume", "offline resume worker failed: injected fault"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.poisoning_command);
    Harness harness;
    harness.state().set_before_operation_for_testing([] { throw std::runtime_error("injected fault"); });
    auto poisoning = harness.call(c.poisoning_command, decodable_args(c.poisoning_command));
    ASSERT_FALSE(poisoning.ok);
    EXPECT_EQ(poisoning.error, c.poisoning_answer);
    EXPECT_TRUE(harness.state().poisoned());
    harness.state().set_before_operation_for_testing(nullptr);

    for (const auto& spec : detail::command_table()) {
      std::string name(spec.name);
      auto reply = harness.call(name, decodable_args(name));
      if (spec.uses_store) {
        EXPECT_FALSE(reply.ok) << name;
        EXPECT_EQ(reply.error, kLockPoisoned) << name;
      } else {
        EXPECT_TRUE(reply.ok) << name << ": " << reply.error;
        EXPECT_TRUE(reply.result.is_null()) << name;
      }
    }
    EXPECT_EQ(harness.opened_urls().size(), 1u);
    EXPECT_EQ(harness.prints(), 1);
  }
}

// A decoding failure neither takes the lock nor poisons it.
TEST(OfflineState, FailuresOutsideTheStoreOperationDoNotPoison) {
  Harness harness;
  harness.state().set_before_operation_for_testing([] { throw std::runtime_error("must not run"); });
  EXPECT_FALSE(harness.call("desktop_offline_grant", {{"input", 1}}).ok);
  EXPECT_FALSE(harness.call("desktop_offline_claim", {{"limit", -1}}).ok);
  EXPECT_FALSE(harness.state().poisoned());
}

}  // namespace
}  // namespace qpos::commands
