#include "modules/dian/dian_activation.h"

#include <algorithm>
#include <cctype>

#include "common/dates.h"
#include "common/text.h"
#include "common/secret_box.h"
#include "modules/dian/dian_certificate.h"

namespace qpos::service::dian {
namespace {
using nlohmann::json;

constexpr std::size_t kMaxText = 120;
constexpr std::size_t kMaxCertificateBytes = 280'000;

json default_form() {
  return {{"issuerCityCode", ""},
          {"issuerOrganizationTypeCode", "1"},
          {"issuerTaxResponsibilities", json::array({"R-99-PN"})},
          {"issuerTaxSchemeCode", "01"},
          {"portalAccessConfirmed", false},
          {"softwareId", ""},
          {"softwareModeAssociated", false},
          {"testAuthorizationNumber", ""},
          {"testPrefix", ""},
          {"testRangeFrom", ""},
          {"testRangeTo", ""},
          {"testRequiredCreditNotes", 10},
          {"testRequiredDebitNotes", 10},
          {"testRequiredInvoices", 30},
          {"testResolutionDate", ""},
          {"testValidFrom", ""},
          {"testValidUntil", ""}};
}

std::string form_text(const json& form, const char* name) {
  auto it = form.find(name);
  return it != form.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool form_flag(const json& form, const char* name) {
  auto it = form.find(name);
  return it != form.end() && it->is_boolean() && it->get<bool>();
}

bool only_digits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Compares two digit texts as integers of any size.
int compare_digits(std::string a, std::string b) {
  auto strip = [](std::string& s) {
    s.erase(0, std::min(s.find_first_not_of('0'), s.size()));
  };
  strip(a);
  strip(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::size_t code_points(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

Failure bad(const std::string& message) { return failure(400, message); }

// A text field that is present: a string, trimmed, of bounded length.
std::optional<Failure> take_text(const json& body, const char* name, const char* label, json& form,
                                 std::size_t max = kMaxText) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return bad(std::string("El campo ") + label + " debe ser un texto.");
  std::string value = trim(it->get<std::string>());
  if (code_points(value) > max) return bad(std::string("El campo ") + label + " es demasiado largo.");
  form[name] = value;
  return std::nullopt;
}

std::optional<Failure> take_flag(const json& body, const char* name, const char* label, json& form) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) return bad(std::string("La confirmación ") + label + " debe ser verdadero o falso.");
  form[name] = it->get<bool>();
  return std::nullopt;
}

std::optional<Failure> take_count(const json& body, const char* name, std::int64_t min, json& form) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  bool whole = it->is_number_integer() || (it->is_number_float() && it->get<double>() == static_cast<std::int64_t>(it->get<double>()));
  if (!whole) return bad("Revisa las tres cantidades requeridas del TestSet.");
  auto n = it->is_number_integer() ? it->get<std::int64_t>() : static_cast<std::int64_t>(it->get<double>());
  if (n < min || n > 100) return bad("Revisa las tres cantidades requeridas del TestSet.");
  form[name] = n;
  return std::nullopt;
}

// A typed protected input: only a non-empty string counts.
std::optional<std::string> typed(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

std::string lower_extension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool issuer_profile_ready(const json& form) {
  std::string city = form_text(form, "issuerCityCode");
  std::string type = form_text(form, "issuerOrganizationTypeCode");
  std::string scheme = form_text(form, "issuerTaxSchemeCode");
  auto resp = form.find("issuerTaxResponsibilities");
  return city.size() == 5 && only_digits(city) && (type == "1" || type == "2") &&
         (scheme == "01" || scheme == "04" || scheme == "ZA" || scheme == "ZZ") && resp != form.end() &&
         resp->is_array() && !resp->empty();
}

}  // namespace

Result<ActivationSave> parse_activation_save(const json& body, const json& stored) {
  if (!body.is_object()) return bad("El cuerpo debe ser un objeto JSON.");
  ActivationSave save;
  save.form = default_form();
  for (const auto& [key, value] : stored.items())
    if (save.form.contains(key)) save.form[key] = value;
  json& form = save.form;

  struct TextField {
    const char* name;
    const char* label;
    std::size_t max;
  };
  for (const auto& f : {TextField{"softwareId", "Software ID", kMaxText},
                        TextField{"testAuthorizationNumber", "número de resolución de prueba", 80},
                        TextField{"testPrefix", "prefijo de pruebas", kMaxText},
                        TextField{"testRangeFrom", "rango desde", 40},
                        TextField{"testRangeTo", "rango hasta", 40},
                        TextField{"testResolutionDate", "fecha de resolución", 10},
                        TextField{"testValidFrom", "vigente desde", 10},
                        TextField{"testValidUntil", "vigente hasta", 10},
                        TextField{"issuerCityCode", "código del municipio", 5},
                        TextField{"issuerOrganizationTypeCode", "tipo de contribuyente", 2},
                        TextField{"issuerTaxSchemeCode", "impuesto principal", 2}})
    if (auto f2 = take_text(body, f.name, f.label, form, f.max)) return *f2;
  if (auto f = take_flag(body, "portalAccessConfirmed", "de acceso al portal", form)) return *f;
  if (auto f = take_flag(body, "softwareModeAssociated", "de software asociado", form)) return *f;
  if (auto f = take_count(body, "testRequiredInvoices", 1, form)) return *f;
  if (auto f = take_count(body, "testRequiredCreditNotes", 0, form)) return *f;
  if (auto f = take_count(body, "testRequiredDebitNotes", 0, form)) return *f;

  std::string prefix = form_text(form, "testPrefix");
  for (auto& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (prefix.size() > 4 || !std::all_of(prefix.begin(), prefix.end(), [](unsigned char c) { return std::isalnum(c); }))
    return bad("El prefijo de pruebas debe tener máximo 4 letras o números.");
  form["testPrefix"] = prefix;
  std::string from = form_text(form, "testRangeFrom"), to = form_text(form, "testRangeTo");
  if (!only_digits(from) || !only_digits(to)) return bad("Los rangos DIAN deben contener solo números.");
  if (!from.empty() && !to.empty() && compare_digits(from, to) > 0)
    return bad("El rango inicial no puede superar el rango final.");
  for (const char* name : {"testResolutionDate", "testValidFrom", "testValidUntil"}) {
    std::string date = form_text(form, name);
    if (!date.empty() && !is_calendar_date(date)) return bad("Las fechas de la resolución de prueba deben ser fechas reales.");
  }
  std::string valid_from = form_text(form, "testValidFrom"), valid_until = form_text(form, "testValidUntil");
  if (!valid_from.empty() && !valid_until.empty() && valid_from > valid_until)
    return bad("La vigencia de prueba termina antes de empezar.");
  std::string city = form_text(form, "issuerCityCode");
  if (!only_digits(city)) return bad("El código del municipio debe tener solo números.");
  std::string type = form_text(form, "issuerOrganizationTypeCode");
  if (type != "1" && type != "2") return bad("El tipo de contribuyente debe ser 1 o 2.");
  std::string scheme = form_text(form, "issuerTaxSchemeCode");
  if (scheme != "01" && scheme != "04" && scheme != "ZA" && scheme != "ZZ")
    return bad("El impuesto principal debe ser 01, 04, ZA o ZZ.");

  if (auto it = body.find("issuerTaxResponsibilities"); it != body.end() && !it->is_null()) {
    // A list of codes, or the text the page shows joined by commas.
    std::vector<std::string> parts;
    if (it->is_string()) {
      std::string text = it->get<std::string>();
      std::size_t start = 0;
      while (start <= text.size()) {
        auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (it->is_array()) {
      for (const auto& item : *it) {
        if (!item.is_string()) return bad("Las responsabilidades fiscales deben ser códigos de texto.");
        parts.push_back(item.get<std::string>());
      }
    } else {
      return bad("Las responsabilidades fiscales deben ser códigos de texto.");
    }
    json codes = json::array();
    for (auto& p : parts) {
      std::string code = trim(p);
      for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (code.empty()) continue;
      if (code.size() > 20) return bad("Cada responsabilidad fiscal debe tener máximo 20 caracteres.");
      codes.push_back(code);
    }
    if (codes.size() > 20) return bad("Hay demasiadas responsabilidades fiscales.");
    form["issuerTaxResponsibilities"] = codes;
  }

  ProtectedInputs& s = save.secrets;
  s.software_pin = typed(body, "softwarePin");
  if (s.software_pin && code_points(*s.software_pin) > 5) return bad("El PIN del software debe tener máximo 5 caracteres.");
  s.technical_key = typed(body, "technicalKey");
  if (s.technical_key && code_points(*s.technical_key) > 300) return bad("La llave técnica es demasiado larga.");
  s.certificate_password = typed(body, "certificatePassword");
  if (s.certificate_password && s.certificate_password->size() > 500)
    return bad("La contraseña del certificado es demasiado larga.");
  if (auto it = body.find("testSetId"); it != body.end() && it->is_string()) {
    std::string id = trim(it->get<std::string>());
    if (code_points(id) > kMaxText) return bad("El campo TestSet ID es demasiado largo.");
    s.test_set_id = id;  // an empty text clears it, like the other copied fields
  }
  if (auto encoded = typed(body, "certificateBase64")) {
    if (encoded->size() > kMaxCertificateBytes / 3 * 4 + 8) return bad("El certificado supera el tamaño permitido de 280 KB.");
    auto bytes = base64_decode(*encoded);
    if (!bytes) return bad("No pudimos leer el certificado seleccionado.");
    if (bytes->size() > kMaxCertificateBytes) return bad("El certificado supera el tamaño permitido de 280 KB.");
    std::string name = trim(typed(body, "certificateFileName").value_or(""));
    std::string ext = lower_extension(name);
    if ((ext != "p12" && ext != "pfx") || code_points(name) > 200)
      return bad("El certificado de firma debe ser un archivo .p12 o .pfx.");
    if (!is_pkcs12(*bytes)) return bad("El archivo no es un certificado de firma PKCS#12 (.p12 o .pfx) válido.");
    s.certificate = std::move(*bytes);
    s.certificate_file_name = name;
  }
  return save;
}

Readiness readiness_of(const ActivationRecord& r, const std::string& test_set_id) {
  Readiness out;
  out.issuer_profile_ready = issuer_profile_ready(r.form);
  if (!form_flag(r.form, "portalAccessConfirmed")) return out;
  out.step = 2;
  if (!form_flag(r.form, "softwareModeAssociated") || test_set_id.empty()) return out;
  for (const char* name : {"softwareId", "testAuthorizationNumber", "testPrefix", "testRangeFrom", "testRangeTo",
                           "testValidFrom", "testValidUntil"})
    if (form_text(r.form, name).empty()) return out;
  out.step = 3;
  if (!r.software_pin || !r.technical_key || !r.certificate || !r.certificate_password || !out.issuer_profile_ready)
    return out;
  out.step = 4;
  return out;
}

json configuration_json(const std::string& tenant_id, const ActivationRecord& r, const std::string& test_set_id,
                        bool connector_configured) {
  json c = default_form();
  for (const auto& [key, value] : r.form.items())
    if (c.contains(key)) c[key] = value;
  Readiness ready = readiness_of(r, test_set_id);
  const char* next = "access_dian_portal";
  if (ready.step == 2) next = "register_software";
  if (ready.step == 3) next = "store_protected_data";
  if (ready.step == 4) next = connector_configured ? "run_automatic_test_set" : "configure_connector_service";
  const char* status = !r.saved ? "not_started" : (ready.step == 4 && connector_configured ? "ready_for_tests" : "in_progress");
  c["tenantId"] = tenant_id;
  c["testSetId"] = test_set_id;
  c["certificateFileName"] = r.certificate ? r.certificate_file_name : "";
  c["hasCertificate"] = r.certificate.has_value();
  c["hasCertificatePassword"] = r.certificate_password.has_value();
  c["hasSoftwarePin"] = r.software_pin.has_value();
  c["hasTechnicalKey"] = r.technical_key.has_value();
  c["issuerProfileReady"] = ready.issuer_profile_ready;
  c["connectorServiceConfigured"] = connector_configured;
  c["readyForAutomaticTestSet"] = ready.step == 4 && connector_configured;
  c["requiresOneTimePortalSession"] = true;
  c["nextStep"] = next;
  c["status"] = status;
  return c;
}

json progress_view(json c) {
  for (const char* kept_for_owner : {"testSetId", "certificateFileName", "hasCertificate", "hasCertificatePassword",
                                     "hasSoftwarePin", "hasTechnicalKey"})
    c.erase(kept_for_owner);
  c["readOnly"] = true;
  return c;
}

}  // namespace qpos::service::dian
