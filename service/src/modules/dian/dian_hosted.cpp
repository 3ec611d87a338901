#include "modules/dian/dian_hosted.h"

#include <algorithm>
#include <cctype>

#include "common/dates.h"
#include "common/text.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "http/area_api.h"
#include "ledger/ledger.h"
#include "modules/dian/dian_store.h"
#include "store/store.h"

namespace qpos::service::dian {
namespace {
using nlohmann::json;

constexpr const char* kResolutionBucket = "dian-numbering-resolutions";

// The MIME type of an accepted extension (lower case, no dot), or empty.
std::string document_mime_type(const std::string& ext) {
  if (ext == "pdf") return "application/pdf";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "webp") return "image/webp";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "xml") return "application/xml";
  return {};
}

HttpResponse document_failure(const Failure& f) {
  return rest_error(f.status >= 400 && f.status < 500 ? f.status : 400, "P0001", f.message);
}

std::string document_arg(const json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The procedures act for the tenant's owner only, like the table's rows.
Result<std::string> owned_tenant(const Context& ctx, const std::string& user_id, const json& args) {
  std::string tenant_id = document_arg(args, "p_tenant_id");
  auto role = tenant_id.empty() ? std::nullopt : ctx.store.active_role(user_id, tenant_id);
  if (!role || *role != "owner") return failure(403, "Solo Dirección puede guardar resoluciones DIAN.");
  return tenant_id;
}

DianStore& documents(const Context& ctx) { return ctx.store.areas().get<DianStore>(); }

json document_json(const ResolutionDocument& d) {
  return {{"id", d.id},
          {"file_name", d.file_name},
          {"file_size_bytes", d.file_size_bytes},
          {"mime_type", d.mime_type},
          {"storage_path", d.storage_path},
          {"content_sha256", d.content_sha256},
          {"upload_status", d.upload_status},
          {"created_at", d.created_at},
          {"reused", d.reused}};
}

HttpResponse register_document(const Context& ctx, const HttpRequest&, const std::string& user_id, const json& args) {
  auto tenant = owned_tenant(ctx, user_id, args);
  if (!tenant) return document_failure(tenant.error());
  DocumentUpload u;
  u.file_name = trim(document_arg(args, "p_file_name"));
  auto dot = u.file_name.rfind('.');
  u.extension = dot == std::string::npos ? "" : u.file_name.substr(dot + 1);
  for (auto& c : u.extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  u.mime_type = document_mime_type(u.extension);
  if (u.mime_type.empty() || u.file_name.size() > 255)
    return document_failure(failure(400, "Usa un documento DIAN en PDF, JPG, PNG, WebP, TIFF o XML."));
  auto size = args.find("p_file_size_bytes");
  if (size == args.end() || !size->is_number_integer() || size->get<std::int64_t>() == 0)
    return document_failure(failure(400, "El documento DIAN está vacío. Selecciona otro archivo."));
  u.file_size_bytes = size->get<std::int64_t>();
  if (u.file_size_bytes < 0 || u.file_size_bytes > static_cast<std::int64_t>(kMaxResolutionDocumentBytes))
    return document_failure(failure(400, "El documento DIAN debe pesar máximo 20 MB."));
  u.content_sha256 = document_arg(args, "p_content_sha256");
  bool hex = u.content_sha256.size() == 64 && std::all_of(u.content_sha256.begin(), u.content_sha256.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             });
  if (!hex) return document_failure(failure(400, "La huella del documento debe ser un SHA-256 en hexadecimal."));
  auto row = documents(ctx).begin_document(*tenant, u);
  if (!row) return document_failure(row.error());
  return json_response(200, document_json(*row));
}

HttpResponse finish_document(const Context& ctx, const HttpRequest&, const std::string& user_id, const json& args) {
  auto tenant = owned_tenant(ctx, user_id, args);
  if (!tenant) return document_failure(tenant.error());
  auto uploaded = args.find("p_uploaded");
  if (uploaded == args.end() || !uploaded->is_boolean())
    return document_failure(failure(400, "Indica si el documento terminó de subir."));
  auto done_ = documents(ctx).finish_document(*tenant, document_arg(args, "p_document_id"), uploaded->get<bool>());
  if (!done_) return document_failure(done_.error());
  return json_response(200, json::object());
}

// The status a complete resolution has on the Bogotá date of `now`.
std::string resolution_status_on(const ResolutionFields& f, const std::string& today) {
  if (!f.complete()) return "pending_review";
  if (today < *f.valid_from) return "future";
  if (today > *f.valid_until) return "expired";
  return "active";
}

HttpResponse record_fields(const Context& ctx, const HttpRequest&, const std::string& user_id, const json& args) {
  auto tenant = owned_tenant(ctx, user_id, args);
  if (!tenant) return document_failure(tenant.error());
  ResolutionFields f;
  auto text = [&](const char* name) -> std::optional<std::string> {
    std::string v = trim(document_arg(args, name));
    if (v.empty()) return std::nullopt;
    return v;
  };
  auto number = [&](const char* name) -> std::optional<std::int64_t> {
    auto it = args.find(name);
    if (it == args.end() || !it->is_number_integer()) return std::nullopt;
    auto n = it->get<std::int64_t>();
    if (n <= 0 || n > 9'007'199'254'740'991) return std::nullopt;
    return n;
  };
  f.authorization_number = text("p_authorization_number");
  f.prefix = text("p_prefix");
  f.range_from = number("p_range_from");
  f.range_to = number("p_range_to");
  f.valid_from = text("p_valid_from");
  f.valid_until = text("p_valid_until");
  auto digits = [](const std::string& s, std::size_t max) {
    return s.size() <= max && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (f.authorization_number && !digits(*f.authorization_number, 20))
    return document_failure(failure(400, "El número de autorización leído no es válido."));
  if (f.prefix && (f.prefix->size() > 4 || !std::all_of(f.prefix->begin(), f.prefix->end(),
                                                        [](unsigned char c) { return std::isalnum(c); })))
    return document_failure(failure(400, "El prefijo leído no es válido."));
  for (const auto* date : {&f.valid_from, &f.valid_until})
    if (*date && !is_calendar_date(**date))
      return document_failure(failure(400, "Las fechas leídas de la resolución no son fechas reales."));
  std::string today = bogota_date(rfc3339_from_seconds(ctx.now()));
  const std::string status = resolution_status_on(f, today);
  auto saved = documents(ctx).record_document_fields(*tenant, document_arg(args, "p_document_id"), f, status);
  if (!saved) return document_failure(saved.error());
  return json_response(200, {{"resolution_status", status}});
}

}  // namespace

std::vector<HostedTable> dian_hosted_tables() {
  HostedTable t;
  t.name = "dian_numbering_resolution_documents";
  t.columns = {"id",           "tenant_id",   "file_name",  "file_size_bytes", "storage_path", "upload_status",
               "resolution_status", "authorization_number", "prefix", "range_from", "range_to", "valid_from",
               "valid_until", "created_at",  "content_sha256", "environment", "mime_type"};
  t.select_sql =
      "SELECT id, tenant_id, file_name, file_size_bytes, storage_path, upload_status, resolution_status, "
      "authorization_number, prefix, range_from, range_to, valid_from, valid_until, created_at, content_sha256, "
      "environment, mime_type FROM dian_numbering_resolution_documents WHERE tenant_id IN (SELECT tenant_id FROM "
      "tenant_memberships WHERE user_id = ?1 AND status = 'active' AND role_key = 'owner') ORDER BY created_at, id";
  return {t};
}

std::map<std::string, HostedRpc> dian_hosted_rpcs() {
  return {{"register_dian_resolution_document", register_document},
          {"finish_dian_resolution_document", finish_document},
          {"record_dian_resolution_fields", record_fields}};
}

}  // namespace qpos::service::dian
