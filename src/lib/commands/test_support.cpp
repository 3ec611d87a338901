#include "commands/test_support.h"

#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <stdexcept>

namespace qpos::commands::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("qpos-commands-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

Harness::Harness(bool with_main_window) : shared_(std::make_shared<app::SharedState>()) {
  auto opened = OfflineState::open(dir_.path() / "data" / "offline-core.sqlite3");
  if (!opened) throw std::runtime_error(opened.error().message);
  offline_ = opened.value();
  shared_->put(offline_);

  HostHooks hooks;
  hooks.open_url = [this](const std::string& url) -> std::optional<std::string> {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return std::nullopt;
  };
  if (with_main_window) {
    hooks.print_main_window = [this]() -> std::optional<std::string> {
      ++prints_;
      return std::nullopt;
    };
  }
  dispatcher_ = make_dispatcher(shared_, std::move(hooks));
}

Harness::~Harness() { dispatcher_->drain(); }

CommandReply Harness::call(const std::string& command, const nlohmann::json& args) {
  std::promise<CommandReply> answer;
  auto future = answer.get_future();
  dispatcher_->invoke(command, args, [&answer](CommandReply reply) { answer.set_value(std::move(reply)); });
  return future.get();
}

std::vector<std::string> Harness::opened_urls() {
  std::lock_guard lock(mutex_);
  return opened_;
}

nlohmann::json grant_input(const std::string& login, const std::string& secret) {
  auto expires = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() +
                                                                       std::chrono::hours(24));
  return {
      {"tenantId", "11111111-1111-4111-8111-111111111111"},
      {"userId", "22222222-2222-4222-8222-222222222222"},
      {"loginIdentifier", login},
      {"offlineUnlockSecret", secret},
      {"permissionSnapshot", {{"role", "owner"}}},
      {"expiresAt", offline_store::format_timestamp(expires)},
  };
}

nlohmann::json decodable_args(const std::string& command) {
  const std::string operation = "33333333-3333-4333-8333-333333333333";
  if (command == "desktop_offline_grant") return {{"input", grant_input()}};
  if (command == "desktop_offline_resume") {
    return {{"input", {{"loginIdentifier", "cajera@example.co"}, {"offlineUnlockSecret", "clave-segura"}}}};
  }
  if (command == "desktop_offline_logout") return {{"revokeGrant", false}};
  if (command == "desktop_offline_enqueue") return {{"input", enqueue_input()}};
  if (command == "desktop_offline_claim") return {{"limit", 100}};
  if (command == "desktop_offline_accept") return {{"input", {{"operationId", operation}, {"status", "applied"}}}};
  if (command == "desktop_offline_retry") return {{"input", {{"operationId", operation}, {"error", "timeout"}}}};
  if (command == "desktop_offline_conflict") {
    return {{"input", {{"operationId", operation}, {"reason", "stale"}}}};
  }
  if (command == "desktop_offline_dismiss") return {{"operationId", operation}};
  if (command == "desktop_offline_apply_pull") {
    return {{"batch", {{"nextCursor", 1}, {"events", nlohmann::json::array()}}}};
  }
  if (command == "desktop_offline_projection") {
    return {{"kind", "sale.create"}, {"aggregateKey", "branch:b1:sales"}};
  }
  if (command == "desktop_offline_cache_put") {
    return {{"input", {{"key", "inventory-bootstrap"}, {"value", {{"products", nlohmann::json::array()}}}}}};
  }
  if (command == "desktop_offline_cache_get") return {{"key", "inventory-bootstrap"}};
  if (command == "desktop_open_official_link") return {{"linkKey", "dian-portal"}};
  return nlohmann::json::object();
}

nlohmann::json enqueue_input(const std::string& aggregate_key) {
  return {
      {"kind", "sale.create"},
      {"aggregateKey", aggregate_key},
      {"baseVersion", 0},
      {"payload", {{"totalCop", 12000}, {"documentType", "pos"}}},
  };
}

}  // namespace qpos::commands::testing
