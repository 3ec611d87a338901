#pragma once
#include <filesystem>
#include <memory>

#include "store/store.h"

namespace qpos::service {

// Opens (creating when missing) the service database at `file` in WAL mode.
// Throws when the file cannot be opened: the service cannot start without it.
std::unique_ptr<Store> open_sqlite_store(const std::filesystem::path& file);

}  // namespace qpos::service
