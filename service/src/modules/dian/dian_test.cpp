#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/run_tool.h"
#include "http/test_support.h"
#include "modules/dian/dian_certificate.h"
#include "modules/dian/dian_store.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

// Secrets of the tests; none may ever come back in an answer or reach the log.
constexpr const char* kPin = "7Q2x9";
constexpr const char* kTechnicalKey = "fc8eac422eba16e22ffd8c6f94b3f40a6e38162c";
constexpr const char* kCertificatePassword = "clave-del-p12-Norte";
constexpr const char* kTestSetId = "a1b2c3d4-set-de-pruebas-0042";
constexpr const char* kNumberingKey = "llave-productiva-fe-9001";

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += alphabet[(v >> s) & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    for (int s : {18, 12, 6}) out += alphabet[(v >> s) & 63];
    out += "=";
  }
  return out;
}

class DianActivation : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    now_ = static_cast<std::int64_t>(std::time(nullptr));
    owner_ = sign_in("dueno@demo.local");
    cashier_ = sign_in("cajero@demo.local");
    demo_ = tenant_id("Tienda Demo");
    north_ = tenant_id("Tienda Demo Norte");
  }

  // Every answer of the area passes through here, so none may carry a secret.
  HttpResponse dian(const std::string& method, const std::string& target, const std::string& tenant,
                    const json& body = nullptr, const Session* who = nullptr) {
    auto r = pos(method, target, who ? *who : owner_, tenant, body.is_null() ? "" : body.dump());
    for (const char* secret : {kPin, kTechnicalKey, kCertificatePassword, kNumberingKey})
      EXPECT_EQ(r.body.find(secret), std::string::npos) << target << ": " << r.body;
    return r;
  }

  json configuration(const std::string& tenant) {
    auto r = dian("GET", "/v1/settings/dian-activation", tenant);
    EXPECT_EQ(r.status, 200) << r.body;
    return json_of(r)["configuration"];
  }

  // A PKCS#12 made by the openssl program: a self-signed certificate valid
  // for `days` from now, sealed with `password`; `legacy` seals it the older
  // way (RC2-40 and 3DES), as many certificate authorities still deliver it.
  std::string make_pkcs12(const std::string& name, int days, const std::string& password, bool legacy = false) {
    auto key = (dir_ / (name + ".key")).string(), cert = (dir_ / (name + ".pem")).string(),
         p12 = (dir_ / (name + ".p12")).string();
    auto made = run_tool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                          "-days", std::to_string(days), "-subj", "/CN=Tienda Demo SAS/O=Tienda Demo"});
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    std::vector<std::string> args{"openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12,
                                  "-passout", "pass:" + password};
    if (legacy) args.insert(args.begin() + 3, "-legacy");
    auto sealed = run_tool(args);
    EXPECT_TRUE(sealed.ok()) << (sealed.ok() ? "" : sealed.error().message);
    // The service's clock follows, so the certificate is already in force.
    now_ = std::max<std::int64_t>(now_, std::time(nullptr));
    return file_bytes(p12);
  }

  static json portal_and_software() {
    return {{"portalAccessConfirmed", true},
            {"softwareModeAssociated", true},
            {"softwareId", "5c4d1f0e-software"},
            {"testSetId", kTestSetId},
            {"testPrefix", "setp"},
            {"testAuthorizationNumber", "18760000001"},
            {"testRangeFrom", "0001"},
            {"testRangeTo", "5000000"},
            {"testValidFrom", "2019-01-19"},
            {"testValidUntil", "2030-01-19"},
            {"testRequiredInvoices", 30},
            {"testRequiredCreditNotes", 10},
            {"testRequiredDebitNotes", 10}};
  }

  json complete_form(const std::string& certificate) {
    json body = portal_and_software();
    body["issuerCityCode"] = "11001";
    body["issuerTaxResponsibilities"] = " r-99-pn, ,o-13 ";
    body["softwarePin"] = kPin;
    body["technicalKey"] = kTechnicalKey;
    body["certificatePassword"] = kCertificatePassword;
    body["certificateBase64"] = base64(certificate);
    body["certificateFileName"] = "Firma Tienda.P12";
    return body;
  }

  // Every stored text of the area, as the database holds it.
  std::string stored_bytes() {
    sql::Db db(database_);
    std::string all;
    for (const char* query :
         {"SELECT form_json, certificate_file_name, COALESCE(software_pin, ''), COALESCE(technical_key, ''), "
          "COALESCE(certificate, ''), COALESCE(certificate_password, ''), COALESCE(test_set_id, '') FROM dian_activations",
          "SELECT authorization_number, prefix, COALESCE(technical_key, ''), valid_from, valid_until, '', '' "
          "FROM dian_numbering_resolutions"}) {
      sql::Stmt s(db, query);
      while (s.step())
        for (int c = 0; c < 7; ++c) all += s.text(c) + "\n";
    }
    return all;
  }

  Session owner_, cashier_;
  std::string demo_, north_;
};

TEST_F(DianActivation, MembersReadTheProgressWithoutSecretsAndOnlyTheOwnerWrites) {
  ASSERT_EQ(dian("PUT", "/v1/settings/dian-activation", demo_,
                 complete_form(make_pkcs12("firma", 365, kCertificatePassword))).status,
            200);
  const json owners = configuration(demo_);
  const char* kept_for_owner[] = {"testSetId", "certificateFileName", "hasCertificate", "hasCertificatePassword",
                                  "hasSoftwarePin", "hasTechnicalKey"};

  struct Case {
    const char* what;
    const Session* who;
    std::string tenant;
    int status;
    bool whole;  // the owner's configuration rather than the members' view
  };
  const Case cases[] = {
      {"the owner", &owner_, demo_, 200, true},
      {"an operator of the tenant", &cashier_, demo_, 200, false},
      {"an operator of another tenant", &cashier_, north_, 403, false},
  };
  for (const auto& c : cases) {
    auto r = dian("GET", "/v1/settings/dian-activation", c.tenant, nullptr, c.who);
    ASSERT_EQ(r.status, c.status) << c.what << ": " << r.body;
    auto run = dian("GET", "/v1/settings/dian-activation/test-set", c.tenant, nullptr, c.who);
    EXPECT_EQ(run.status, c.status) << c.what;
    if (c.status != 200) continue;
    json view = json_of(r)["configuration"];
    if (c.whole) {
      EXPECT_EQ(view, owners) << c.what;
      EXPECT_FALSE(view.contains("readOnly"));
      continue;
    }
    EXPECT_EQ(view["readOnly"], true);
    EXPECT_EQ(r.body.find(kTestSetId), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("Firma Tienda"), std::string::npos) << r.body;
    for (const char* field : kept_for_owner) EXPECT_FALSE(view.contains(field)) << field;
    // The progress is the owner's: same status, same pending step, same data copied from the portal.
    for (const char* field : {"status", "nextStep", "issuerProfileReady", "readyForAutomaticTestSet",
                              "portalAccessConfirmed", "softwareId", "testPrefix", "testRangeTo"})
      EXPECT_EQ(view[field], owners[field]) << field;
  }
  EXPECT_EQ(owners["nextStep"], "configure_connector_service");

  // Every write and every call that opens a secret stays the owner's.
  const char* owner_only[][2] = {{"PUT", "/v1/settings/dian-activation"},
                                 {"POST", "/v1/settings/dian-activation/preflight"},
                                 {"POST", "/v1/settings/dian-activation/test-set/start"},
                                 {"POST", "/v1/settings/dian-activation/test-set/advance"},
                                 {"GET", "/v1/settings/dian-numbering"},
                                 {"PUT", "/v1/settings/dian-numbering"}};
  for (const auto& route : owner_only) {
    json body = portal_and_software();
    body["softwareId"] = "cambiado-por-la-caja";
    auto r = dian(route[0], route[1], demo_, body, &cashier_);
    EXPECT_EQ(r.status, 403) << route[0] << " " << route[1];
    EXPECT_EQ(json_of(r)["error"]["message"], "Solo Dirección puede configurar la facturación electrónica DIAN.");
  }
  EXPECT_EQ(configuration(demo_), owners);
}

TEST_F(DianActivation, ANewTenantStartsFromTheDefaults) {
  json c = configuration(demo_);
  EXPECT_EQ(c["tenantId"], demo_);
  EXPECT_EQ(c["status"], "not_started");
  EXPECT_EQ(c["nextStep"], "access_dian_portal");
  EXPECT_EQ(c["issuerTaxResponsibilities"], json::array({"R-99-PN"}));
  EXPECT_EQ(c["issuerOrganizationTypeCode"], "1");
  EXPECT_EQ(c["testRequiredInvoices"], 30);
  for (const char* flag : {"hasCertificate", "hasCertificatePassword", "hasSoftwarePin", "hasTechnicalKey",
                           "connectorServiceConfigured", "readyForAutomaticTestSet", "issuerProfileReady"})
    EXPECT_EQ(c[flag], false) << flag;
}

TEST_F(DianActivation, SecretsAreSealedAtRestNeverAnsweredAndKeptPerTenant) {
  std::string certificate = make_pkcs12("firma", 365, kCertificatePassword);
  auto saved = dian("PUT", "/v1/settings/dian-activation", demo_, complete_form(certificate));
  ASSERT_EQ(saved.status, 200) << saved.body;
  json c = json_of(saved)["configuration"];
  for (const char* flag : {"hasCertificate", "hasCertificatePassword", "hasSoftwarePin", "hasTechnicalKey"})
    EXPECT_EQ(c[flag], true) << flag;
  EXPECT_EQ(c["certificateFileName"], "Firma Tienda.P12");
  EXPECT_EQ(c["testSetId"], kTestSetId);  // a copied field the page shows again
  EXPECT_EQ(c["issuerTaxResponsibilities"], json::array({"R-99-PN", "O-13"}));
  EXPECT_EQ(c["testPrefix"], "SETP");
  EXPECT_EQ(c.dump().find("certificateBase64"), std::string::npos);

  std::string stored = stored_bytes();
  for (std::string secret : {std::string(kPin), std::string(kTechnicalKey), std::string(kCertificatePassword),
                             std::string(kTestSetId), base64(certificate), certificate.substr(0, 64)})
    EXPECT_EQ(stored.find(secret), std::string::npos) << "stored in the clear: " << secret;
  for (const auto& line : log_)
    for (const char* secret : {kPin, kTechnicalKey, kCertificatePassword})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;

  // A save without protected inputs keeps what is stored.
  auto again = dian("PUT", "/v1/settings/dian-activation", demo_, {{"issuerCityCode", "05001"}});
  EXPECT_EQ(json_of(again)["configuration"]["hasSoftwarePin"], true);
  auto kept = dian("POST", "/v1/settings/dian-activation/preflight", demo_);
  EXPECT_EQ(kept.status, 200) << kept.body;

  // The other tenant sees none of it, and sealed values copied into its row do
  // not open there.
  json other = configuration(north_);
  EXPECT_EQ(other["hasCertificate"], false);
  EXPECT_EQ(other["testSetId"], "");
  {
    sql::Db db(database_);
    sql::Stmt copy(db,
                   "INSERT INTO dian_activations (tenant_id, form_json, certificate_file_name, software_pin, "
                   "technical_key, certificate, certificate_password, test_set_id, updated_by, updated_at) "
                   "SELECT ?1, form_json, certificate_file_name, software_pin, technical_key, certificate, "
                   "certificate_password, test_set_id, updated_by, updated_at FROM dian_activations WHERE tenant_id = ?2");
    copy.bind(1, north_).bind(2, demo_).run();
  }
  EXPECT_EQ(configuration(north_)["testSetId"], "");
  auto copied = dian("POST", "/v1/settings/dian-activation/preflight", north_);
  EXPECT_EQ(copied.status, 409) << copied.body;
}

TEST_F(DianActivation, BadFormsAreRefusedAndChangeNothing) {
  ASSERT_EQ(dian("PUT", "/v1/settings/dian-activation", demo_, portal_and_software()).status, 200);
  json before = configuration(demo_);
  struct Case {
    const char* what;
    json change;
    const char* message;
  };
  std::string big(281'000, 'x');
  const Case cases[] = {
      {"a range with a thousands dot", {{"testRangeFrom", "1.000"}}, "Los rangos DIAN deben contener solo números."},
      {"a reversed range", {{"testRangeFrom", "6000000"}, {"testRangeTo", "5000000"}},
       "El rango inicial no puede superar el rango final."},
      {"a reversed range beyond 2^53", {{"testRangeFrom", "90071992547409930"}, {"testRangeTo", "90071992547409920"}},
       "El rango inicial no puede superar el rango final."},
      {"no invoices", {{"testRequiredInvoices", 0}}, "Revisa las tres cantidades requeridas del TestSet."},
      {"a fractional note count", {{"testRequiredCreditNotes", 2.5}}, "Revisa las tres cantidades requeridas del TestSet."},
      {"an impossible date", {{"testValidUntil", "2025-02-31"}},
       "Las fechas de la resolución de prueba deben ser fechas reales."},
      {"a six-character PIN", {{"softwarePin", "123456"}}, "El PIN del software debe tener máximo 5 caracteres."},
      {"a file that is not PKCS#12", {{"certificateBase64", base64("no soy un certificado")}, {"certificateFileName", "firma.p12"}},
       "El archivo no es un certificado de firma PKCS#12 (.p12 o .pfx) válido."},
      {"a certificate named .pem", {{"certificateBase64", base64("x")}, {"certificateFileName", "firma.pem"}},
       "El certificado de firma debe ser un archivo .p12 o .pfx."},
      {"a certificate above 280 000 bytes", {{"certificateBase64", base64(big)}, {"certificateFileName", "firma.pfx"}},
       "El certificado supera el tamaño permitido de 280 KB."},
      {"a city code with letters", {{"issuerCityCode", "11OO1"}}, "El código del municipio debe tener solo números."},
  };
  for (const auto& c : cases) {
    json body = portal_and_software();
    body["softwareId"] = "otro-software";
    for (const auto& [k, v] : c.change.items()) body[k] = v;
    auto r = dian("PUT", "/v1/settings/dian-activation", demo_, body);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.what;
  }
  EXPECT_EQ(configuration(demo_), before);
}

TEST_F(DianActivation, TheNextStepFollowsTheSavedDataAndTheTestSetIsNeverFaked) {
  EXPECT_EQ(json_of(dian("PUT", "/v1/settings/dian-activation", demo_, {{"portalAccessConfirmed", true}}))
                ["configuration"]["nextStep"],
            "register_software");
  auto early = dian("POST", "/v1/settings/dian-activation/test-set/start", demo_);
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(json_of(early)["error"]["message"], "Faltan datos del paso 2 antes de iniciar el TestSet.");
  EXPECT_EQ(json_of(dian("PUT", "/v1/settings/dian-activation", demo_, portal_and_software()))
                ["configuration"]["nextStep"],
            "store_protected_data");

  json c = json_of(dian("PUT", "/v1/settings/dian-activation", demo_,
                        complete_form(make_pkcs12("firma", 365, kCertificatePassword))))["configuration"];
  EXPECT_EQ(c["nextStep"], "configure_connector_service");
  EXPECT_EQ(c["status"], "in_progress");
  EXPECT_EQ(c["issuerProfileReady"], true);
  EXPECT_EQ(c["readyForAutomaticTestSet"], false);
  EXPECT_EQ(c["connectorServiceConfigured"], false);

  auto run = json_of(dian("GET", "/v1/settings/dian-activation/test-set", demo_))["run"];
  EXPECT_EQ(run["status"], "not_started");
  EXPECT_EQ(run["acceptedDocuments"], 0);
  EXPECT_EQ(run["totalDocuments"], 50);
  for (const char* step : {"start", "advance"}) {
    auto r = dian("POST", std::string("/v1/settings/dian-activation/test-set/") + step, demo_);
    EXPECT_EQ(r.status, 409) << step;
    EXPECT_NE(json_of(r)["error"]["message"].get<std::string>().find("no se envió ningún documento"),
              std::string::npos);
  }
}

TEST_F(DianActivation, PreflightOpensTheStoredCertificateWithItsPassword) {
  auto none = dian("POST", "/v1/settings/dian-activation/preflight", demo_);
  EXPECT_EQ(none.status, 409);
  EXPECT_EQ(json_of(none)["error"]["message"], "Primero guarda el certificado digital y su contraseña en el paso 3.");

  struct Case {
    const char* what;
    int days;
    const char* password_typed;
    std::int64_t days_later;
    bool legacy;
    int status;
    const char* message_part;
  };
  const Case cases[] = {
      {"the right password", 365, kCertificatePassword, 0, false, 200, nullptr},
      {"an older file sealed with RC2-40", 365, kCertificatePassword, 0, true, 200, nullptr},
      {"a wrong password", 365, "otra-clave", 0, false, 400, "La contraseña del certificado no abre"},
      {"a wrong password on an older file", 365, "otra-clave", 0, true, 400, "La contraseña del certificado no abre"},
      {"an expired certificate", 1, kCertificatePassword, 3, false, 400, "El certificado digital venció el"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string certificate = make_pkcs12("c" + std::to_string(n++), c.days, kCertificatePassword, c.legacy);
    json body = complete_form(certificate);
    body["certificatePassword"] = c.password_typed;
    ASSERT_EQ(dian("PUT", "/v1/settings/dian-activation", demo_, body).status, 200) << c.what;
    if (c.days_later > 0) {
      now_ += c.days_later * 86400;
      owner_ = sign_in("dueno@demo.local");
    }
    auto r = dian("POST", "/v1/settings/dian-activation/preflight", demo_);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    json answer = json_of(r);
    if (c.status == 200) {
      EXPECT_EQ(answer["tenantId"], demo_);
      EXPECT_EQ(answer["ready"], true);
      auto until = parse_rfc3339(answer["certificate"]["validUntil"].get<std::string>());
      ASSERT_TRUE(until);
      EXPECT_NEAR(static_cast<double>(*until - now_), 365.0 * 86400, 3600) << c.what;
    } else {
      EXPECT_NE(answer["error"]["message"].get<std::string>().find(c.message_part), std::string::npos)
          << c.what << ": " << r.body;
    }
  }
}

// A machine whose OpenSSL lacks the legacy module cannot open an older file:
// the owner is told why instead of being sent to retype a right password.
TEST_F(DianActivation, AnOlderFileWithoutTheLegacyModuleSaysWhatIsMissing) {
  std::string older = make_pkcs12("antiguo", 365, kCertificatePassword, true);
  std::string current = make_pkcs12("actual", 365, kCertificatePassword);
  EXPECT_TRUE(dian::is_pkcs12(older));
  auto refused = dian::open_pkcs12(older, kCertificatePassword, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().status, 400);
  EXPECT_NE(refused.error().message.find("módulo «legacy» de OpenSSL"), std::string::npos) << refused.error().message;
  EXPECT_TRUE(dian::open_pkcs12(current, kCertificatePassword, false).ok());
  auto opened = dian::open_pkcs12(older, kCertificatePassword);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_NE(opened->subject.find("Tienda Demo SAS"), std::string::npos);
}

TEST_F(DianActivation, NumberingSavesOnlyOverTheCounterThePageSaw) {
  json first = json_of(dian("GET", "/v1/settings/dian-numbering", demo_));
  EXPECT_EQ(first["currentCounter"], nullptr);
  EXPECT_EQ(first["resolutions"], json::array());
  json request = {{"authorizationNumber", "18764000001234"},
                  {"prefix", "fe"},
                  {"rangeFrom", 1},
                  {"rangeTo", 5000},
                  {"nextNumber", 251},
                  {"validFrom", "2025-01-15"},
                  {"validUntil", "2027-01-15"},
                  {"expectedCounter", nullptr},
                  {"expectedPrefix", ""},
                  {"exclusiveUseConfirmed", true},
                  {"technicalKey", kNumberingKey}};
  auto saved = dian("PUT", "/v1/settings/dian-numbering", demo_, request);
  ASSERT_EQ(saved.status, 200) << saved.body;
  json n = json_of(saved);
  EXPECT_EQ(n["currentCounter"], 251);
  EXPECT_EQ(n["currentPrefix"], "FE");
  ASSERT_EQ(n["resolutions"].size(), 1u);
  EXPECT_EQ(n["resolutions"][0]["isSelected"], true);
  EXPECT_EQ(n["resolutions"][0]["hasTechnicalKey"], true);
  EXPECT_EQ(stored_bytes().find(kNumberingKey), std::string::npos);
  std::string id = n["resolutions"][0]["id"];

  // A second page that read before the save is refused.
  request["nextNumber"] = 300;
  auto stale = dian("PUT", "/v1/settings/dian-numbering", demo_, request);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(json_of(stale)["error"]["message"],
            "La numeración cambió mientras la editabas. Vuelve a abrir este paso para ver la actual.");
  EXPECT_EQ(json_of(dian("GET", "/v1/settings/dian-numbering", demo_))["currentCounter"], 251);

  // With the counter it read, the revision applies and keeps the stored key.
  request["id"] = id;
  request["expectedCounter"] = 251;
  request["expectedPrefix"] = "FE";
  request.erase("technicalKey");
  auto revised = dian("PUT", "/v1/settings/dian-numbering", demo_, request);
  ASSERT_EQ(revised.status, 200) << revised.body;
  EXPECT_EQ(json_of(revised)["currentCounter"], 300);
  EXPECT_EQ(json_of(revised)["resolutions"][0]["hasTechnicalKey"], true);

  // Another tenant neither sees it nor may revise it.
  EXPECT_EQ(json_of(dian("GET", "/v1/settings/dian-numbering", north_))["resolutions"], json::array());
  request["expectedCounter"] = nullptr;
  request["expectedPrefix"] = "";
  EXPECT_EQ(dian("PUT", "/v1/settings/dian-numbering", north_, request).status, 404);
}

TEST_F(DianActivation, BadNumberingRequestsChangeNothing) {
  json good = {{"authorizationNumber", "18764000001234"}, {"prefix", "FE"}, {"rangeFrom", 1}, {"rangeTo", 5000},
               {"nextNumber", 1}, {"validFrom", "2025-01-15"}, {"validUntil", "2027-01-15"},
               {"exclusiveUseConfirmed", true}};
  struct Case {
    const char* field;
    json value;
    const char* message;
  };
  const Case cases[] = {
      {"nextNumber", 5001, "La primera factura en Quarvel debe estar dentro del rango autorizado."},
      {"rangeFrom", 6000, "El rango inicial no puede superar el rango final."},
      {"rangeTo", 2147483647, "El rango autorizado debe ser de números enteros entre 1 y 2147483646."},
      {"prefix", "FE-1", "El prefijo autorizado debe tener de 1 a 4 letras o números."},
      {"authorizationNumber", "1876-400", "El número de autorización DIAN debe tener solo números (máximo 80)."},
      {"validUntil", "2027-02-30", "Las fechas de vigencia de la resolución deben ser fechas reales."},
      {"exclusiveUseConfirmed", false,
       "Confirma el siguiente consecutivo y que este prefijo y rango se usarán únicamente en Quarvel."},
  };
  for (const auto& c : cases) {
    json body = good;
    body[c.field] = c.value;
    auto r = dian("PUT", "/v1/settings/dian-numbering", demo_, body);
    EXPECT_EQ(r.status, 400) << c.field;
    EXPECT_EQ(json_of(r)["error"]["message"], c.message) << c.field;
  }
  EXPECT_EQ(json_of(dian("GET", "/v1/settings/dian-numbering", demo_))["resolutions"], json::array());
}

TEST_F(DianActivation, ResolutionDocumentsAreTheOwnersAndTheSameFileIsKeptOnce) {
  const std::string sha = std::string(63, 'a') + "b";
  auto rpc = [&](const char* name, const std::string& tenant, json args, const Session& who) {
    args["p_tenant_id"] = tenant;
    return hosted("POST", std::string("/rest/v1/rpc/") + name, &who, args.dump());
  };
  json upload = {{"p_file_name", " Resolución FE.PDF "}, {"p_file_size_bytes", 48213}, {"p_content_sha256", sha}};
  EXPECT_EQ(rpc("register_dian_resolution_document", demo_, upload, cashier_).status, 403);

  auto first = rpc("register_dian_resolution_document", demo_, upload, owner_);
  ASSERT_EQ(first.status, 200) << first.body;
  json row = json_of(first);
  const std::string id = row["id"];
  EXPECT_EQ(row["storage_path"], demo_ + "/" + id + ".pdf");
  EXPECT_EQ(row["mime_type"], "application/pdf");
  EXPECT_EQ(row["upload_status"], "uploading");

  // A failed upload is retried on the same row; once uploaded, the same
  // content is refused.
  EXPECT_EQ(rpc("finish_dian_resolution_document", demo_, {{"p_document_id", id}, {"p_uploaded", false}}, owner_).status, 200);
  json again = json_of(rpc("register_dian_resolution_document", demo_, upload, owner_));
  EXPECT_EQ(again["id"], id);
  EXPECT_EQ(again["reused"], true);
  EXPECT_EQ(rpc("finish_dian_resolution_document", demo_, {{"p_document_id", id}, {"p_uploaded", true}}, owner_).status, 200);
  auto twice = rpc("register_dian_resolution_document", demo_, upload, owner_);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(json_of(twice)["message"], "Esta resolución ya está guardada para este tenant.");

  json fields = {{"p_document_id", id}, {"p_authorization_number", "18764000001234"}, {"p_prefix", "FE"},
                 {"p_range_from", 1}, {"p_range_to", 5000}, {"p_valid_from", "2020-01-15"}, {"p_valid_until", "2022-01-15"}};
  auto recorded = rpc("record_dian_resolution_fields", demo_, fields, owner_);
  ASSERT_EQ(recorded.status, 200) << recorded.body;
  EXPECT_EQ(json_of(recorded), json({{"resolution_status", "expired"}}));
  auto rows = json_of(hosted("GET", "/rest/v1/dian_numbering_resolution_documents?select=*", &owner_));
  ASSERT_EQ(rows.size(), 1u) << rows;
  EXPECT_EQ(rows[0]["resolution_status"], "expired");
  EXPECT_EQ(rows[0]["prefix"], "FE");
  EXPECT_EQ(rows[0]["file_name"], "Resolución FE.PDF");
  EXPECT_EQ(json_of(hosted("GET", "/rest/v1/dian_numbering_resolution_documents?select=id", &cashier_)), json::array());

  // The fields come from the page: what no resolution holds is refused and
  // the row keeps what it had.
  struct BadField {
    const char* name;
    json value;
    const char* message;
  };
  for (const auto& b : {BadField{"p_authorization_number", "18764-0001", "El número de autorización leído no es válido."},
                        BadField{"p_authorization_number", std::string(21, '1'), "El número de autorización leído no es válido."},
                        BadField{"p_prefix", "SETPX", "El prefijo leído no es válido."},
                        BadField{"p_prefix", "F'E", "El prefijo leído no es válido."},
                        BadField{"p_valid_until", "2025-02-31", "Las fechas leídas de la resolución no son fechas reales."}}) {
    json args = fields;
    args[b.name] = b.value;
    auto r = rpc("record_dian_resolution_fields", demo_, args, owner_);
    EXPECT_EQ(r.status, 400) << b.name;
    EXPECT_EQ(json_of(r)["message"], b.message) << b.name;
  }
  EXPECT_EQ(json_of(hosted("GET", "/rest/v1/dian_numbering_resolution_documents?select=prefix", &owner_))[0]["prefix"], "FE");

  // Another tenant keeps its own copy of the same file and cannot touch this one.
  auto other = rpc("register_dian_resolution_document", north_, upload, owner_);
  ASSERT_EQ(other.status, 200) << other.body;
  EXPECT_NE(json_of(other)["id"], id);
  EXPECT_EQ(rpc("finish_dian_resolution_document", north_, {{"p_document_id", id}, {"p_uploaded", false}}, owner_).status, 404);
  EXPECT_EQ(rpc("record_dian_resolution_fields", north_, fields, owner_).status, 404);

  struct Bad {
    json change;
    const char* message;
  };
  for (const auto& b : {Bad{{{"p_file_name", "resolucion.docx"}}, "Usa un documento DIAN en PDF, JPG, PNG, WebP, TIFF o XML."},
                        Bad{{{"p_file_size_bytes", 0}}, "El documento DIAN está vacío. Selecciona otro archivo."},
                        Bad{{{"p_file_size_bytes", 20 * 1024 * 1024 + 1}}, "El documento DIAN debe pesar máximo 20 MB."}}) {
    json args = upload;
    args["p_content_sha256"] = std::string(64, 'c');
    for (const auto& [k, v] : b.change.items()) args[k] = v;
    auto r = rpc("register_dian_resolution_document", demo_, args, owner_);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(json_of(r)["message"], b.message);
  }
}

TEST_F(DianActivation, AnUploadedResolutionFileIsServedOnlyToTheOwner) {
  const std::string pdf = "%PDF-1.4\n% Resolución 18764000001234\n%%EOF\n";
  json registered = json_of(hosted("POST", "/rest/v1/rpc/register_dian_resolution_document", &owner_,
                                   json{{"p_tenant_id", demo_},
                                        {"p_file_name", "Resolución.pdf"},
                                        {"p_file_size_bytes", pdf.size()},
                                        {"p_content_sha256", sha256_hex(pdf)}}
                                       .dump()));
  const std::string path = registered["storage_path"], id = registered["id"];
  const std::string object = "/storage/v1/object/dian-numbering-resolutions/" + path;
  auto up = hosted("POST", object, &owner_, pdf, {{"Content-Type", "application/pdf"}, {"Cache-Control", "3600"}});
  ASSERT_EQ(up.status, 200) << up.body;
  ASSERT_EQ(hosted("POST", "/rest/v1/rpc/finish_dian_resolution_document", &owner_,
                   json{{"p_tenant_id", demo_}, {"p_document_id", id}, {"p_uploaded", true}}.dump())
                .status,
            200);

  // The file goes back to the owner only, as a download.
  auto mine = hosted("GET", "/storage/v1/object/authenticated/dian-numbering-resolutions/" + path, &owner_);
  ASSERT_EQ(mine.status, 200);
  EXPECT_EQ(mine.body, pdf);
  bool attachment = false;
  for (const auto& [name, value] : mine.headers) attachment |= name == "Content-Disposition" && value == "attachment";
  EXPECT_TRUE(attachment);
  EXPECT_EQ(hosted("GET", "/storage/v1/object/authenticated/dian-numbering-resolutions/" + path, &cashier_).status, 404);
  EXPECT_EQ(hosted("GET", object, &owner_).body, pdf) << "the address the storage client downloads from";
  EXPECT_EQ(hosted("GET", object, &cashier_).status, 404);
  EXPECT_EQ(hosted("POST", "/storage/v1/object/sign/dian-numbering-resolutions/" + path, &cashier_,
                   json{{"expiresIn", 60}}.dump())
                .status,
            404);
}

}  // namespace
}  // namespace qpos::service::testing
