// The built web interface at /, with the single-page fallback to index.html.
#include <fstream>
#include <sstream>

#include "http/endpoints.h"

namespace qpos::service {
namespace {
namespace fs = std::filesystem;

std::string mime_type(const fs::path& file) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"}, {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"}, {".map", "application/json"}};
  std::string ext = file.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [e, t] : types)
    if (ext == e) return t;
  return "application/octet-stream";
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

HttpResponse serve(const fs::path& file, bool immutable) {
  auto data = read_file(file);
  if (!data) return pos_error(404, "Ruta no encontrada.");
  HttpResponse r;
  r.body = std::move(*data);
  r.content_type = mime_type(file);
  r.headers.emplace_back("Cache-Control", immutable ? "public, max-age=31536000, immutable" : "no-cache");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}

}  // namespace

HttpResponse handle_static(const Context& ctx, const HttpRequest& req) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(*ctx.config.web_root, ec);
  if (ec) return pos_error(404, "Ruta no encontrada.");
  std::string relative = req.path;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  if (relative.find('\0') != std::string::npos) return pos_error(400, "Ruta no válida.");

  fs::path candidate = fs::weakly_canonical(root / relative, ec);
  // Only files inside the web root are served, whatever the path spells.
  auto [root_end, _] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  bool inside = !ec && root_end == root.end();
  if (inside && !relative.empty() && fs::is_regular_file(candidate, ec))
    return serve(candidate, relative.rfind("assets/", 0) == 0);
  fs::path last = fs::path(relative).filename();
  if (!relative.empty() && last.has_extension()) return pos_error(404, "Ruta no encontrada.");
  return serve(root / "index.html", false);
}

}  // namespace qpos::service
