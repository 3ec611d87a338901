#pragma once
// OfflineState: the shell's one offline store behind its one lock. Created by
// the set-up hook (or the headless driver) once the store has opened, and
// registered in the application's shared state for the life of the process.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "offline_store/offline_store.h"

namespace qpos::commands {

inline constexpr std::string_view kLockPoisoned = "offline store lock is poisoned";
inline constexpr std::string_view kCannotInitializeStore = "cannot initialize offline store: ";

class OfflineState {
 public:
  explicit OfflineState(std::unique_ptr<offline_store::OfflineStore> store);

  // Opens the store at `path` as start-up does (directories, modes, schema,
  // identity, repairs) and wraps it; on failure the error text is
  // "cannot initialize offline store: " followed by the store's text.
  static Result<std::shared_ptr<OfflineState>> open(
      const std::filesystem::path& path, offline_store::Clock clock = offline_store::system_clock());

  // Runs `op(store)` with the lock held and returns its Result. When the lock
  // is poisoned the operation is not run and the answer is kLockPoisoned. An
  // exception escaping `op` poisons the lock for good and propagates.
  template <class Op>
  auto with_store(Op&& op) -> std::invoke_result_t<Op, offline_store::OfflineStore&> {
    std::lock_guard lock(mutex_);
    if (poisoned_.load()) return fail(std::string(kLockPoisoned));
    try {
      if (before_operation_) before_operation_();
      return std::forward<Op>(op)(*store_);
    } catch (...) {
      poisoned_.store(true);
      throw;
    }
  }

  bool poisoned() const { return poisoned_.load(); }

  // Test seam: `hook` runs under the lock just before every later store
  // operation, so a test can make one end abnormally. Never set in production.
  void set_before_operation_for_testing(std::function<void()> hook);

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  std::function<void()> before_operation_;
  std::unique_ptr<offline_store::OfflineStore> store_;
};

}  // namespace qpos::commands
