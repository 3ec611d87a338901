#include "commands/dispatcher.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "commands/arguments.h"
#include "commands/command_table.h"
#include "commands/worker_pool.h"

namespace qpos::commands {
namespace {

using detail::failure;

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Argon2id needs about 19 MiB per hash; a few parallel jobs are plenty.
std::size_t worker_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

class TableDispatcher final : public Dispatcher {
 public:
  TableDispatcher(std::shared_ptr<app::SharedState> state, HostHooks hooks)
      : state_(std::move(state)), hooks_(std::move(hooks)), pool_(worker_threads()) {}

  ~TableDispatcher() override { pool_.drain(); }

  void invoke(const std::string& command, const nlohmann::json& args, ReplyFn reply) override {
    const detail::CommandEntry* spec = detail::find_command(command);
    if (!spec) {
      reply(failure("command " + command + " not found"));
      return;
    }
    if (auto shape = Arguments(spec->name, args).check_object(); !shape) {
      reply(failure(shape.error().message));
      return;
    }
    if (spec->runs == detail::Runs::worker) {
      start_worker(*spec, args, std::move(reply));
      return;
    }
    reply(run_inline(*spec, args));
  }

  void drain() override { pool_.drain(); }

 private:
  CommandReply run_inline(const detail::CommandEntry& spec, const nlohmann::json& args) {
    std::shared_ptr<OfflineState> offline;
    if (spec.uses_store) {
      offline = state_->get<OfflineState>();
      if (!offline) return failure(std::string(detail::kStoreNotReady));
    }
    try {
      return spec.handler(detail::Invocation{spec.name, args, hooks_, *state_, offline.get()});
    } catch (...) {
      // This is the boundary: nothing thrown below reaches the page as
      // anything but a text. A store operation that threw has poisoned the lock.
      return failure("command " + std::string(spec.name) + " failed: " + describe_current_exception());
    }
  }

  void start_worker(const detail::CommandEntry& spec, const nlohmann::json& args, ReplyFn reply) {
    pool_.submit([this, &spec, args, reply = std::move(reply)] {
      CommandReply answer;
      try {
        answer = spec.handler(detail::Invocation{spec.name, args, hooks_, *state_, nullptr});
      } catch (...) {
        answer = failure(std::string(spec.worker_failure) + describe_current_exception());
      }
      try {
        reply(std::move(answer));
      } catch (...) {
        // The host's reply path failed; there is no one left to tell.
      }
    });
  }

  std::shared_ptr<app::SharedState> state_;
  HostHooks hooks_;
  WorkerPool pool_;  // last: its destructor waits for jobs that use the members above
};

}  // namespace

std::unique_ptr<Dispatcher> make_dispatcher(std::shared_ptr<app::SharedState> state, HostHooks hooks) {
  if (!state) state = std::make_shared<app::SharedState>();
  return std::make_unique<TableDispatcher>(std::move(state), std::move(hooks));
}

}  // namespace qpos::commands
