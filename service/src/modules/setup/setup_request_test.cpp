// The creation request's rules apart from the database, on the cases the
// wizard checks too.
#include <gtest/gtest.h>

#include "common/shared_cases.h"
#include "modules/setup/setup_request.h"

namespace qpos::service::setup {
namespace {
using nlohmann::json;

// Everything except the users is valid here, so a refusal can be blamed on them. The NIT and its
// digit 7 belong together: changing one alone would make each read fail. Optional texts such as
// phone and sellerName are left out.
json body_with(const json& users) {
  return {{"address", "CL 10 5 20"},      {"branchName", "Principal"},     {"businessEmail", "hola@tienda.co"},
          {"businessName", "Tienda"},     {"cashRule", "shift"},           {"city", "Medellín"},
          {"creditEnabled", false},       {"creditTermDays", 30},          {"department", "Antioquia"},
          {"electronicInvoice", "later"}, {"initialCashBalanceCop", 0},    {"invoiceMessage", "Gracias"},
          {"legalName", "Tienda S.A.S."}, {"nit", "901234567"},            {"paymentMethods", {"Efectivo"}},
          {"printFormat", "ticket"},      {"users", users},                {"verificationDigit", "7"},
          {"warehouseName", "Principal"}};
}

// Each shared case supplies a user list and the verdict expected for it. The case name and, on an
// unexpected refusal, its message are printed, since one loop runs them all.
TEST(SetupRequest, TakesTheUsersTheWizardTakes) {
  const json file = testing::shared_cases("setup_users");
  for (const auto& c : file["cases"]) {
    auto read = read_setup_request(body_with(c["users"]));
    EXPECT_EQ(read.ok(), c["valid"].get<bool>()) << c["name"] << (read.ok() ? "" : ": " + read.error().message);
  }
}

// Spaces and capitals surround the kept values on purpose. The slug cases cover accents, " & "
// shrinking to one hyphen, closing punctuation being dropped, and the fallback for a name with no
// letters or digits.
TEST(SetupRequest, NormalisesWhatItKeeps) {
  auto read = read_setup_request(body_with(
      {{{"displayName", " Ana "}, {"username", " Ana.Caja "}, {"email", " ANA@Tienda.co "}, {"password", " clave "}, {"role", "direction"}}}));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->users[0].display_name, "Ana");
  EXPECT_EQ(read->users[0].username, "ana.caja");
  EXPECT_EQ(read->users[0].email, "ana@tienda.co");
  EXPECT_EQ(read->users[0].password, " clave ") << "a password is kept as typed";
  EXPECT_EQ(slug_of("  Panadería Doña Ana & Cía. "), "panaderia-dona-ana-cia");
  EXPECT_EQ(slug_of("***"), "negocio");
}

}  // namespace
}  // namespace qpos::service::setup
