// quarvel-pos-service: the local POS service and hosted-service subset.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/crypto.h"
#include "common/launch_tenant.h"
#include "common/secret_box.h"
#include "common/settings.h"
#include "demo/demo_seed.h"
#include "http/api.h"
#include "server.h"
#include "store/open_store.h"

namespace fs = std::filesystem;
using namespace qpos::service;

namespace {

// Reads the kept token secret, or makes one readable by this user only.
std::optional<std::string> load_token_secret(const fs::path& dir, std::string& error) {
  fs::path file = dir / "token-secret";
  std::ifstream in(file);
  if (in) {
    std::string secret;
    std::getline(in, secret);
    if (secret.size() < 32) {
      error = file.string() + " holds a secret shorter than 32 characters";
      return std::nullopt;
    }
    return secret;
  }
  std::string secret = random_token(48);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    error = "cannot create " + file.string();
    return std::nullopt;
  }
  std::string line = secret + "\n";
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  written = ::fsync(fd) == 0 && written;
  ::close(fd);
  if (!written) {
    error = "cannot write " + file.string();
    return std::nullopt;
  }
  return secret;
}

std::string base_url(const ServiceSettings& s, int port) {
  std::string host = s.listen_host.find(':') != std::string::npos ? "[" + s.listen_host + "]" : s.listen_host;
  if (host == "0.0.0.0") host = "127.0.0.1";
  return std::string(s.tls_cert ? "https" : "http") + "://" + host + ":" + std::to_string(port);
}

}  // namespace

// Each client connection and each database connection (a SQLite one holds
// the file and its log) takes a descriptor; the usual soft limit of 1 024 is
// reached before the worker and pool bounds are. The hard limit is the one
// the administrator set.
static void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv) {
  raise_descriptor_limit();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parse_settings(args, [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  });
  if (!parsed) {
    std::cerr << "quarvel-pos-service: " << parsed.error().message << "\n\n" << settings_help();
    return 2;
  }
  ServiceSettings settings = *parsed;
  if (settings.show_help) {
    std::cout << settings_help();
    return 0;
  }

  std::error_code ec;
  fs::create_directories(settings.data_dir, ec);
  if (ec) {
    std::cerr << "quarvel-pos-service: cannot create " << settings.data_dir << ": " << ec.message() << "\n";
    return 1;
  }
  ::chmod(settings.data_dir.c_str(), 0700);
  if (settings.token_secret.empty()) {
    std::string error;
    auto secret = load_token_secret(settings.data_dir, error);
    if (!secret) {
      std::cerr << "quarvel-pos-service: " << error << "\n";
      return 1;
    }
    settings.token_secret = *secret;
  }

  auto secrets_key = load_or_create_secret_key(settings.data_dir / "secrets-key");
  if (!secrets_key) {
    std::cerr << "quarvel-pos-service: " << secrets_key.error().message << "\n";
    return 1;
  }

  set_launch_tenant_id(settings.launch_tenant_id);
  std::unique_ptr<Store> store;
  try {
    store = settings.database.empty() ? open_sqlite_store(settings.data_dir / "quarvel-pos-service.sqlite3")
                                      : open_store(settings.database);
  } catch (const std::exception& e) {
    std::cerr << "quarvel-pos-service: " << e.what() << "\n";
    return 1;
  }
  if (settings.demo) {
    auto seeded = seed_demo(*store, settings.demo_password);
    if (!seeded) {
      std::cerr << "quarvel-pos-service: demo data: " << seeded.error().message << "\n";
      return 1;
    }
  }

  // Termination signals are taken by one thread, so the server stops cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  ApiConfig config;
  config.publishable_key = settings.publishable_key;
  config.token_secret = settings.token_secret;
  config.secrets_key = *secrets_key;
  config.web_root = settings.web_root;
  config.public_setup = settings.public_setup;
  for (const auto& origin : settings.allowed_origins) config.allowed_origins.push_back(origin);
  Api api(*store, config);
  HttpServer server(api, settings);
  std::string error;
  int port = server.bind(error);
  if (port < 0) {
    std::cerr << "quarvel-pos-service: " << error << "\n";
    return 1;
  }
  // The address is known only once bound (the port may have been 0).
  std::string url = base_url(settings, port);
  api.set_public_base_url(url);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  waiter.detach();

  if (settings.demo) {
    std::cout << "demo: usuarios \"dueno\" (dueno@demo.local, Dirección) y \"cajero\" "
                 "(cajero@demo.local, operador) en \"Tienda Demo\" y \"Tienda Demo Norte\"\n";
    if (settings.demo_password_is_default)
      std::cout << "demo: clave " << settings.demo_password << "\n";
    else
      std::cout << "demo: clave tomada de QUARVEL_DEMO_PASSWORD\n";
  }
  if (settings.web_root) std::cout << "web: " << settings.web_root->string() << " en " << url << "/\n";
  std::cout << "listening on " << url << std::endl;
  bool ok = server.serve();
  return ok ? 0 : 1;
}
