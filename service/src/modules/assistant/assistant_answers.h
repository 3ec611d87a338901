#pragma once
// The answers of POST /v1/assistant/questions: business questions read from
// the tenant's books through the same reads (and the same permission checks)
// as the screens that show those figures, product questions from the help
// text, and an honest "no sé" for the rest.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "modules/module.h"

namespace qpos::service::assistant {

// Longest question the assistant reads, in characters.
inline constexpr std::size_t kMaxQuestionChars = 1000;

struct QuestionInput {
  std::string question;  // trimmed, not empty
  std::optional<std::string> previous_question;
  std::optional<std::string> app_version;
};

// The question's body, or a 400 with a Spanish message (not an object, no
// question text, an empty question).
Result<QuestionInput> parse_question(const nlohmann::json& body);

// The answer document: {answer, mode, outcome, facts, as_of, limitations,
// recommendations, analysis_depth, response_strategy, knowledge_release,
// pos_version, version_status, ai, preview, topic, period, tenant_terms}.
// Names from the tenant's data (customers, products, suppliers) are written as
// they are stored, and each one the answer text holds is listed in
// tenant_terms. A Failure only when a read fails for another reason than access.
Result<nlohmann::json> answer_question(const PosRequest& req, const QuestionInput& input);

}  // namespace qpos::service::assistant
