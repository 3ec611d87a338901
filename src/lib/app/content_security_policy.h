#pragma once
// The content-security policy attached to every HTML document of the embedded
// interface, built from the deployment settings.

#include <string>
#include <vector>

namespace qpos::app {

struct PolicyOrigins {
  std::string pos_api_url;          // POS service (an address; its origin is used)
  std::string assistant_api_url;    // tenant-support service
  std::string voice_agent_origin;   // voice-agent service, usually wss://
  std::vector<std::string> auth_sources;  // hosted-auth sources, wildcards allowed
};

struct Policy {
  std::string text;   // meaningful when error is empty
  std::string error;  // a setting that cannot be a policy source
};

// "default-src 'self'; connect-src 'self' <api> <assistant> <voice> <auth...>;
// font-src 'self' data:; img-src 'self' asset: data: blob: <http(s) auth...>;
// media-src 'self' blob:; script-src 'self' 'wasm-unsafe-eval';
// style-src 'self' 'unsafe-inline'; worker-src 'self'" (the WebAssembly and
// workers of the document readers).
// Repeated sources appear once; empty settings are left out.
Policy build_content_security_policy(const PolicyOrigins& origins);

// The origin part of an address ("https://api.example.co/v1" ->
// "https://api.example.co"); empty when `url` has no scheme and host.
std::string origin_of(const std::string& url);

// The origins of this build's deployment settings.
PolicyOrigins deployment_policy_origins();

}  // namespace qpos::app
