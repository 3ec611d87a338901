#pragma once
// Where the shell keeps the offline store on this platform.

#include <filesystem>
#include <functional>

#include "qpos/result.h"

namespace qpos::invoke {

// Reads an environment variable; null when unset.
using GetEnv = std::function<const char*(const char*)>;

// The per-user application-data directory of the bundle "com.quarvel.pos":
// $XDG_DATA_HOME (default ~/.local/share) on Linux, ~/Library/Application
// Support on macOS, then the bundle identifier. On failure the text is
// "cannot resolve desktop data directory: " and the cause.
Result<std::filesystem::path> desktop_data_directory(const GetEnv& getenv);

// desktop_data_directory joined with "offline-core.sqlite3".
Result<std::filesystem::path> default_store_path(const GetEnv& getenv);

}  // namespace qpos::invoke
