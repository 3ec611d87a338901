#include "common/settings.h"

#include "common/launch_tenant.h"

#include <cstdlib>
#include <map>

namespace qpos::service {
namespace {

#ifndef QPOS_SERVICE_DEFAULT_PUBLISHABLE_KEY
#define QPOS_SERVICE_DEFAULT_PUBLISHABLE_KEY ""
#endif

struct Option {
  const char* flag;
  const char* env;
  bool takes_value;
};

const Option kOptions[] = {
    {"--listen", "QUARVEL_LISTEN", true},
    {"--data-dir", "QUARVEL_DATA_DIR", true},
    {"--database", "QUARVEL_DATABASE", true},
    {"--publishable-key", "QUARVEL_PUBLISHABLE_KEY", true},
    {"--token-secret", "QUARVEL_TOKEN_SECRET", true},
    {"--demo", "QUARVEL_DEMO", false},
    {"--web-root", "QUARVEL_WEB_ROOT", true},
    {"--tls-cert", "QUARVEL_TLS_CERT", true},
    {"--tls-key", "QUARVEL_TLS_KEY", true},
    {"--allowed-origins", "QUARVEL_ALLOWED_ORIGINS", true},
    {"--launch-tenant-id", "QUARVEL_LAUNCH_TENANT_ID", true},
    {"--close-setup", "QUARVEL_CLOSE_SETUP", false},
};

bool truthy(const std::string& v) {
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::filesystem::path default_data_dir(const EnvLookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty())
    return std::filesystem::path(*xdg) / "quarvel-pos-service";
  if (auto home = env("HOME"); home && !home->empty())
    return std::filesystem::path(*home) / ".local/share/quarvel-pos-service";
  return "quarvel-pos-data";
}

Failure usage(std::string message) { return failure(2, std::move(message)); }

}  // namespace

const std::string& default_publishable_key() {
  static const std::string key = QPOS_SERVICE_DEFAULT_PUBLISHABLE_KEY;
  return key;
}

std::string settings_help() {
  return "Usage: quarvel-pos-service [options]\n"
         "\n"
         "The local Quarvel POS service: sign-in, tenant data, bootstraps and offline sync.\n"
         "Every option can also be given by the environment variable in brackets; the flag wins.\n"
         "\n"
         "  --listen HOST:PORT        address to listen on (default 127.0.0.1:8787) [QUARVEL_LISTEN]\n"
         "  --data-dir DIR            directory of the database, the token secret and uploaded files\n"
         "                            (default $XDG_DATA_HOME/quarvel-pos-service) [QUARVEL_DATA_DIR]\n"
         "  --database ADDRESS        postgresql://USER@HOST:PORT/NAME of a central database server\n"
         "                            (default: DIR/quarvel-pos-service.sqlite3). Prefer the environment\n"
         "                            variable when the address holds a password [QUARVEL_DATABASE]\n"
         "  --publishable-key KEY     key every hosted-service request must carry in 'apikey'\n"
         "                            (default: the local deployment setting) [QUARVEL_PUBLISHABLE_KEY]\n"
         "  --token-secret SECRET     HS256 secret of access tokens, at least 32 characters; when not\n"
         "                            given it is generated once and kept in DIR/token-secret (mode 600).\n"
         "                            Prefer the environment variable: flags show in process lists\n"
         "                            [QUARVEL_TOKEN_SECRET]\n"
         "  --demo                    seed an empty database with the demo business [QUARVEL_DEMO=1]\n"
         "  --web-root DIR            serve a built web interface at / with single-page fallback\n"
         "                            [QUARVEL_WEB_ROOT]\n"
         "  --tls-cert FILE           serve HTTPS with this PEM certificate chain [QUARVEL_TLS_CERT]\n"
         "  --tls-key FILE            private key of --tls-cert [QUARVEL_TLS_KEY]\n"
         "  --allowed-origins LIST    comma-separated browser origins allowed to call the service, besides\n"
         "                            its own, the desktop shell and the development server\n"
         "                            [QUARVEL_ALLOWED_ORIGINS]\n"
         "  --launch-tenant-id ID     the tenant with a portfolio imported from before the system\n"
         "                            (default: the deployment setting) [QUARVEL_LAUNCH_TENANT_ID]\n"
         "  --close-setup             refuse POST /v1/setup/tenants: no new businesses can be created\n"
         "                            without signing in (a shop that has set itself up) [QUARVEL_CLOSE_SETUP=1]\n"
         "  --help                    show this text\n"
         "\n"
         "QUARVEL_DEMO_PASSWORD sets the password of the demo users (default demo1234).\n";
}

bool parse_listen_address(const std::string& text, std::string& host, int& port) {
  std::string h, p;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  if (h.empty() || p.empty() || p.size() > 5) return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  int value = std::stoi(p);
  if (value < 0 || value > 65535) return false;
  host = h;
  port = value;
  return true;
}

Result<ServiceSettings> parse_settings(const std::vector<std::string>& args, const EnvLookup& env) {
  std::map<std::string, std::string> values;
  for (const auto& o : kOptions)
    if (auto v = env(o.env)) values[o.flag] = o.takes_value ? *v : (truthy(*v) ? "1" : "");

  ServiceSettings s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      s.show_help = true;
      return s;
    }
    std::string inline_value;
    bool has_inline = false;
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_inline = true;
    }
    const Option* found = nullptr;
    for (const auto& o : kOptions)
      if (arg == o.flag) found = &o;
    if (!found) return usage("unknown option: " + args[i]);
    if (!found->takes_value) {
      if (has_inline) return usage(arg + " takes no value");
      values[arg] = "1";
      continue;
    }
    if (has_inline) {
      values[arg] = inline_value;
    } else {
      if (i + 1 >= args.size()) return usage(arg + " needs a value");
      values[arg] = args[++i];
    }
  }

  if (auto it = values.find("--listen"); it != values.end()) {
    if (!parse_listen_address(it->second, s.listen_host, s.listen_port))
      return usage("--listen must be HOST:PORT, for example 127.0.0.1:8787");
  }
  if (auto it = values.find("--data-dir"); it != values.end() && !it->second.empty())
    s.data_dir = it->second;
  else
    s.data_dir = default_data_dir(env);
  if (auto it = values.find("--database"); it != values.end() && !it->second.empty()) {
    if (it->second.rfind("postgresql://", 0) != 0 && it->second.rfind("postgres://", 0) != 0)
      return usage("--database must be a postgresql:// address");
    s.database = it->second;
  }
  s.publishable_key = default_publishable_key();
  if (auto it = values.find("--publishable-key"); it != values.end() && !it->second.empty())
    s.publishable_key = it->second;
  if (s.publishable_key.empty()) return usage("--publishable-key is required");
  if (auto it = values.find("--token-secret"); it != values.end() && !it->second.empty()) {
    if (it->second.size() < 32) return usage("--token-secret must have at least 32 characters");
    s.token_secret = it->second;
  }
  s.demo = values.count("--demo") && values["--demo"] == "1";
  s.public_setup = !(values.count("--close-setup") && values["--close-setup"] == "1");
  if (auto it = values.find("--web-root"); it != values.end() && !it->second.empty())
    s.web_root = std::filesystem::path(it->second);
  if (auto it = values.find("--tls-cert"); it != values.end() && !it->second.empty())
    s.tls_cert = std::filesystem::path(it->second);
  if (auto it = values.find("--tls-key"); it != values.end() && !it->second.empty())
    s.tls_key = std::filesystem::path(it->second);
  if (auto it = values.find("--allowed-origins"); it != values.end()) {
    std::string list = it->second;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      std::string origin = list.substr(start, end - start);
      while (!origin.empty() && origin.front() == ' ') origin.erase(origin.begin());
      while (!origin.empty() && (origin.back() == ' ' || origin.back() == '/')) origin.pop_back();
      if (!origin.empty()) {
        if (origin.find("://") == std::string::npos || origin.find('/', origin.find("://") + 3) != std::string::npos)
          return usage("--allowed-origins takes origins like http://192.168.1.20:8080");
        s.allowed_origins.push_back(origin);
      }
      start = end + 1;
    }
  }
  s.launch_tenant_id = default_launch_tenant_id();
  if (auto it = values.find("--launch-tenant-id"); it != values.end() && !it->second.empty())
    s.launch_tenant_id = it->second;
  if (s.tls_cert.has_value() != s.tls_key.has_value())
    return usage("--tls-cert and --tls-key go together");
  if (auto pw = env("QUARVEL_DEMO_PASSWORD"); pw && !pw->empty()) {
    s.demo_password = *pw;
    s.demo_password_is_default = false;
  }
  return s;
}

}  // namespace qpos::service
