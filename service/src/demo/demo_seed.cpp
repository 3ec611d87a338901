#include "demo/demo_seed.h"

#include "common/crypto.h"
#include "common/launch_tenant.h"
#include "common/passwords.h"
#include "store/tenant_rows.h"

namespace qpos::service {
namespace {
using nlohmann::json;

struct DemoProduct {
  const char* name;
  const char* reference;
  const char* barcode;
  const char* group;
  int tax_rate;
  std::int64_t cost;
  std::int64_t price;
  std::int64_t stock_main;  // whole units in the main warehouse
  std::int64_t stock_north;
};

// Prices include VAT, in whole Colombian pesos.
const DemoProduct kProducts[] = {
    {"Arroz blanco 1 kg", "DES-001", "7702001000011", "Despensa", 5, 3200, 4500, 120, 40},
    {"Azúcar refinada 1 kg", "DES-002", "7702001000028", "Despensa", 5, 3500, 4800, 90, 30},
    {"Aceite de girasol 1 L", "DES-003", "7702001000035", "Despensa", 19, 8900, 12900, 60, 20},
    {"Lentejas 500 g", "DES-004", "7702001000042", "Despensa", 0, 2600, 3900, 75, 25},
    {"Fríjol rojo 500 g", "DES-005", "7702001000059", "Despensa", 0, 4200, 5900, 50, 15},
    {"Pasta spaghetti 500 g", "DES-006", "7702001000066", "Despensa", 5, 2100, 3200, 80, 30},
    {"Sal refinada 500 g", "DES-007", "7702001000073", "Despensa", 0, 900, 1500, 100, 40},
    {"Café molido 250 g", "DES-008", "7702001000080", "Despensa", 5, 7800, 11500, 45, 12},
    {"Chocolate de mesa 250 g", "DES-009", "7702001000097", "Despensa", 19, 4300, 6500, 40, 10},
    {"Atún en aceite 170 g", "DES-010", "7702001000103", "Despensa", 19, 4100, 6200, 70, 20},
    {"Gaseosa cola 1,5 L", "BEB-001", "7702002000010", "Bebidas", 19, 3900, 5900, 96, 48},
    {"Agua sin gas 600 ml", "BEB-002", "7702002000027", "Bebidas", 19, 900, 2000, 144, 72},
    {"Jugo de naranja 1 L", "BEB-003", "7702002000034", "Bebidas", 19, 3600, 5500, 36, 12},
    {"Cerveza lata 330 ml", "BEB-004", "7702002000041", "Bebidas", 19, 2300, 3500, 120, 48},
    {"Té helado 500 ml", "BEB-005", "7702002000058", "Bebidas", 19, 1800, 2900, 60, 24},
    {"Leche entera 1 L", "LAC-001", "7702003000019", "Lácteos", 0, 3100, 4200, 80, 30},
    {"Yogur de fresa 1 L", "LAC-002", "7702003000026", "Lácteos", 19, 5200, 7900, 30, 10},
    {"Queso campesino 500 g", "LAC-003", "7702003000033", "Lácteos", 0, 8200, 11900, 25, 8},
    {"Mantequilla 250 g", "LAC-004", "7702003000040", "Lácteos", 19, 5900, 8500, 20, 6},
    {"Huevos AA x 30", "LAC-005", "7702003000057", "Lácteos", 0, 13500, 17900, 40, 15},
    {"Pan tajado 500 g", "PAN-001", "7702004000018", "Panadería", 5, 3700, 5600, 35, 12},
    {"Galletas de soda x 9", "PAN-002", "7702004000025", "Panadería", 19, 2900, 4400, 50, 20},
    {"Arepas de maíz x 5", "PAN-003", "7702004000032", "Panadería", 5, 2200, 3400, 45, 15},
    {"Detergente en polvo 1 kg", "ASE-001", "7702005000017", "Aseo", 19, 7900, 11900, 40, 15},
    {"Jabón de baño x 3", "ASE-002", "7702005000024", "Aseo", 19, 5100, 7800, 50, 20},
    {"Papel higiénico x 4", "ASE-003", "7702005000031", "Aseo", 19, 6200, 9500, 60, 25},
    {"Crema dental 100 ml", "ASE-004", "7702005000048", "Aseo", 19, 3800, 5900, 45, 15},
    {"Limpiador multiusos 1 L", "ASE-005", "7702005000055", "Aseo", 19, 4500, 6900, 30, 10},
    {"Esponja lavaplatos x 2", "ASE-006", "7702005000062", "Aseo", 19, 1500, 2500, 70, 25},
    {"Bolsa de hielo 2 kg", "BEB-006", "7702002000065", "Bebidas", 19, 1200, 2500, 3, 0},
};

NamedOption option(const char* name, bool is_default = false) {
  return NamedOption{uuid_v4(), name, is_default};
}

TenantSetup demo_tenant(const std::string& name, const std::string& tax_id,
                        const std::string& check_digit, const std::vector<Membership>& members) {
  TenantSetup t;
  t.id = uuid_v4();
  t.display_name = name;
  t.branding = sql::default_branding(tax_id + "-" + check_digit);
  for (auto m : members) {
    m.tenant_id = t.id;
    t.memberships.push_back(m);
  }
  t.branches = {option("Sede Centro", true), option("Sede Norte")};
  t.locations = {option("Bodega principal", true), option("Bodega Norte")};
  t.price_lists = {option("Precio público", true), option("Mayorista"), option("Distribuidor")};
  t.groups = {option("Despensa"), option("Bebidas"), option("Lácteos"), option("Panadería"),
              option("Aseo")};
  t.sellers = {option("Laura Gómez", true), option("Andrés Restrepo")};
  // Credit stays fifth: the credit settings below point at it by position.
  t.payment_methods = {option("Efectivo", true), option("Transferencia"), option("Nota crédito"),
                       option("Anticipo"), option("Crédito propio"), option("Tarjeta débito"),
                       option("Tarjeta crédito"), option("Nequi"), option("Daviplata")};

  auto group_id = [&](const char* group) -> std::optional<std::string> {
    for (const auto& g : t.groups)
      if (g.name == group) return g.id;
    return std::nullopt;
  };
  for (const auto& p : kProducts) {
    Product product;
    product.id = uuid_v4();
    product.name = p.name;
    product.reference = p.reference;
    product.barcode = p.barcode;
    product.group_id = group_id(p.group);
    product.tax_rate = p.tax_rate;
    product.cost_price_cop = p.cost;
    product.sale_price_cop = p.price;
    product.low_stock_threshold_milli = 10 * 1000;
    // Wholesale 8 % and distributor 12 % below the public price, to the hundred.
    product.prices = {{t.price_lists[0].id, p.price},
                      {t.price_lists[1].id, (p.price * 92 / 100) / 100 * 100},
                      {t.price_lists[2].id, (p.price * 88 / 100) / 100 * 100}};
    product.stock = {{t.locations[0].id, p.stock_main * 1000}, {t.locations[1].id, p.stock_north * 1000}};
    t.products.push_back(std::move(product));
  }

  auto customer = [](const char* name, const char* doc, const char* phone, const char* email,
                     const char* address, const char* city) {
    Customer c;
    c.id = uuid_v4();
    c.name = name;
    c.document_number = doc;
    c.phone = phone;
    c.email = email;
    c.address = address;
    c.city = city;
    return c;
  };
  t.customers = {
      customer("Consumidor final", "222222222222", "", "", "", "Bogotá"),
      customer("María Fernanda Rojas", "52345678", "3105551234", "maria.rojas@demo.local",
               "Calle 45 # 12-30", "Bogotá"),
      customer("Carlos Andrés Pérez", "80123456", "3205559876", "carlos.perez@demo.local",
               "Carrera 7 # 72-15", "Bogotá"),
      customer("Distribuidora La Esquina S.A.S.", "901234567", "6015550101",
               "compras@laesquina.demo.local", "Avenida 68 # 24-10", "Bogotá"),
      customer("Restaurante El Fogón", "900765432", "6015550202", "pedidos@elfogon.demo.local",
               "Calle 80 # 20-45", "Bogotá"),
  };

  t.billing_profile = {{"address", "Calle 10 # 5-20"},
                       {"businessName", name + " S.A.S."},
                       {"city", "Bogotá"},
                       {"country", "Colombia"},
                       {"defaultPrintFormat", "ticket"},
                       {"department", "Cundinamarca"},
                       {"documentFooter", "Gracias por su compra."},
                       {"economicActivityCode", "4711"},
                       {"email", "facturacion@demo.local"},
                       {"electronicPrefix", "FE"},
                       {"identificationType", "NIT"},
                       {"invoiceAuthorizationDate", ""},
                       {"invoiceAuthorizationFrom", ""},
                       {"invoiceAuthorizationTo", ""},
                       {"invoiceRangeFrom", 1},
                       {"invoiceRangeTo", 1},
                       {"invoiceResolutionNumber", ""},
                       {"phone", "6015550000"},
                       {"remittancePrefix", "REM"},
                       {"socialMedia", ""},
                       {"taxId", tax_id},
                       {"taxResponsibilities", "R-99-PN"},
                       {"taxpayerType", "Persona jurídica"},
                       {"tradeName", name},
                       {"verificationDigit", check_digit},
                       {"website", ""}};
  t.credit_settings = {{"blockOverdueSales", true},   {"chargeInterest", false},
                       {"enabled", true},             {"installmentCount", 1},
                       {"limitActiveCreditSales", false}, {"maxActiveCreditSales", 2},
                       {"monthlyInterestRate", 0},    {"paymentPlan", "full"},
                       {"paymentMethodId", t.payment_methods[4].id}, {"termDays", 30}};
  return t;
}

json default_operator_modules() {
  return {{"sales", true},          {"orders", true},           {"returns", true},
          {"customers", true},      {"portfolioPaymentVoids", false}, {"advances", true},
          {"cash", true},           {"inventory", false},       {"inventoryMovements", false},
          {"inventoryTransfers", false}, {"catalog", false},    {"salesReports", false}};
}

}  // namespace

const DemoUser kDemoUsers[2] = {
    {"dueno", "dueno@demo.local", "owner"},
    {"cajero", "cajero@demo.local", "cashier"},
};

Result<bool> seed_demo(Store& store, const std::string& password) {
  if (!store.empty()) return false;
  auto hash = hash_password(password);
  if (!hash) return failure(500, "cannot hash the demo password");

  std::vector<User> users;
  for (const auto& d : kDemoUsers) {
    // A start that stopped half way may have left the users behind.
    if (auto existing = store.user_by_email(d.email)) {
      users.push_back(*existing);
      continue;
    }
    User u;
    u.id = uuid_v4();
    u.email = d.email;
    u.username = d.username;
    u.password_hash = *hash;
    if (auto s = store.insert_user(u); !s) return s.error();
    users.push_back(u);
  }
  const std::string& owner = users[0].id;
  const std::string& cashier = users[1].id;

  auto main = demo_tenant("Tienda Demo", "900123456", "7",
                          {{"", owner, "owner", "active"}, {"", cashier, "cashier", "active"}});
  auto north = demo_tenant("Tienda Demo Norte", "900654321", "3", {{"", owner, "owner", "active"}});
  // The second demo business stands for the launch tenant, so that its
  // imported portfolio can be seen and tried.
  if (!launch_tenant_id().empty()) {
    north.id = launch_tenant_id();
    for (auto& m : north.memberships) m.tenant_id = north.id;
  }
  if (auto s = store.grant_role_permission("owner", "tenant.manage"); !s) return s.error();
  for (const auto* t : {&main, &north}) {
    if (auto s = store.create_tenant(*t); !s) return s.error();
    if (auto s = store.seed_area_demo_data(*t); !s) return s.error();
    auto modules = store.upsert_operator_modules(t->id, default_operator_modules(), owner);
    if (!modules) return modules.error();
  }
  return true;
}

}  // namespace qpos::service
