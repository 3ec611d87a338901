// The hosted file storage subset under /storage/v1/: the tenant logo bucket.
#include <algorithm>
#include "common/crypto.h"
#include "common/jwt.h"
#include "http/endpoints.h"

namespace qpos::service {
namespace {
using nlohmann::json;

struct Bucket {
  const char* name;
  std::size_t max_bytes;
  std::vector<std::string> mime_types;
  // Only the tenant's owner reads the objects (otherwise any active member).
  bool owner_reads_only = false;
  // Served as a download in a sandbox, never as a page of the service's origin.
  bool as_attachment = false;
};

// Objects are served from the service's own origin, the same one as the web
// interface in browser mode, so a bucket only takes the types it is for, and
// documents that a browser could run (XML, PDF) are served as downloads.
const Bucket kBuckets[] = {
    {"tenant-branding", 2 * 1024 * 1024, {"image/png", "image/jpeg", "image/webp"}},
    {"dian-numbering-resolutions", kMaxResolutionDocumentBytes,
     {"application/pdf", "image/jpeg", "image/png", "image/webp", "image/tiff", "application/xml"}, true, true},
};

const Bucket* find_bucket(const std::string& name) {
  for (const auto& b : kBuckets)
    if (name == b.name) return &b;
  return nullptr;
}

constexpr std::int64_t kMaxSignedSeconds = 7 * 24 * 3600;

// Splits "bucket/a/b" and checks the object path; false when it is unusable.
bool split_object(std::string_view rest, std::string& bucket, std::string& path) {
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  bucket = std::string(rest.substr(0, slash));
  path = std::string(rest.substr(slash + 1));
  if (path.empty() || path.size() > 1024 || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  while (true) {
    auto end = path.find('/', start);
    std::string_view segment(path.data() + start, (end == std::string::npos ? path.size() : end) - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

std::string tenant_of(const std::string& path) { return path.substr(0, path.find('/')); }

std::string signing_key(const Context& ctx) {
  // Kept apart from the access-token key so that one kind of token can never
  // stand in for the other.
  return hmac_sha256(ctx.config.token_secret, "storage-signed-url");
}

HttpResponse download(const Bucket& bucket, const StoredObject& o) {
  HttpResponse r;
  r.status = 200;
  r.body = o.data;
  r.content_type = o.content_type;
  r.headers.emplace_back("Cache-Control", o.cache_control);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (bucket.as_attachment) {
    r.headers.emplace_back("Content-Disposition", "attachment");
    r.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'");
  }
  return r;
}

// Whether the caller may read the bucket's objects of the path's tenant.
bool may_read(const Context& ctx, const Caller& caller, const Bucket& bucket, const std::string& path) {
  auto role = ctx.store.active_role(caller.user_id, tenant_of(path));
  return role && (!bucket.owner_reads_only || *role == "owner");
}

std::string base_type(std::string type) {
  if (auto semi = type.find(';'); semi != std::string::npos) type.resize(semi);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type;
}

HttpResponse signed_download(const Context& ctx, const HttpRequest& req, const Bucket& b, const std::string& bucket,
                             const std::string& path) {
  auto token = req.query_value("token");
  if (!token) return storage_error(400, "InvalidJWT", "Falta el token de la dirección firmada.");
  auto claims = verify_jwt(*token, signing_key(ctx), ctx.now());
  if (!claims) return storage_error(400, "InvalidJWT", "La dirección firmada venció o no es válida.");
  if (!claims->contains("url") || (*claims)["url"] != bucket + "/" + path)
    return storage_error(400, "InvalidSignature", "La dirección firmada no corresponde a este archivo.");
  auto object = ctx.store.get_object(bucket, path);
  if (!object) return storage_error(404, "not_found", "Object not found");
  return download(b, *object);
}

HttpResponse upload(const Context& ctx, const HttpRequest& req, const Caller& caller,
                    const Bucket& bucket, const std::string& path) {
  auto role = ctx.store.active_role(caller.user_id, tenant_of(path));
  if (!role || *role != "owner")
    return storage_error(403, "Unauthorized", "new row violates row-level security policy");
  StoredObject o;
  o.bucket = bucket.name;
  o.path = path;
  o.owner_id = caller.user_id;
  if (req.file) {
    o.content_type = req.file->content_type;
    o.data = req.file->data;
  } else {
    o.content_type = req.header("Content-Type").value_or("application/octet-stream");
    o.data = req.body;
  }
  o.content_type = base_type(o.content_type);
  std::string cache = req.header("Cache-Control").value_or("max-age=3600");
  o.cache_control = cache.empty() ? "max-age=3600" : cache;
  if (o.data.size() > bucket.max_bytes)
    return storage_error(413, "Payload too large", "The object exceeded the maximum allowed size");
  if (std::find(bucket.mime_types.begin(), bucket.mime_types.end(), o.content_type) ==
      bucket.mime_types.end())
    return storage_error(415, "invalid_mime_type", "mime type " + o.content_type + " is not supported");
  bool upsert = req.header("x-upsert").value_or("false") == "true" || req.method == "PUT";
  if (auto s = ctx.store.put_object(o, upsert); !s)
    return storage_error(s.error().status, s.error().code, s.error().message);
  return json_response(200, {{"Key", o.bucket + "/" + o.path}, {"Id", uuid_v4()}});
}

HttpResponse sign(const Context& ctx, const HttpRequest& req, const Caller& caller, const Bucket& b,
                  const std::string& bucket, const std::string& path) {
  if (!may_read(ctx, caller, b, path)) return storage_error(404, "not_found", "Object not found");
  auto body = parse_json_object(req.body);
  if (!body) return storage_error(400, "InvalidRequest", body.error().message);
  auto expires = body->find("expiresIn");
  if (expires == body->end() || !expires->is_number_integer() || expires->get<std::int64_t>() < 1 ||
      expires->get<std::int64_t>() > kMaxSignedSeconds)
    return storage_error(400, "InvalidRequest", "expiresIn debe ser un entero entre 1 y 604800.");
  if (!ctx.store.get_object(bucket, path)) return storage_error(404, "not_found", "Object not found");
  json claims = {{"url", bucket + "/" + path},
                 {"iat", ctx.now()},
                 {"exp", ctx.now() + expires->get<std::int64_t>()}};
  std::string token = sign_jwt(claims, signing_key(ctx));
  return json_response(200, {{"signedURL", "/object/sign/" + bucket + "/" + path + "?token=" + token}});
}

}  // namespace

HttpResponse handle_storage(const Context& ctx, const HttpRequest& req, std::string_view path) {
  std::string_view rest = path;
  bool signed_path = false, authenticated_path = false;
  if (rest.substr(0, 7) != "object/") return storage_error(404, "not_found", "Ruta no encontrada.");
  rest.remove_prefix(7);
  if (rest.substr(0, 5) == "sign/") {
    signed_path = true;
    rest.remove_prefix(5);
  } else if (rest.substr(0, 14) == "authenticated/") {
    authenticated_path = true;
    rest.remove_prefix(14);
  }
  std::string bucket_name, object_path;
  if (!split_object(rest, bucket_name, object_path))
    return storage_error(400, "InvalidKey", "La ruta del archivo no es válida.");
  const Bucket* bucket = find_bucket(bucket_name);
  if (!bucket) return storage_error(404, "Bucket not found", "Bucket not found");

  // A signed address is opened by the browser itself (an <img>), without the key.
  if (signed_path && (req.method == "GET" || req.method == "HEAD"))
    return signed_download(ctx, req, *bucket, bucket_name, object_path);

  if (!has_publishable_key(ctx, req))
    return storage_error(401, "Unauthorized", "Falta la clave pública del servicio (apikey).");
  auto token = bearer_token(req);
  if (!token || *token == ctx.config.publishable_key)
    return storage_error(403, "Unauthorized", "Inicia sesión antes de continuar.");
  auto caller = authenticate(ctx, *token);
  if (!caller) return storage_error(403, "Unauthorized", caller.error().message);

  if (signed_path && req.method == "POST") return sign(ctx, req, *caller, *bucket, bucket_name, object_path);
  // A download with the caller's token, at either address the hosted
  // service answers it (the storage client asks the plain one).
  if (!signed_path && req.method == "GET") {
    if (!may_read(ctx, *caller, *bucket, object_path)) return storage_error(404, "not_found", "Object not found");
    auto object = ctx.store.get_object(bucket_name, object_path);
    if (!object) return storage_error(404, "not_found", "Object not found");
    return download(*bucket, *object);
  }
  if (!signed_path && !authenticated_path && (req.method == "POST" || req.method == "PUT"))
    return upload(ctx, req, *caller, *bucket, object_path);
  return storage_error(405, "MethodNotAllowed", "Método no permitido.");
}

}  // namespace qpos::service
