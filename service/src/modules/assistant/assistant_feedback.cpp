/*
 * Checks a rating or problem report and keeps it as one row of assistant_feedback. parse_feedback
 * turns the JSON body into a FeedbackReport and stops at the first field that breaks a rule, so
 * record only receives reports that passed. The store adds a fresh id, writes the row in a
 * transaction and answers with that id as the incident id. Who sent the report and when it arrived
 * come in separately through FeedbackAuthor, never from the body.
 */
#include "modules/assistant/assistant_feedback.h"

#include "common/clock.h"
#include "common/crypto.h"
#include "common/text.h"
#include "store/db.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

// Both limits count characters, not bytes, since they are compared with utf8_length: an accented
// letter counts as one.
constexpr std::size_t kMaxDescriptionChars = 4000;
constexpr std::size_t kMaxShortChars = 200;

// An optional text field: absent or null is none; blank after trimming is none.
Result<std::optional<std::string>> optional_text(const json& body, const char* name, std::size_t max_chars) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return failure(400, std::string("El campo ") + name + " debe ser un texto.");
  // Trimmed before it is measured, so surrounding blanks neither use up the limit nor count as
  // content.
  std::string value = trim(it->get<std::string>());
  if (utf8_length(value) > max_chars)
    return failure(400, std::string("El campo ") + name + " supera los " + std::to_string(max_chars) + " caracteres.");
  if (value.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(value));
}

}  // namespace

// Safe to run again on an existing database because of IF NOT EXISTS. The table does not restrict
// kind or scope to known values; parse_feedback does that.
const char* const kAssistantSchema = R"sql(
CREATE TABLE IF NOT EXISTS assistant_feedback (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  user_id TEXT NOT NULL,
  role_key TEXT NOT NULL,
  kind TEXT NOT NULL,
  description TEXT,
  module TEXT NOT NULL,
  page TEXT NOT NULL,
  scope TEXT,
  correlation_id TEXT,
  app_version TEXT,
  occurred_at TEXT,
  received_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS assistant_feedback_tenant_idx ON assistant_feedback(tenant_id, received_at);
)sql";

Result<FeedbackReport> parse_feedback(const json& body) {
  FeedbackReport r;
  auto kind = body.find("kind");
  if (kind == body.end() || !kind->is_string() ||
      (*kind != "helpful" && *kind != "not_helpful" && *kind != "bug"))
    return failure(400, "El tipo de reporte debe ser helpful, not_helpful o bug.");
  r.kind = kind->get<std::string>();
  auto description = optional_text(body, "description", kMaxDescriptionChars);
  if (!description) return description.error();
  r.description = *description;
  // A rating may come without text, but a bug needs a description. It is already trimmed here, so
  // "  ok  " counts as 2 characters and is refused.
  if (r.kind == "bug" && (!r.description || utf8_length(*r.description) < 3))
    return failure(400, "Cuéntanos brevemente qué ocurrió (al menos 3 caracteres).");
  auto scope = optional_text(body, "scope", kMaxShortChars);
  if (!scope) return scope.error();
  // The first star opens the Result, the second the optional; an absent scope passes.
  if (*scope && **scope != "tenant_specific" && **scope != "product_general")
    return failure(400, "El alcance debe ser tenant_specific o product_general.");
  r.scope = *scope;
  // Each name is paired with a pointer into r, so the loop fills the report's own fields.
  for (auto [name, target] : {std::pair{"correlation_id", &r.correlation_id}, std::pair{"app_version", &r.app_version},
                              std::pair{"occurred_at", &r.occurred_at}}) {
    auto value = optional_text(body, name, kMaxShortChars);
    if (!value) return value.error();
    *target = *value;
  }
  // Only checked here: the time is stored as the text that was sent.
  if (r.occurred_at && !parse_rfc3339(*r.occurred_at))
    return failure(400, "La fecha del reporte (occurred_at) no es válida.");
  auto module = optional_text(body, "module", kMaxShortChars);
  if (!module) return module.error();
  // Assigned only when present, so an absent or blank module keeps the default of FeedbackReport.
  if (*module) r.module = **module;
  auto page = optional_text(body, "page", 1000);
  if (!page) return page.error();
  if (*page) r.page = **page;
  return r;
}

namespace {

class SqliteFeedbackStore final : public FeedbackStore {
 public:
  explicit SqliteFeedbackStore(sql::Pool& pool) : pool_(pool) {}

  Result<json> record(const FeedbackAuthor& author, const FeedbackReport& report) override {
    const std::string id = uuid_v4();
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    sql::Stmt s(*db,
                "INSERT INTO assistant_feedback (id, tenant_id, user_id, role_key, kind, description, module, page, "
                "scope, correlation_id, app_version, occurred_at, received_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // The numbers follow the column list of the INSERT; a new column must be added to both.
    s.bind(1, id).bind(2, author.tenant_id).bind(3, author.user_id).bind(4, author.role).bind(5, report.kind);
    s.bind_optional(6, report.description).bind(7, report.module).bind(8, report.page);
    s.bind_optional(9, report.scope).bind_optional(10, report.correlation_id).bind_optional(11, report.app_version);
    s.bind_optional(12, report.occurred_at).bind(13, author.received_at);
    s.run();
    tx.commit();
    return json{{"incident_id", id}, {"kind", report.kind}, {"status", "received"}, {"received_at", author.received_at}};
  }

 private:
  // Held by reference, so the pool must outlive the store.
  sql::Pool& pool_;
};

}  // namespace

std::shared_ptr<FeedbackStore> make_sqlite_feedback_store(sql::Pool& pool) {
  return std::make_shared<SqliteFeedbackStore>(pool);
}

}  // namespace qpos::service::assistant
