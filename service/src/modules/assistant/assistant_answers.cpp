/*
 * Turns a question into an answer document by matching words, without a language model.
 * parse_question checks and trims the body; answer_question then folds the text, finds its topic
 * and chooses between help text, a business answer, a follow-up to the previous question and the
 * list of what can be asked. The business answers read the tenant's data, and each result passes
 * through answer_json, which gives them all the same shape. Nothing is kept between calls: a
 * follow-up works only because the request carries the previous question.
 */
#include "modules/assistant/assistant_answers.h"

#include "common/clock.h"
#include "common/text.h"
#include "modules/assistant/answer_parts.h"
#include "modules/assistant/assistant_help.h"
#include "modules/assistant/assistant_question.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

Answer help_answer(const HelpTopic& topic) {
  Answer a;
  a.mode = "product_knowledge";
  a.topic = "product_help";
  a.text = topic.text;
  a.facts.push_back(text_fact("help_topic", "Tema de ayuda", topic.title));
  return a;
}

const char* const kWhatICanAnswer =
    "No sé responder eso todavía. Puedo contarte, según tus permisos: las ventas de un día o de un periodo, los "
    "productos más vendidos, el inventario para pedir, agotado o por vencer, la cartera vencida y quién te debe más, "
    "el estado de la caja y lo que debes a tus proveedores. También te explico cómo usar Quarvel POS: vender, abrir y "
    "cerrar caja, registrar abonos, entradas, compras y más.";

Answer unknown_answer() {
  Answer a;
  // Shown by the widget as a verified answer, never handed on to the voice agent.
  a.mode = "product_knowledge";
  a.outcome = "unknown";
  a.topic = "unknown";
  a.text = kWhatICanAnswer;
  a.recommendations = {"¿Cuánto vendí hoy?", "¿Quién me debe más?", "¿Qué productos se están agotando?"};
  return a;
}

// Pads the text with spaces so that phrases match as whole words, also at either end: "como va" is
// found in "como va el mes" but not in "como vamos", which has its own entry. The text must
// already be folded, since the phrases have no accents.
bool names_month_pace(const std::string& folded) {
  const std::string text = " " + folded + " ";
  for (const char* w : {" como van ", " como vamos ", " como va ", " como voy "})
    if (text.find(w) != std::string::npos) return true;
  return false;
}

Result<Answer> business_answer(const PosRequest& req, Topic topic, const std::string& folded,
                               const std::optional<Period>& named, bool who) {
  const std::string today = today_of(req);
  switch (topic) {
    case Topic::Sales:
      // A period named in the question wins. Without one, a question about how things are going
      // covers the month so far, and any other sales question covers today.
      return sales_answer(req, named ? *named : names_month_pace(folded) ? month_to_date(today) : today_period(today));
    case Topic::BestSellers:
      // Without a named period the ranking covers the month so far, not just today as for sales.
      return best_sellers_answer(req, named ? *named : month_to_date(today));
    case Topic::Inventory:
    case Topic::LowStock:
    case Topic::Expiring:
      return inventory_answer(req, topic);
    case Topic::Receivables:
      return receivables_answer(req, who);
    case Topic::Cash:
      return cash_answer(req);
    case Topic::SupplierDebts:
      return supplier_answer(req);
    case Topic::None:
      break;
  }
  return unknown_answer();
}

json answer_json(const PosRequest& req, const Answer& a, const QuestionInput& in) {
  // The mode alone decides the help release and version status, so the unknown answer, which
  // shares the help mode, carries them too.
  const bool knowledge = a.mode == "product_knowledge";
  json out = {{"answer", a.text},
              {"mode", a.mode},
              {"outcome", a.outcome},
              {"topic", a.topic},
              {"facts", a.facts},
              {"tenant_terms", a.tenant_terms},
              {"as_of", rfc3339_from_seconds(req.ctx.now())},
              {"limitations", a.limitations},
              {"recommendations", a.recommendations},
              {"analysis_depth", "factual"},
              {"response_strategy", "direct"},
              {"knowledge_release", knowledge ? json(help_release()) : json(nullptr)},
              {"pos_version", in.app_version ? json(*in.app_version) : json(nullptr)},
              {"version_status", knowledge ? json("current") : json(nullptr)},
              // Answers are put together from the books and the help text, without a language model.
              {"ai", {{"status", "not_used"}}},
              {"preview", false}};
  out["period"] = a.period ? json{{"from", a.period->from}, {"to", a.period->to}, {"label", a.period->label}} : json(nullptr);
  return out;
}

}  // namespace

Result<QuestionInput> parse_question(const json& body) {
  auto q = body.find("question");
  // find gives end for a body that is not an object, so such a body gets the same 400 as a missing
  // question.
  if (q == body.end() || !q->is_string()) return failure(400, "Escribe una pregunta para el asistente.");
  QuestionInput in;
  in.question = trim(q->get<std::string>());
  if (in.question.empty()) return failure(400, "Escribe una pregunta para el asistente.");
  if (auto v = body.find("app_version"); v != body.end() && v->is_string()) in.app_version = v->get<std::string>().substr(0, 64);
  if (auto c = body.find("context"); c != body.end() && c->is_object()) {
    if (auto p = c->find("previous_user_question"); p != c->end() && p->is_string()) {
      std::string previous = trim(p->get<std::string>());
      // The previous question is only a hint: if it is blank or too long it is dropped without an
      // error, and the new question is handled on its own.
      if (!previous.empty() && utf8_length(previous) <= kMaxQuestionChars) in.previous_question = std::move(previous);
    }
  }
  return in;
}

Result<json> answer_question(const PosRequest& req, const QuestionInput& in) {
  // A question over the limit is not a Failure: it gets a normal document with its own outcome,
  // and no route is read for it. Exactly 1000 characters still pass.
  if (utf8_length(in.question) > kMaxQuestionChars) {
    Answer a = unknown_answer();
    a.outcome = "question_too_long";
    a.topic = "too_long";
    a.recommendations.clear();
    a.text = "Tu pregunta es muy larga: escríbela en menos de 1.000 caracteres, con lo esencial de lo que necesitas saber.";
    return answer_json(req, a, in);
  }
  const std::string folded = fold_question(in.question);
  const std::string today = today_of(req);
  const Topic topic = topic_of(folded);
  const bool how_to = asks_how_to(folded);
  const HelpTopic* help = best_help_topic(folded, how_to);
  std::optional<Answer> answer;
  // Help goes first when the question asks how to do something, even if it also names a business
  // topic. Otherwise help is used only when no business topic was found.
  if (help && (how_to || topic == Topic::None)) {
    answer = help_answer(*help);
  } else if (topic != Topic::None) {
    auto a = business_answer(req, topic, folded, period_of(folded, today), asks_who(folded));
    if (!a) return a.error();
    answer = std::move(*a);
  } else if (in.previous_question && only_follows_up(folded)) {
    // A follow-up ("¿y ayer?", "¿cuál de ellos?") keeps the earlier topic with
    // what this question changes.
    const std::string before = fold_question(*in.previous_question);
    const Topic earlier = topic_of(before);
    if (earlier != Topic::None) {
      auto named = period_of(folded, today);
      // A period in the new question replaces the earlier one; if it names none, the earlier
      // period stays. After a sales question about today, "¿y ayer?" keeps the sales topic and
      // changes only the day.
      if (!named) named = period_of(before, today);
      // Both folded texts are passed on, so wording about the month's pace counts in either
      // question, as does asking who.
      auto a = business_answer(req, earlier, folded + " " + before, named, asks_who(folded) || asks_who(before));
      if (!a) return a.error();
      answer = std::move(*a);
    }
  }
  // Reached without an answer when nothing matched, or when the previous question had no business
  // topic either.
  if (!answer) answer = unknown_answer();
  return answer_json(req, *answer, in);
}

}  // namespace qpos::service::assistant
