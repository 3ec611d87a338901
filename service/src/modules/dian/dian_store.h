#pragma once
// The data interface of the electronic-invoicing activation: the tenant's
// activation form, its sealed secrets, its numbering resolutions and the
// resolution documents it uploaded. Every operation is confined to the tenant
// it names. Secrets arrive here already sealed (common/secret_box.h); the store
// never sees them in the clear.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service {

namespace sql {
class Pool;
}

namespace dian {

// The fields of a numbering resolution that the page read out of its
// document (authorization number, prefix, range, validity), as it records them.
struct ResolutionFields {
  std::optional<std::string> authorization_number;
  std::optional<std::string> prefix;
  std::optional<std::int64_t> range_from, range_to;
  std::optional<std::string> valid_from, valid_until;  // YYYY-MM-DD

  bool complete() const {
    return authorization_number && prefix && range_from && range_to && valid_from && valid_until;
  }
};

struct ActivationRecord {
  bool saved = false;  // false: the tenant never saved a step
  nlohmann::json form = nlohmann::json::object();  // the plain fields of the form
  std::string certificate_file_name;
  // Sealed texts; nullopt when nothing is stored.
  std::optional<std::string> software_pin, technical_key, certificate, certificate_password, test_set_id;
};

struct Resolution {
  std::string id;
  std::string authorization_number;
  std::string prefix;
  std::int64_t range_from = 0;
  std::int64_t range_to = 0;
  std::int64_t next_number = 0;
  std::string valid_from;   // YYYY-MM-DD
  std::string valid_until;  // YYYY-MM-DD
  bool selected = false;
  std::optional<std::string> technical_key;  // sealed
};

struct Numbering {
  bool emission_enabled = false;
  std::vector<Resolution> resolutions;  // oldest first
  // The selected resolution, or null.
  const Resolution* current() const;
};

// A numbering save: the resolution (id empty for a new one) becomes the
// selected one. It applies only when the tenant's current counter and prefix
// are still the expected ones.
struct NumberingSave {
  Resolution resolution;  // technical_key nullopt: keep the stored one
  std::optional<std::int64_t> expected_counter;  // nullopt: nothing selected yet
  std::string expected_prefix;
};

struct ResolutionDocument {
  std::string id;
  std::string file_name;
  std::int64_t file_size_bytes = 0;
  std::string mime_type;
  std::string storage_path;
  std::string content_sha256;
  std::string upload_status;
  std::string created_at;
  bool reused = false;  // an earlier row of the same content taken up again
};

// What the page sends to record a document before uploading its file.
struct DocumentUpload {
  std::string file_name;
  std::int64_t file_size_bytes = 0;
  std::string mime_type;
  std::string extension;  // lower case, no dot
  std::string content_sha256;
};

class DianStore {
 public:
  virtual ~DianStore() = default;

  virtual Result<ActivationRecord> activation(const std::string& tenant_id) = 0;
  virtual Status save_activation(const std::string& tenant_id, const ActivationRecord& record,
                                 const std::string& user_id) = 0;

  virtual Result<Numbering> numbering(const std::string& tenant_id) = 0;
  // 409 when the counter or prefix moved since the page read them; 404 for a
  // resolution id of another tenant.
  virtual Result<Numbering> save_numbering(const std::string& tenant_id, const NumberingSave& save,
                                           const std::string& user_id) = 0;

  // Records a document about to be uploaded: the tenant's row with the same
  // content is reused unless it is already uploaded (409); otherwise a new row.
  // The row is left "uploading".
  virtual Result<ResolutionDocument> begin_document(const std::string& tenant_id, const DocumentUpload& upload) = 0;
  // The tenant's document of that id; nullopt for none or another tenant's.
  virtual std::optional<ResolutionDocument> document(const std::string& tenant_id, const std::string& document_id) = 0;
  // Marks an upload "uploaded" or "failed"; 404 for a row of another tenant.
  virtual Status finish_document(const std::string& tenant_id, const std::string& document_id, bool uploaded) = 0;
  // Stores the fields read from an uploaded document (null for those not
  // found) with its resolution status; 404 for a row of another tenant.
  virtual Status record_document_fields(const std::string& tenant_id, const std::string& document_id,
                                        const ResolutionFields& fields, const std::string& resolution_status) = 0;
};

std::shared_ptr<DianStore> make_sqlite_dian_store(sql::Pool& pool);

// The texts the rules above answer.
inline constexpr const char* kDuplicateDocument = "Esta resolución ya está guardada para este tenant.";
inline constexpr const char* kStaleNumbering =
    "La numeración cambió mientras la editabas. Vuelve a abrir este paso para ver la actual.";

}  // namespace dian
}  // namespace qpos::service
