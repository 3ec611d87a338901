#pragma once
// The demo business as the purchasing suites see it: the owner signed in,
// the purchasing bootstrap read, and the purchase of two lines both suites
// record. Only the service tests include this.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/test_support.h"
#include "store/db.h"

namespace qpos::service::testing {

// The test clock reads 2030-03-17 in Bogotá.
inline constexpr const char* kToday = "2030-03-17";

class PurchaseTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    owner_ = sign_in("dueno@demo.local");
    tenant_ = tenant_id("Tienda Demo");
    boot_ = json_of(pos("GET", "/v1/purchasing/bootstrap", owner_, tenant_));
  }

  const nlohmann::json& product(const std::string& reference) const {
    for (const auto& p : boot_["products"])
      if (p["reference"] == reference) return p;
    throw std::runtime_error("no product " + reference);
  }
  std::string method(const std::string& name) const {
    for (const auto& m : boot_["paymentMethods"])
      if (m["name"] == name) return m["id"];
    throw std::runtime_error("no method " + name);
  }
  std::string supplier(std::size_t i = 0) const { return boot_["suppliers"][i]["id"]; }
  std::string main_location() const { return boot_["locations"][0]["id"]; }

  // Ten bottles of oil at 8 900 with 19 % VAT (105 910) and twenty packs of
  // lentils at 2 600 without VAT (52 000): subtotal 141 000, VAT 16 910,
  // gross 157 910; paid in cash today unless the caller changes the payment.
  nlohmann::json two_line_purchase(const std::string& request_id, const std::string& invoice,
                                   const std::string& invoice_date = "2030-03-10",
                                   const std::string& delivered_at = kToday, std::size_t supplier_index = 0) const {
    using nlohmann::json;
    return {{"idempotencyKey", request_id},
            {"supplierId", supplier(supplier_index)},
            {"supplierInvoiceNumber", invoice},
            {"invoiceDate", invoice_date},
            {"deliveredAt", delivered_at},
            {"paymentDate", kToday},
            {"locationId", main_location()},
            {"lines", json::array({{{"productId", product("DES-003")["id"]}, {"quantity", 10}, {"taxApplies", true},
                                    {"taxRate", 19}, {"unitCostBeforeTaxCop", 8900}},
                                   {{"productId", product("DES-004")["id"]}, {"quantity", 20}, {"taxApplies", false},
                                    {"taxRate", 0}, {"unitCostBeforeTaxCop", 2600}}})},
            {"paymentType", "cash"},
            {"paymentMethodId", method("Efectivo")},
            {"creditDays", 0},
            {"withholdings", json::array()}};
  }

  // The stock of a product in the main warehouse, as the inventory bootstrap says.
  std::int64_t stock(const std::string& reference) {
    auto inv = json_of(pos("GET", "/v1/inventory/bootstrap", owner_, tenant_));
    for (const auto& p : inv["products"])
      if (p["reference"] == reference)
        return p["locationStock"].value(main_location(), nlohmann::json(0)).get<std::int64_t>();
    return -1;
  }

  // Rows read straight from the database, as text.
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    sql::Db db(database_);
    sql::Stmt stmt(db, sql);
    std::vector<std::vector<std::string>> out;
    while (stmt.step()) {
      std::vector<std::string> row;
      for (int i = 0; i < stmt.columns(); ++i) row.push_back(stmt.is_null(i) ? "NULL" : stmt.text(i));
      out.push_back(std::move(row));
    }
    return out;
  }

  Session owner_;
  std::string tenant_;
  nlohmann::json boot_;
};

}  // namespace qpos::service::testing
