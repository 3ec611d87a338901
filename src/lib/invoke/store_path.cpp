#include "invoke/store_path.h"

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace qpos::invoke {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleIdentifier = "com.quarvel.pos";
constexpr const char* kStoreFileName = "offline-core.sqlite3";

Result<fs::path> home_directory(const GetEnv& getenv) {
  if (const char* home = getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return fs::path(entry->pw_dir);
  }
  return fail("cannot resolve desktop data directory: no home directory");
}

}  // namespace

Result<fs::path> desktop_data_directory(const GetEnv& getenv) {
#if defined(__APPLE__)
  auto home = home_directory(getenv);
  if (!home) return home.error();
  return home.value() / "Library" / "Application Support" / kBundleIdentifier;
#else
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory
  // rules ask.
  if (const char* data_home = getenv("XDG_DATA_HOME"); data_home && fs::path(data_home).is_absolute()) {
    return fs::path(data_home) / kBundleIdentifier;
  }
  auto home = home_directory(getenv);
  if (!home) return home.error();
  return home.value() / ".local" / "share" / kBundleIdentifier;
#endif
}

Result<fs::path> default_store_path(const GetEnv& getenv) {
  auto directory = desktop_data_directory(getenv);
  if (!directory) return directory.error();
  return directory.value() / kStoreFileName;
}

}  // namespace qpos::invoke
