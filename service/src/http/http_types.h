#pragma once
// The service's own request and response records, so that handlers are tested
// without a socket and the HTTP library stays in one adapter (server.cpp).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qpos::service {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct UploadedFile {
  std::string content_type;
  std::string data;
};

struct HttpRequest {
  std::string method = "GET";
  std::string path;  // percent-decoded
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::map<std::string, std::string, CaseInsensitiveLess> headers;
  std::string body;
  std::optional<UploadedFile> file;  // the file part of a multipart upload
  std::string remote_address;

  std::optional<std::string> header(const std::string& name) const;
  std::optional<std::string> query_value(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace qpos::service
