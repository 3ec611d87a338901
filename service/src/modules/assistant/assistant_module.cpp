/*
 * Connects the assistant's HTTP routes to the code that does the work. Each working handler parses
 * the body as a JSON object, passes it to the question, feedback or speech functions, and turns
 * the first failure into an error response. assistant_module hands over the schema, the installer
 * of the feedback store and the route table; post_feedback relies on that installer having run,
 * because it looks the store up by type.
 */
#include "modules/assistant/assistant_module.h"

#include "common/clock.h"
#include "http/area_api.h"
#include "modules/assistant/assistant_answers.h"
#include "modules/assistant/assistant_feedback.h"
#include "modules/assistant/assistant_speech.h"
#include "store/store.h"

namespace qpos::service {
namespace {
using nlohmann::json;

// Transcription and the voice-agent conversation need outside services this
// installation does not have. They say so, rather than guess at a voice note.
constexpr const char* kNotAvailable = "Quarvel AI todavía no está disponible en esta beta.";

// Keeps the status chosen where the failure arose, so a 413 or 429 from speak reaches the client
// as such.
HttpResponse failed(const Failure& f) { return pos_error(f.status, f.message); }

HttpResponse post_question(const PosRequest& req) {
  auto body = parse_json_object(req.http.body);
  if (!body) return failed(body.error());
  auto input = assistant::parse_question(*body);
  if (!input) return failed(input.error());
  auto answer = assistant::answer_question(req, *input);
  if (!answer) return failed(answer.error());
  return json_response(200, *answer);
}

HttpResponse post_feedback(const PosRequest& req) {
  auto body = parse_json_object(req.http.body);
  if (!body) return failed(body.error());
  auto report = assistant::parse_feedback(*body);
  if (!report) return failed(report.error());
  // Tenant, user and role come from the authenticated caller and the time from the server's clock,
  // so a body cannot file a report under another name.
  assistant::FeedbackAuthor author{req.caller.tenant_id, req.caller.user.user_id, req.caller.role,
                                   rfc3339_from_seconds(req.ctx.now())};
  auto saved = req.ctx.store.areas().get<assistant::FeedbackStore>().record(author, *report);
  if (!saved) return failed(saved.error());
  return json_response(201, {{"feedback", *saved}});
}

HttpResponse post_speech(const PosRequest& req) {
  auto body = parse_json_object(req.http.body);
  if (!body) return failed(body.error());
  auto text = body->find("text");
  // Covers only a missing or non-text field; speak itself refuses text that is blank once
  // prepared.
  if (text == body->end() || !text->is_string()) return pos_error(400, "Escribe el texto que quieres escuchar.");
  auto wav = assistant::speak(text->get<std::string>());
  if (!wav) return failed(wav.error());
  HttpResponse r;
  // Moved rather than copied, since the audio can run to megabytes.
  r.body = std::move(*wav);
  r.content_type = "audio/wav";
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

HttpResponse not_available(const PosRequest&) { return pos_error(501, kNotAvailable); }

}  // namespace

ServiceModule assistant_module() {
  ServiceModule m;
  m.name = "assistant";
  m.schema = assistant::kAssistantSchema;
  // Registered under the FeedbackStore interface, the same type post_feedback asks for; the two
  // must match.
  m.install = [](sql::Pool& pool, AreaStores& areas) {
    areas.put<assistant::FeedbackStore>(assistant::make_sqlite_feedback_store(pool));
  };
  m.routes = {{"POST", "/v1/assistant/questions", post_question},
              {"POST", "/v1/assistant/feedback", post_feedback},
              {"POST", "/v1/assistant/elevenlabs/speech", post_speech},
              {"POST", "/v1/assistant/elevenlabs/transcribe", not_available},
              {"POST", "/v1/assistant/elevenlabs/session", not_available}};
  return m;
}

}  // namespace qpos::service
