// The set-up steps of a real start.

#include "app/identity.h"
#include "app/shell_assembly.h"
#include "commands/offline_state.h"
#include "offline_store/offline_store.h"
#include "platform/data_directory.h"

#ifdef QPOS_HAVE_UPDATER
#include "updater/update_task.h"
#endif

namespace qpos::app {

SetupSteps default_setup_steps(std::shared_ptr<SharedState> state, platform::Platform& platform) {
  SetupSteps steps;
  steps.resolve_data_directory = [] { return platform::resolve_data_directory(kBundleIdentifier); };
  steps.open_store = [state](const std::filesystem::path& file) -> std::optional<std::string> {
    auto store = offline_store::OfflineStore::open(file);
    if (!store) return store.error().message;
    if (!state->put(std::make_shared<commands::OfflineState>(std::move(store).value()))) {
      return std::string("the offline state is already registered");
    }
    return std::nullopt;
  };
  steps.start_update_task = [&platform] {
#ifdef QPOS_HAVE_UPDATER
    updater::start_update_task(updater::default_update_settings(), [&platform] { platform.restart(); });
#else
    (void)platform;
#endif
  };
  return steps;
}

}  // namespace qpos::app
