#pragma once
// Start-up settings of quarvel-pos-service: flags, each also readable from an
// environment variable (the flag wins).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace qpos::service {

struct ServiceSettings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;
  std::filesystem::path data_dir;
  std::string database;  // a postgresql:// address; empty: the SQLite file in data_dir
  std::string publishable_key;
  std::string token_secret;  // empty: generated and kept in the data directory
  bool demo = false;
  // Whether anyone who reaches the service may create a business (the setup
  // wizard); --close-setup turns it off.
  bool public_setup = true;
  std::optional<std::filesystem::path> web_root;
  std::optional<std::filesystem::path> tls_cert;
  std::optional<std::filesystem::path> tls_key;
  // Browser origins besides the service's own and the desktop shell's that may
  // call the service (CORS); "http://host:port" each.
  std::vector<std::string> allowed_origins;
  // The tenant with an imported portfolio (empty: none).
  std::string launch_tenant_id;
  std::string demo_password = "demo1234";
  bool demo_password_is_default = true;
  bool show_help = false;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The compiled-in publishable key (from the local deployment settings file).
const std::string& default_publishable_key();
// The --help text.
std::string settings_help();
// Reads the flags in `args` (without the program name) over the environment.
// A 2 Failure status carries a usage error message.
Result<ServiceSettings> parse_settings(const std::vector<std::string>& args, const EnvLookup& env);
// Splits "HOST:PORT" (IPv6 as "[::1]:PORT"); false when malformed.
bool parse_listen_address(const std::string& text, std::string& host, int& port);

}  // namespace qpos::service
