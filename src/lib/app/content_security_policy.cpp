#include "app/content_security_policy.h"

#include <algorithm>
#include <sstream>

#include "app/deployment_settings.h"

namespace qpos::app {

namespace {

// A source expression may not carry anything that would end it or start a
// new directive; the settings are build inputs, but a stray space or ';' in
// them would silently widen or break the policy.
bool is_plain_source(const std::string& source) {
  return !source.empty() && std::none_of(source.begin(), source.end(), [](unsigned char c) {
    return c <= ' ' || c == ';' || c == ',' || c == '\'' || c == '"' || c >= 0x7f;
  });
}

void add_unique(std::vector<std::string>& list, const std::string& source) {
  if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

bool is_http_source(const std::string& source) {
  return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

std::string join(const std::string& name, const std::vector<std::string>& sources) {
  std::string out = name;
  for (const auto& s : sources) out += " " + s;
  return out;
}

}  // namespace

std::string origin_of(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string origin = url.substr(0, host_end);
  if (origin.size() == scheme_end + 3) return {};
  return origin;
}

Policy build_content_security_policy(const PolicyOrigins& origins) {
  std::vector<std::string> connect{"'self'"};
  std::vector<std::string> img{"'self'", "asset:", "data:", "blob:"};

  for (const std::string* url : {&origins.pos_api_url, &origins.assistant_api_url,
                                 &origins.voice_agent_origin}) {
    if (url->empty()) continue;
    std::string origin = origin_of(*url);
    if (!is_plain_source(origin)) return {{}, "not an origin: \"" + *url + "\""};
    add_unique(connect, origin);
  }
  for (const auto& source : origins.auth_sources) {
    if (source.empty()) continue;
    if (!is_plain_source(source)) return {{}, "not a policy source: \"" + source + "\""};
    add_unique(connect, source);
    if (is_http_source(source)) add_unique(img, source);
  }

  std::ostringstream text;
  text << "default-src 'self'; " << join("connect-src", connect) << "; "
       << "font-src 'self' data:; " << join("img-src", img) << "; "
       << "media-src 'self' blob:; "
       // The document readers: pdf.js and the OCR engine compile WebAssembly
       // (shipped with the app) and run in workers started from the app's own
       // files. Nothing else is admitted: no eval, no blob: or foreign workers.
       << "script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; worker-src 'self'";
  return {text.str(), {}};
}

PolicyOrigins deployment_policy_origins() {
  PolicyOrigins origins{std::string(deployment::kPosApiUrl),
                        std::string(deployment::kAssistantApiUrl),
                        std::string(deployment::kVoiceAgentOrigin),
                        {}};
  std::istringstream lines{std::string(deployment::kAuthSources)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) origins.auth_sources.push_back(line);
  }
  return origins;
}

}  // namespace qpos::app
