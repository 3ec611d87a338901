#pragma once
// Ratings and problem reports sent from the assistant: checked here, kept in
// assistant_feedback, answered with the incident id the user can quote.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace qpos::service {
namespace sql {
class Pool;
}

namespace assistant {

struct FeedbackReport {
  std::string kind;  // "helpful", "not_helpful" or "bug"
  std::optional<std::string> description, correlation_id, scope, app_version, occurred_at;
  std::string module = "quarvel-ai";
  std::string page;
};

// The report of a request body; a 400 with a Spanish message when a field is
// of the wrong kind or too long, or a problem report says nothing.
Result<FeedbackReport> parse_feedback(const nlohmann::json& body);

struct FeedbackAuthor {
  std::string tenant_id, user_id, role;
  std::string received_at;  // RFC 3339, UTC
};

class FeedbackStore {
 public:
  virtual ~FeedbackStore() = default;
  // Keeps the report; answers {incident_id, kind, status, received_at}.
  virtual Result<nlohmann::json> record(const FeedbackAuthor& author, const FeedbackReport& report) = 0;
};

std::shared_ptr<FeedbackStore> make_sqlite_feedback_store(sql::Pool& pool);

extern const char* const kAssistantSchema;

}  // namespace assistant
}  // namespace qpos::service
