// Tenants with their reference data, and the two bootstrap documents.
#include <map>

#include "common/clock.h"
#include "common/counter_roles.h"
#include "store/core_schema.h"
#include "store/sql_store_impl.h"
#include "store/tenant_rows.h"
#include "common/json_fields.h"
#include "store/customer_rows.h"

namespace qpos::service::sql {
namespace {
using nlohmann::json;

// Option tables share one layout; the table name comes from this fixed list.
enum class OptionTable { Branches, Locations, PriceLists, Groups, Sellers, PaymentMethods };

const char* table_name(OptionTable t) {
  switch (t) {
    case OptionTable::Branches: return "branches";
    case OptionTable::Locations: return "locations";
    case OptionTable::PriceLists: return "price_lists";
    case OptionTable::Groups: return "product_groups";
    case OptionTable::Sellers: return "sellers";
    case OptionTable::PaymentMethods: return "payment_methods";
  }
  return "";
}

void insert_options(Db& db, OptionTable table, const std::string& tenant_id,
                    const std::vector<NamedOption>& options) {
  Stmt s(db, std::string("INSERT INTO ") + table_name(table) +
                 " (id, tenant_id, name, is_default, position) VALUES (?1, ?2, ?3, ?4, ?5)");
  int position = 0;
  for (const auto& o : options) {
    s.reset();
    s.bind(1, o.id).bind(2, tenant_id).bind(3, o.name).bind(4, o.is_default).bind(5, position++);
    s.run();
  }
}

json read_options(Db& db, OptionTable table, const std::string& tenant_id) {
  Stmt s(db, std::string("SELECT id, name, is_default FROM ") + table_name(table) +
                 " WHERE tenant_id = ?1 AND active = 1 ORDER BY position, name");
  s.bind(1, tenant_id);
  json out = json::array();
  while (s.step())
    out.push_back({{"id", s.text(0)}, {"name", s.text(1)}, {"isDefault", s.integer(2) != 0}});
  return out;
}

json parse_or(const std::string& text, json fallback) {
  auto v = json::parse(text, nullptr, false);
  return v.is_discarded() ? fallback : v;
}

bool tenant_exists(Db& db, const std::string& tenant_id) {
  Stmt s(db, "SELECT 1 FROM tenants WHERE id = ?1");
  s.bind(1, tenant_id);
  return s.step();
}

}  // namespace

bool SqlStore::empty() {
  auto db = pool_.acquire();
  Stmt s(*db, "SELECT 1 FROM tenants LIMIT 1");
  return !s.step();
}

Status SqlStore::create_tenant(const TenantSetup& t) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  if (auto written = write_tenant(*db, t); !written) return written;
  tx.commit();
  return done();
}

json default_branding(const std::string& tax_id) {
  return {{"accent_color", "#0A7DB8"},        {"accent_dark_color", "#0B3657"},
          {"accent_hover_color", "#075F8D"},  {"accent_soft_color", "#E8F5FB"},
          {"border_color", "#D8E0E8"},        {"muted_color", "#627083"},
          {"sidebar_color", "#172333"},       {"sidebar_deep_color", "#0C141F"},
          {"success_color", "#287A58"},       {"surface_color", "#F5F7FA"},
          {"surface_muted_color", "#EDF1F5"}, {"text_color", "#101C2C"},
          {"logo_path", nullptr},             {"tax_id", tax_id}};
}

Status write_tenant(Db& db, const TenantSetup& t) {
  if (tenant_exists(db, t.id)) return failure(409, "El negocio ya existe.", "tenant_exists");
  auto now = rfc3339_now();
  Stmt tenant(db, "INSERT INTO tenants (id, display_name, created_at) VALUES (?1, ?2, ?3)");
  tenant.bind(1, t.id).bind(2, t.display_name).bind(3, now).run();

  Stmt member(db,
              "INSERT INTO tenant_memberships (id, tenant_id, user_id, role_key, status, "
              "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const auto& m : t.memberships) {
    member.reset();
    member.bind(1, t.id + ":" + m.user_id).bind(2, t.id).bind(3, m.user_id).bind(4, m.role_key);
    member.bind(5, m.status).bind(6, now).run();
  }
  if (!t.branding.empty()) write_branding_columns(db, t.id, t.branding, "");
  insert_options(db, OptionTable::Branches, t.id, t.branches);
  insert_options(db, OptionTable::Locations, t.id, t.locations);
  insert_options(db, OptionTable::PriceLists, t.id, t.price_lists);
  insert_options(db, OptionTable::Groups, t.id, t.groups);
  insert_options(db, OptionTable::Sellers, t.id, t.sellers);
  insert_options(db, OptionTable::PaymentMethods, t.id, t.payment_methods);

  Stmt product(db,
               "INSERT INTO products (id, tenant_id, name, reference, barcode, group_id, tax_rate, "
               "cost_price_cop, sale_price_cop, low_stock_threshold_milli, position) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  Stmt price(db, "INSERT INTO product_prices (product_id, price_list_id, price_cop) VALUES (?1, ?2, ?3)");
  Stmt stock(db,
             "INSERT INTO product_stock (product_id, location_id, quantity_milli) VALUES (?1, ?2, ?3)");
  int position = 0;
  for (const auto& p : t.products) {
    product.reset();
    product.bind(1, p.id).bind(2, t.id).bind(3, p.name).bind(4, p.reference).bind(5, p.barcode);
    product.bind_optional(6, p.group_id).bind(7, p.tax_rate).bind(8, p.cost_price_cop);
    product.bind(9, p.sale_price_cop).bind(10, p.low_stock_threshold_milli).bind(11, position++);
    product.run();
    for (const auto& pr : p.prices) {
      price.reset();
      price.bind(1, p.id).bind(2, pr.price_list_id).bind(3, pr.price_cop).run();
    }
    for (const auto& st : p.stock) {
      stock.reset();
      stock.bind(1, p.id).bind(2, st.location_id).bind(3, st.quantity_milli).run();
    }
  }
  Stmt customer(db,
                "INSERT INTO customers (id, tenant_id, name, document_number, phone, email, "
                "address, city, country, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  position = 0;
  for (const auto& c : t.customers) {
    customer.reset();
    customer.bind(1, c.id).bind(2, t.id).bind(3, c.name).bind(4, c.document_number);
    customer.bind(5, c.phone).bind(6, c.email).bind(7, c.address).bind(8, c.city);
    customer.bind(9, c.country).bind(10, position++).run();
  }
  Stmt settings(db,
                "INSERT INTO tenant_settings (tenant_id, billing_profile, credit_settings, "
                "repeated_product_line_behavior, invoice_price_rules) VALUES (?1, ?2, ?3, ?4, '[]')");
  settings.bind(1, t.id).bind(2, t.billing_profile.dump()).bind(3, t.credit_settings.dump());
  settings.bind(4, t.repeated_product_line_behavior).run();
  return done();
}

Result<json> SqlStore::commercial_bootstrap(const std::string& tenant_id) {
  auto db = pool_.acquire();
  Transaction snapshot(*db, false);
  if (!tenant_exists(*db, tenant_id)) return failure(404, "Negocio no encontrado.");
  json doc = json::object();
  doc["branches"] = read_options(*db, OptionTable::Branches, tenant_id);
  doc["sellers"] = read_options(*db, OptionTable::Sellers, tenant_id);
  doc["paymentMethods"] = read_options(*db, OptionTable::PaymentMethods, tenant_id);

  json customers = json::array();
  Stmt c(*db, std::string("SELECT ") + kCustomerColumns + " FROM customers WHERE tenant_id = ?1 ORDER BY position, name");
  c.bind(1, tenant_id);
  while (c.step()) customers.push_back(customer_json(c));
  doc["customers"] = std::move(customers);

  Stmt s(*db,
         "SELECT billing_profile, credit_settings, repeated_product_line_behavior, "
         "invoice_price_rules FROM tenant_settings WHERE tenant_id = ?1");
  s.bind(1, tenant_id);
  if (s.step()) {
    doc["billingProfile"] = parse_or(s.text(0), json::object());
    doc["creditSettings"] = parse_or(s.text(1), json::object());
    doc["repeatedProductLineBehavior"] = s.text(2);
    doc["invoicePriceRules"] = parse_or(s.text(3), json::array());
  } else {
    doc["billingProfile"] = json::object();
    doc["creditSettings"] = json::object();
    doc["repeatedProductLineBehavior"] = "merge";
    doc["invoicePriceRules"] = json::array();
  }
  // The sale screen tells the own-credit method by this id; settings that
  // never named it still point at the method of that name.
  if (!doc["creditSettings"].contains("paymentMethodId"))
    for (const auto& m : doc["paymentMethods"])
      if (m["name"] == "Crédito propio") doc["creditSettings"]["paymentMethodId"] = m["id"];
  // What each method and customer is, said once here so the page never guesses from names.
  describe_commercial_bootstrap(doc);
  return doc;
}

Result<json> SqlStore::inventory_bootstrap(const std::string& tenant_id, bool costs_visible) {
  auto db = pool_.acquire();
  Transaction snapshot(*db, false);
  if (!tenant_exists(*db, tenant_id)) return failure(404, "Negocio no encontrado.");
  json doc = json::object();
  doc["locations"] = read_options(*db, OptionTable::Locations, tenant_id);
  doc["priceLists"] = read_options(*db, OptionTable::PriceLists, tenant_id);
  doc["groups"] = json::array();
  for (auto& g : read_options(*db, OptionTable::Groups, tenant_id))
    doc["groups"].push_back({{"id", g["id"]}, {"name", g["name"]}});
  doc["costsVisible"] = costs_visible;

  std::vector<json> products;
  std::map<std::string, std::size_t> index;
  Stmt p(*db,
         "SELECT p.id, p.name, p.reference, p.barcode, p.group_id, g.name, p.tax_rate, "
         "p.cost_price_cop, p.sale_price_cop, p.low_stock_threshold_milli "
         "FROM products p LEFT JOIN product_groups g ON g.id = p.group_id "
         "WHERE p.tenant_id = ?1 AND p.active = 1 ORDER BY p.position, p.name");
  p.bind(1, tenant_id);
  while (p.step()) {
    auto group_id = p.optional_text(4);
    auto group_name = p.optional_text(5);
    index[p.text(0)] = products.size();
    products.push_back({{"id", p.text(0)},
                        {"name", p.text(1)},
                        {"reference", p.text(2)},
                        {"barcode", p.text(3)},
                        {"groupId", group_id ? json(*group_id) : json(nullptr)},
                        {"groupName", group_name ? json(*group_name) : json(nullptr)},
                        {"taxRate", p.integer(6)},
                        {"stock", 0},
                        {"locationStock", json::object()},
                        {"lowStockThreshold", quantity_json(p.integer(9))},
                        // Costs are for management only; others get 0 rather than the figure.
                        {"costPriceCop", costs_visible ? p.integer(7) : 0},
                        {"salePriceCop", p.integer(8)},
                        {"priceLists", json::array()},
                        {"lastSupplierName", nullptr}});
  }
  Stmt pr(*db,
          "SELECT pp.product_id, pp.price_list_id, pp.price_cop FROM product_prices pp "
          "JOIN products p ON p.id = pp.product_id JOIN price_lists l ON l.id = pp.price_list_id "
          "WHERE p.tenant_id = ?1 AND p.active = 1 ORDER BY l.position");
  pr.bind(1, tenant_id);
  while (pr.step()) {
    auto it = index.find(pr.text(0));
    if (it == index.end()) continue;
    products[it->second]["priceLists"].push_back(
        {{"priceListId", pr.text(1)}, {"priceCop", pr.integer(2)}});
  }
  Stmt st(*db,
          "SELECT ps.product_id, ps.location_id, ps.quantity_milli FROM product_stock ps "
          "JOIN products p ON p.id = ps.product_id WHERE p.tenant_id = ?1 AND p.active = 1");
  st.bind(1, tenant_id);
  std::map<std::string, std::int64_t> totals;
  while (st.step()) {
    auto it = index.find(st.text(0));
    if (it == index.end()) continue;
    products[it->second]["locationStock"][st.text(1)] = quantity_json(st.integer(2));
    totals[st.text(0)] += st.integer(2);
  }
  for (auto& [id, total] : totals) products[index[id]]["stock"] = quantity_json(total);
  // The supplier of each product's latest purchase; later rows win.
  Stmt sup(*db,
           "SELECT l.product_id, p.supplier_name FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
           "WHERE p.tenant_id = ?1 AND p.status = 'validated' ORDER BY p.created_at, p.number");
  sup.bind(1, tenant_id);
  while (sup.step()) {
    auto it = index.find(sup.text(0));
    if (it != index.end()) products[it->second]["lastSupplierName"] = sup.text(1);
  }
  doc["products"] = std::move(products);
  return doc;
}

}  // namespace qpos::service::sql

namespace qpos::service::sql {

Status SqlStore::seed_area_demo_data(const TenantSetup& setup) {
  auto db = pool_.acquire();
  Transaction tx(*db);
  for (const auto& area : service_modules())
    if (area.demo_seed) area.demo_seed(*db, setup);
  tx.commit();
  return done();
}

}  // namespace qpos::service::sql
