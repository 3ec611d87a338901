/*
 * Builds the pieces that the business answers are made of: facts with a raw value beside its
 * display text, Spanish number and plural wording, and the ready answer for missing access. It
 * also reads data by finding an area's GET route in the module table and calling its handler in
 * process with the caller's own identity. An answer typically calls read_route, tests a failure
 * with refused, and turns a refusal into not_permitted.
 */
#include "modules/assistant/answer_parts.h"

#include <cmath>
#include <cstdio>

#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "http/area_api.h"

namespace qpos::service::assistant {
using nlohmann::json;

json money_fact(const std::string& key, const std::string& label, std::int64_t cop) {
  return {{"key", key}, {"label", label}, {"value", cop}, {"unit", "COP"}, {"text", format_cop(cop)}};
}
json count_fact(const std::string& key, const std::string& label, std::int64_t n) {
  return {{"key", key}, {"label", label}, {"value", n}, {"unit", "count"}, {"text", std::to_string(n)}};
}
json text_fact(const std::string& key, const std::string& label, const std::string& value) {
  return {{"key", key}, {"label", label}, {"value", value}, {"unit", "text"}, {"text", value}};
}

// Quantities as the screens write them (es-CO, up to three decimals): "3",
// "2,5", "1.250,125". The grouping is that of the money texts.
std::string quantity_text(double q) {
  // Rounds to whole thousandths first, then splits with integers: 1250.125 becomes 1250125, giving
  // "1.250" and the fraction 125.
  const auto milli = static_cast<std::int64_t>(std::llround(q * 1000));
  std::string out = format_cop(std::llabs(milli) / 1000).substr(2);  // without "$ "
  if (std::int64_t frac = std::llabs(milli) % 1000; frac != 0) {
    char digits[8];
    // The padding keeps leading zeros: 0.05 leaves 50, written "050" and trimmed to "05", so the
    // text is "0,05" and not "0,5".
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(frac));
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "," + f;
  }
  // The sign comes from the rounded value, so -0.0001 is written "0" and not "-0".
  return milli < 0 ? "-" + out : out;
}
json quantity_fact(const std::string& key, const std::string& label, double q) {
  return {{"key", key}, {"label", label}, {"value", q}, {"unit", "units"}, {"text", quantity_text(q)}};
}

std::string plural(std::int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string capitalised(std::string text) {
  // Only plain a to z is raised; a text that starts with an accented letter or "¿" stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string today_of(const PosRequest& req) { return bogota_date(rfc3339_from_seconds(req.ctx.now())); }

Result<json> read_route(const PosRequest& req, const std::string& path,
                        std::vector<std::pair<std::string, std::string>> query) {
  for (const auto& area : service_modules()) {
    for (const auto& route : area.routes) {
      // The pattern is compared as literal text, so only routes without path parameters can be
      // read this way; the handler gets an empty set.
      if (route.method != "GET" || route.pattern != path) continue;
      HttpRequest inner;
      inner.method = "GET";
      inner.path = path;
      // Moving inside the loop is sound because every path after a match returns.
      inner.query = std::move(query);
      inner.headers = req.http.headers;
      inner.remote_address = req.http.remote_address;
      const PathParams none;
      const HttpResponse answer = route.handler(PosRequest{req.ctx, inner, req.caller, none});
      json body = json::parse(answer.body, nullptr, false);
      // Checked before the parse result, so a failed route keeps its own status even when its body
      // is not JSON.
      if (answer.status != 200) {
        std::string message = "No pude leer esa información.";
        if (body.is_object() && body.contains("error") && body["error"].is_object())
          message = body["error"].value("message", message);
        return failure(answer.status, message);
      }
      if (body.is_discarded()) return failure(500, "No pude leer esa información.");
      return body;
    }
  }
  return failure(500, "No pude leer esa información.");
}

bool refused(const Failure& f) { return f.status == 401 || f.status == 403; }

Answer not_permitted(const std::string& topic, const std::string& message) {
  Answer a;
  a.topic = topic;
  a.outcome = "not_permitted";
  a.text = "Tu usuario no tiene acceso a esa información. " + message;
  a.limitations.push_back("Respondo solo con lo que tus permisos te dejan ver.");
  return a;
}

}  // namespace qpos::service::assistant
