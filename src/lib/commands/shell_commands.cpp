// The two commands that do not touch the offline store.

#include "commands/shell_commands.h"

#include "commands/arguments.h"
#include "external_links/official_links.h"

namespace qpos::commands::detail {

CommandReply open_official_link(const Invocation& call) {
  Arguments args(call.command, call.args);
  auto link_key = args.text("linkKey");
  if (!link_key) return failure(link_key.error().message);
  if (auto error = external_links::open_official_link(link_key.value(), call.hooks.open_url)) {
    return failure(*error);
  }
  return success(nullptr);
}

CommandReply print_inventory_ticket(const Invocation& call) {
  if (!call.hooks.print_main_window) return failure(std::string(kNoMainWindow));
  if (auto error = call.hooks.print_main_window()) return failure(*error);
  return success(nullptr);
}

}  // namespace qpos::commands::detail
