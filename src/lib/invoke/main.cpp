// quarvel-pos-invoke: runs shell commands against the offline store from the
// command line, through the same dispatcher, decoding, lock and worker pool
// as the desktop shell. For support and scripting.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "app/shared_state.h"
#include "commands/dispatcher.h"
#include "commands/offline_state.h"
#include "external_links/opener.h"
#include "invoke/request_line.h"
#include "invoke/store_path.h"

namespace {

constexpr const char* kUsage =
    "Usage: quarvel-pos-invoke [--store FILE]\n"
    "\n"
    "Runs Quarvel POS desktop commands against the offline store.\n"
    "\n"
    "Reads one JSON request per line from standard input:\n"
    "  {\"id\": any (optional), \"command\": NAME, \"args\": {...} (optional, default {})}\n"
    "and writes one JSON answer per request to standard output:\n"
    "  {\"id\": ..., \"ok\": RESULT}   or   {\"id\": ..., \"error\": TEXT}\n"
    "The id is echoed only when the request has one. Commands are answered in\n"
    "order, except desktop_offline_grant and desktop_offline_resume, which\n"
    "answer when their work ends. Blank lines are skipped. At the end of input\n"
    "the program waits for commands still running and exits with status 0.\n"
    "\n"
    "Options:\n"
    "  --store FILE  the store file to open (created when missing); default:\n"
    "                $XDG_DATA_HOME/com.quarvel.pos/offline-core.sqlite3, with\n"
    "                XDG_DATA_HOME defaulting to ~/.local/share\n"
    "  -h, --help    show this help and exit\n"
    "\n"
    "There is no main window here, so desktop_print_inventory_ticket always\n"
    "fails; desktop_open_official_link opens the page in the default browser.\n";

// Writes whole lines, one at a time, from any thread.
class LineWriter {
 public:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

int usage_error(const std::string& message) {
  std::fprintf(stderr, "quarvel-pos-invoke: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qpos;

  std::string store_arg;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--store") {
      if (i + 1 >= argc) return usage_error("--store needs a file name");
      store_arg = argv[++i];
    } else if (arg.rfind("--store=", 0) == 0) {
      store_arg = arg.substr(std::strlen("--store="));
    } else {
      return usage_error("unknown argument: " + arg);
    }
    if (store_arg.empty()) return usage_error("--store needs a file name");
  }

  std::filesystem::path store_path = store_arg;
  if (store_arg.empty()) {
    auto resolved = invoke::default_store_path([](const char* name) { return std::getenv(name); });
    if (!resolved) {
      std::fprintf(stderr, "%s\n", resolved.error().message.c_str());
      return 1;
    }
    store_path = resolved.value();
  }

  auto offline = commands::OfflineState::open(store_path);
  if (!offline) {
    std::fprintf(stderr, "%s\n", offline.error().message.c_str());
    return 1;
  }
  auto shared = std::make_shared<app::SharedState>();
  shared->put(offline.value());

  commands::HostHooks hooks;
  hooks.open_url = external_links::open_in_default_browser;  // no main window: print stays unset
  auto dispatcher = commands::make_dispatcher(shared, std::move(hooks));

  LineWriter writer;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (invoke::is_blank(line)) continue;
    auto parsed = invoke::parse_request_line(line);
    if (!parsed.request) {
      writer.write(parsed.error_line);
      continue;
    }
    auto id = parsed.request->id;
    dispatcher->invoke(parsed.request->command, parsed.request->args,
                       [&writer, id](commands::CommandReply reply) { writer.write(invoke::reply_line(id, reply)); });
  }
  dispatcher->drain();
  dispatcher.reset();
  return 0;
}
