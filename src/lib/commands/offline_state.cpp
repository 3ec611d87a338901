#include "commands/offline_state.h"

namespace qpos::commands {

OfflineState::OfflineState(std::unique_ptr<offline_store::OfflineStore> store) : store_(std::move(store)) {}

Result<std::shared_ptr<OfflineState>> OfflineState::open(const std::filesystem::path& path,
                                                                       offline_store::Clock clock) {
  auto store = offline_store::OfflineStore::open(path, std::move(clock));
  if (!store) return fail(std::string(kCannotInitializeStore) + store.error().message);
  return std::make_shared<OfflineState>(std::move(store).value());
}

void OfflineState::set_before_operation_for_testing(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  before_operation_ = std::move(hook);
}

}  // namespace qpos::commands
