#include "modules/sales/sale_recording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "common/crypto.h"
#include "ledger/ledger.h"
#include "modules/sales/sale_methods.h"
#include "modules/sales/sale_prices.h"
#include "modules/sales/sale_totals.h"
#include "common/json_fields.h"
#include "common/dates.h"

namespace qpos::service::sales {
namespace {
using nlohmann::json;

// The reference tables a sale names; the SQL text comes from this fixed list.
enum class Reference { Branch, Location, Seller, PriceList };

// The active rows of a reference table by id, with their names; read on
// every sale and changed seldom: kept until the table is written.
using Names = std::unordered_map<std::string, std::string>;

Names active_names(sql::Db& db, const char* table, const char* sql, const std::string& tenant_id) {
  return sql::cached<Names>(db, std::string("names:") + table + ":" + tenant_id, {table}, [&] {
    Names names;
    sql::Stmt s(db, sql);
    s.bind(1, tenant_id);
    while (s.step()) names.emplace(s.text(0), s.text(1));
    return names;
  });
}

std::optional<std::string> reference_name(sql::Db& db, Reference table, const std::string& tenant_id,
                                          const std::string& id) {
  Names names;
  switch (table) {
    case Reference::Branch:
      names = active_names(db, "branches", "SELECT id, name FROM branches WHERE tenant_id = ?1 AND active = 1",
                           tenant_id);
      break;
    case Reference::Location:
      names = active_names(db, "locations", "SELECT id, name FROM locations WHERE tenant_id = ?1 AND active = 1",
                           tenant_id);
      break;
    case Reference::Seller:
      names = active_names(db, "sellers", "SELECT id, name FROM sellers WHERE tenant_id = ?1 AND active = 1",
                           tenant_id);
      break;
    case Reference::PriceList:
      names = active_names(db, "price_lists",
                           "SELECT id, name FROM price_lists WHERE tenant_id = ?1 AND active = 1", tenant_id);
      break;
  }
  auto it = names.find(id);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

struct ProductRow {
  std::string name, reference, barcode;
  int tax_rate = 0;
};

// Kept per product until the catalogue is written.
std::optional<ProductRow> product_row(sql::Db& db, const std::string& tenant_id, const std::string& id) {
  return sql::cached<std::optional<ProductRow>>(db, "sale_product:" + tenant_id + "/" + id, {"products"}, [&] {
    sql::Stmt s(db,
                "SELECT name, reference, barcode, tax_rate FROM products WHERE tenant_id = ?1 AND id = ?2 "
                "AND active = 1");
    s.bind(1, tenant_id).bind(2, id);
    if (!s.step()) return std::optional<ProductRow>();
    return std::optional<ProductRow>(ProductRow{s.text(0), s.text(1), s.text(2), static_cast<int>(s.integer(3))});
  });
}

struct Settings {
  json billing = json::object();
  json credit = json::object();
  json price_rules = json::array();
};

// Read on every sale and changed seldom: kept until tenant_settings is written.
Settings tenant_settings(sql::Db& db, const std::string& tenant_id) {
  return sql::cached<Settings>(db, "sale_settings:" + tenant_id, {"tenant_settings"}, [&] {
    Settings out;
    sql::Stmt s(db,
                "SELECT billing_profile, credit_settings, invoice_price_rules FROM tenant_settings "
                "WHERE tenant_id = ?1");
    s.bind(1, tenant_id);
    if (s.step()) {
      auto billing = json::parse(s.text(0), nullptr, false);
      auto credit = json::parse(s.text(1), nullptr, false);
      auto rules = json::parse(s.text(2), nullptr, false);
      if (billing.is_object()) out.billing = billing;
      if (credit.is_object()) out.credit = credit;
      if (rules.is_array()) out.price_rules = rules;
    }
    return out;
  });
}

std::int64_t integer_of(const json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return it->is_number_integer() ? it->get<std::int64_t>() : static_cast<std::int64_t>(it->get<double>());
}

struct Payment {
  const SaleMethod* method = nullptr;
  std::int64_t amount_cop = 0;
  std::string destination;
  std::string reference;
  std::string credit_note_id;
};

const SaleMethod* find_method(const std::vector<SaleMethod>& methods, const std::string& id) {
  for (const auto& m : methods)
    if (m.id == id) return &m;
  return nullptr;
}

constexpr const char* kCashShort = "El efectivo recibido no alcanza. Completa el valor o combina medios de pago.";
constexpr const char* kSplitMismatch = "Revisa los pagos: deben completar exactamente el total de la venta.";
constexpr const char* kCreditNeedsCustomer =
    "Para vender a crédito, selecciona o crea un cliente con sus datos. Consumidor final puede pagar con los demás "
    "medios.";

constexpr const char* kReceivedMismatch =
    "El valor recibido no coincide con los pagos de la venta. Revisa el efectivo recibido e intenta de nuevo.";

// What the customer handed over and the change, from the total and its cash
// part. Only cash can be handed over in excess: the request states the total
// plus the change, so without cash it must state the total itself.
Result<std::pair<std::int64_t, std::int64_t>> received_and_change(std::int64_t total, std::int64_t cash_part,
                                                                  std::optional<std::int64_t> stated) {
  if (cash_part == 0) {
    if (stated && *stated != total) return failure(400, kReceivedMismatch);
    return std::pair{total, std::int64_t{0}};
  }
  const std::int64_t received = stated.value_or(0);
  if (received < total) return failure(400, kCashShort);
  return std::pair{received, received - total};
}

Status check_credit(sql::Db& db, const SaleContext& ctx, const json& credit, const std::string& customer_id,
                    bool generic_customer) {
  if (credit.value("enabled", false) != true)
    return failure(400, "El crédito propio no está activo en este negocio.");
  if (generic_customer) return failure(400, kCreditNeedsCustomer);
  const std::string today = bogota_date(ctx.now);
  if (credit.value("blockOverdueSales", true) == true) {
    sql::Stmt s(db,
                   "SELECT 1 FROM receivables WHERE tenant_id = ?1 AND customer_id = ?2 "
                   "AND paid_cop < total_due_cop AND due_at < ?3 LIMIT 1");
    s.bind(1, ctx.tenant_id).bind(2, customer_id).bind(3, today);
    if (s.step())
      return failure(409, "El cliente tiene cartera vencida. Registra su pago antes de venderle a crédito.");
  }
  if (credit.value("limitActiveCreditSales", false) == true) {
    const std::int64_t max = integer_of(credit, "maxActiveCreditSales", 2);
    sql::Stmt s(db,
                   "SELECT COUNT(*) FROM receivables WHERE tenant_id = ?1 AND customer_id = ?2 "
                   "AND paid_cop < total_due_cop AND sale_id <> ''");
    s.bind(1, ctx.tenant_id).bind(2, customer_id);
    s.step();
    if (s.integer(0) >= max)
      return failure(409, "El cliente ya tiene " + std::to_string(s.integer(0)) +
                              (s.integer(0) == 1 ? " factura pendiente" : " facturas pendientes") +
                              " a crédito. Máximo permitido: " + std::to_string(max) + ".");
  }
  return done();
}

constexpr const char* kRequestReused =
    "Esta solicitud ya fue utilizada con otros datos. Revisa la venta guardada antes de registrar otra.";

}  // namespace

void lock_sale_rows(sql::Db& db, const std::string& tenant_id, const SaleRequest& request) {
  std::vector<std::string> keys{"sale-request:" + tenant_id + ":" + request.request_id};
  if (!request.order_id.empty()) keys.push_back("delivery-order:" + tenant_id + ":" + request.order_id);
  db.lock_rows(keys);
}

std::optional<Result<json>> repeated_sale(sql::Db& db, const std::string& tenant_id, const SaleRequest& request) {
  auto earlier = sale_by_request(db, tenant_id, request.request_id);
  if (!earlier) return std::nullopt;
  sql::Stmt s(db, "SELECT request_hash FROM sale_requests WHERE tenant_id = ?1 AND request_id = ?2");
  s.bind(1, tenant_id).bind(2, request.request_id);
  // Sales saved before requests were recorded cannot be compared; they answer as before.
  if (s.step() && s.text(0) != sale_request_fingerprint(request)) return Result<json>(failure(409, kRequestReused));
  return Result<json>(std::move(*earlier));
}

namespace {

// What the request names, read from the tenant's own data: the branch,
// warehouse and seller names, the customer, and each line's product.
struct ResolvedSale {
  std::string branch_name, location_name, seller_name;
  std::string customer_name, customer_document;
  bool generic_customer = false;
  bool electronic = false;
  std::vector<ProductRow> products;  // one per request line
};

Result<ResolvedSale> resolve_sale(sql::Db& db, const SaleContext& ctx, const SaleRequest& req) {
  ResolvedSale r;
  auto branch = reference_name(db, Reference::Branch, ctx.tenant_id, req.branch_id);
  if (!branch) return failure(400, "La sucursal de la venta no existe o está inactiva.");
  auto location = reference_name(db, Reference::Location, ctx.tenant_id, req.location_id);
  if (!location) return failure(400, "La bodega de la venta no existe o está inactiva.");
  auto seller = reference_name(db, Reference::Seller, ctx.tenant_id, req.seller_id);
  if (!seller) return failure(400, "El vendedor de la venta no existe o está inactivo.");
  if (!req.price_list_id.empty() && !reference_name(db, Reference::PriceList, ctx.tenant_id, req.price_list_id))
    return failure(400, "La lista de precios de la venta no existe o está inactiva.");

  {
    sql::Stmt s(db, "SELECT name, document_number FROM customers WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, ctx.tenant_id).bind(2, req.customer_id);
    if (!s.step()) return failure(400, "El cliente de la venta no existe.");
    r.customer_name = s.text(0);
    r.customer_document = s.text(1);
  }
  r.generic_customer = is_generic_customer(r.customer_name, r.customer_document);
  if (!req.order_id.empty()) {
    // A retry with a fresh request id must not bill the same order twice.
    sql::Stmt s(db, "SELECT number FROM sales WHERE tenant_id = ?1 AND order_id = ?2 AND status <> 'cancelled'");
    s.bind(1, ctx.tenant_id).bind(2, req.order_id);
    if (s.step()) return failure(409, "Este pedido ya se facturó con la venta " + s.text(0) + ".");
  }
  r.electronic = req.document_type == DocumentType::Electronic;

  r.branch_name = *branch;
  r.location_name = *location;
  r.seller_name = *seller;
  for (const auto& line : req.lines) {
    auto product = product_row(db, ctx.tenant_id, line.product_id);
    if (!product) return failure(400, "Uno de los productos de la venta no existe o está inactivo.");
    r.products.push_back(std::move(*product));
  }
  return r;
}

// The lines' totals from the catalogue's tax rates, checked against the
// stock on hand and the business's prices.
struct PricedSale {
  std::vector<TotalsLine> totals_input;  // one per request line
  SaleTotals totals;
  Settings settings;
};

Result<PricedSale> price_sale(sql::Db& db, const SaleContext& ctx, const SaleRequest& req, const ResolvedSale& r) {
  PricedSale priced;
  std::map<std::string, std::int64_t> taken_milli;
  for (std::size_t i = 0; i < req.lines.size(); ++i) {
    const auto& line = req.lines[i];
    priced.totals_input.push_back({line.unit_price_cop, line.quantity_milli, line.discount_hundredths,
                                   r.electronic ? r.products[i].tax_rate : 0});
    taken_milli[line.product_id] += line.quantity_milli;
  }
  if (!ctx.allow_negative_stock) {
    for (std::size_t i = 0; i < req.lines.size(); ++i) {
      auto it = taken_milli.find(req.lines[i].product_id);
      if (it == taken_milli.end()) continue;
      if (ledger::stock_on_hand(db, it->first, req.location_id) < it->second)
        return failure(409, r.products[i].name + " no tiene más unidades disponibles para esta venta en " +
                                r.location_name + ".");
      taken_milli.erase(it);
    }
  }
  auto checked_totals = checked_sale_totals(priced.totals_input, req.invoice_discount_hundredths);
  if (!checked_totals) return checked_totals.error();
  priced.totals = *checked_totals;
  priced.settings = tenant_settings(db, ctx.tenant_id);
  if (auto ok = check_sale_prices(db, ctx.tenant_id, price_policy(db, ctx.tenant_id, ctx.user_id),
                                  priced.settings.price_rules, req);
      !ok)
    return ok.error();
  return priced;
}

// How the total is paid: a split as given or the whole total on the one
// method, each part checked by its method's role, and what was handed over.
// Built in place: the payments point into `methods`.
struct PaymentPlan {
  std::vector<SaleMethod> methods;
  const SaleMethod* main_method = nullptr;
  std::vector<Payment> payments;
  std::int64_t credit_part = 0;
  std::int64_t received = 0, change = 0;
};

Status plan_payments(sql::Db& db, const SaleContext& ctx, const SaleRequest& req, const ResolvedSale& r,
                     const PricedSale& priced, PaymentPlan& plan) {
  const SaleTotals& totals = priced.totals;
  const Settings& settings = priced.settings;
  const bool electronic = r.electronic, generic_customer = r.generic_customer;
  const std::string credit_method_id = text_field(settings.credit, "paymentMethodId");
  plan.methods = sale_methods(db, ctx.tenant_id, credit_method_id);
  const auto& methods = plan.methods;
  plan.main_method = find_method(methods, req.payment_method_id);
  const SaleMethod* main_method = plan.main_method;
  if (!main_method) return failure(400, "El medio de pago de la venta no existe o está inactivo.");

  auto& payments = plan.payments;
  std::int64_t cash_part = 0;
  if (req.payments) {
    std::int64_t sum = 0;
    for (const auto& p : *req.payments) {
      const SaleMethod* m = find_method(methods, p.payment_method_id);
      if (!m) return failure(400, "Uno de los medios de pago no existe o está inactivo.");
      payments.push_back({m, p.amount_cop, p.destination, p.reference, {}});
      sum += p.amount_cop;
      if (m->role == MethodRole::Cash) cash_part += p.amount_cop;
    }
    if (sum < totals.total_cop) return failure(400, "Los pagos no cubren el total de la venta.");
    if (sum != totals.total_cop) return failure(400, kSplitMismatch);
  } else {
    if (main_method->role == MethodRole::CreditNote)
      return failure(400, "Para pagar con una nota crédito, combina pagos y elige la nota disponible.");
    if (main_method->role == MethodRole::Cash) cash_part = totals.total_cop;
    if (totals.total_cop > 0) payments.push_back({main_method, totals.total_cop, {}, {}, {}});
  }
  // Credit, advances and credit notes read the customer's balances before
  // they change them.
  for (const auto& p : payments)
    if (p.method->role == MethodRole::Credit || p.method->role == MethodRole::Advance ||
        p.method->role == MethodRole::CreditNote) {
      db.lock_rows({ledger::customer_balance_key(ctx.tenant_id, req.customer_id)});
      break;
    }
  std::int64_t& credit_part = plan.credit_part;
  std::int64_t advance_part = 0;
  int advance_count = 0;
  std::set<std::string> notes_used;
  for (auto& p : payments) {
    switch (p.method->role) {
      case MethodRole::Credit: credit_part += p.amount_cop; break;
      case MethodRole::Advance:
        advance_part += p.amount_cop;
        ++advance_count;
        break;
      case MethodRole::CreditNote: {
        sql::Stmt s(db,
                       "SELECT id, balance_cop FROM sales_credit_notes WHERE tenant_id = ?1 AND customer_id = ?2 "
                       "AND number = ?3");
        s.bind(1, ctx.tenant_id).bind(2, req.customer_id).bind(3, p.reference);
        if (!s.step() || s.integer(1) != p.amount_cop || !notes_used.insert(s.text(0)).second)
          return failure(400, "La nota crédito " + p.reference +
                                  " no coincide con las notas disponibles del cliente. Revisa su número y valor.");
        p.credit_note_id = s.text(0);
        break;
      }
      default: break;
    }
  }
  if (credit_part > 0) {
    if (auto s = check_credit(db, ctx, settings.credit, req.customer_id, generic_customer); !s) return s.error();
  }
  if (advance_part > 0) {
    if (advance_count > 1) return failure(400, "Usa el anticipo en un solo pago.");
    if (electronic) return failure(400, "El anticipo solo se puede usar en una remisión.");
    if (generic_customer)
      return failure(400, "Elige un cliente identificado; Consumidor final no puede tener anticipos.");
  }

  // What was handed over is checked last, against payments already known to be sound.
  auto handed = received_and_change(totals.total_cop, cash_part, req.received_cop);
  if (!handed) return handed.error();
  plan.received = handed->first;
  plan.change = handed->second;
  return done();
}


// Numbers the sale and writes it: the sale and its lines, the stock out, the
// money movements, the receivable, the advance used and the credit notes
// spent, and the customer's purchase figures. Runs only once everything
// above holds.
//
// Beside other sales, every sale of the business takes the same rows: the
// document counter, the stock of what it sells and the customer's figures
// (mostly "Consumidor final"), and holds each from then to its commit. So the
// sale's own rows are written first, and those shared rows are taken last and
// always in that order: whoever holds the counter is alone in that stretch,
// and nobody holds a stock row while waiting for the counter. What follows the
// counter is sent without waiting for answers (sql::Stmt::run_later) and goes
// with the commit: one round trip for the counter and the stock, one for the
// rest and the commit.
Result<json> write_sale(sql::Db& db, const SaleContext& ctx, const SaleRequest& req, const ResolvedSale& r,
                        const PricedSale& priced, const PaymentPlan& plan) {
  const SaleTotals& totals = priced.totals;
  const Settings& settings = priced.settings;
  const auto& totals_input = priced.totals_input;
  const auto& products = r.products;
  const auto& payments = plan.payments;
  const SaleMethod* main_method = plan.main_method;
  const bool electronic = r.electronic;
  const std::int64_t credit_part = plan.credit_part, received = plan.received, change = plan.change;
  const std::string prefix = text_field(settings.billing, electronic ? "electronicPrefix" : "remittancePrefix");
  const std::string sale_id = uuid_v7();
  const std::string receivable_id = credit_part > 0 ? uuid_v7() : std::string();
  const std::string main_method_name = req.payments && payments.size() > 1 ? "Pago combinado"
                                       : payments.empty()                ? main_method->name
                                                                         : payments.front().method->name;

  {
    sql::Stmt s(db,
                   "INSERT INTO sales (id, tenant_id, request_id, number, document_type, status, fiscal_status, "
                   "order_id, branch_id, branch_name, location_id, location_name, customer_id, customer_name, "
                   "customer_document_number, seller_id, seller_name, price_list_id, payment_method_id, "
                   "payment_method_name, invoice_discount_hundredths, gross_total_cop, line_discount_cop, "
                   "invoice_discount_cop, subtotal_cop, tax_cop, total_cop, received_cop, change_cop, "
                   "credit_principal_cop, receivable_id, notes, sold_at, business_date, created_by, "
                   "offline_operation_id) VALUES (?1, ?2, ?3, ?4, ?5, 'active', ?6, NULLIF(?7, ''), ?8, ?9, ?10, "
                   "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, "
                   "NULLIF(?30, ''), ?31, ?32, ?33, ?34, NULLIF(?35, ''))");
    // Numbered at the end (below): until then the sale's own id stands in.
    s.bind(1, sale_id).bind(2, ctx.tenant_id).bind(3, req.request_id).bind(4, sale_id).bind(5, document_type_key(req.document_type));
    if (electronic) s.bind(6, "pending_cloud");  // kept here; nothing is sent to the tax authority
    else s.bind_null(6);
    s.bind(7, req.order_id).bind(8, req.branch_id).bind(9, r.branch_name).bind(10, req.location_id).bind(11, r.location_name);
    s.bind(12, req.customer_id).bind(13, r.customer_name).bind(14, r.customer_document).bind(15, req.seller_id);
    s.bind(16, r.seller_name).bind(17, req.price_list_id).bind(18, main_method->id).bind(19, main_method_name);
    s.bind(20, req.invoice_discount_hundredths).bind(21, totals.gross_total_cop).bind(22, totals.line_discount_cop);
    s.bind(23, totals.invoice_discount_cop).bind(24, totals.subtotal_cop).bind(25, totals.tax_cop);
    s.bind(26, totals.total_cop).bind(27, received).bind(28, change).bind(29, credit_part).bind(30, receivable_id);
    s.bind(31, req.notes).bind(32, ctx.now).bind(33, bogota_date(ctx.now)).bind(34, ctx.user_id);
    s.bind(35, ctx.offline_operation_id).run_later();
  }
  {
    sql::Stmt s(db, "INSERT INTO sale_requests (tenant_id, request_id, request_hash, sale_id) VALUES (?1, ?2, ?3, ?4)");
    s.bind(1, ctx.tenant_id).bind(2, req.request_id).bind(3, sale_request_fingerprint(req)).bind(4, sale_id).run_later();
  }
  std::vector<ledger::StockChange> stock_out;
  {
    sql::Stmt s(db,
                   "INSERT INTO sale_lines (sale_id, position, product_id, product_name, product_reference, barcode, "
                   "tax_rate, quantity_milli, unit_price_cop, discount_hundredths, gross_cop, line_discount_cop, "
                   "invoice_discount_share_cop, subtotal_cop, tax_cop, total_cop) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    for (std::size_t i = 0; i < req.lines.size(); ++i) {
      const auto& l = req.lines[i];
      const auto& t = totals.lines[i];
      s.reset();
      s.bind(1, sale_id).bind(2, static_cast<std::int64_t>(i)).bind(3, l.product_id).bind(4, products[i].name);
      s.bind(5, products[i].reference).bind(6, products[i].barcode).bind(7, totals_input[i].tax_rate);
      s.bind(8, l.quantity_milli).bind(9, l.unit_price_cop).bind(10, l.discount_hundredths).bind(11, t.gross_cop);
      s.bind(12, t.line_discount_cop).bind(13, t.invoice_discount_share_cop).bind(14, t.subtotal_cop);
      s.bind(15, t.tax_cop).bind(16, t.total_cop).run_later();
      stock_out.push_back({l.product_id, -l.quantity_milli});
    }
  }
  {
    sql::Stmt s(db,
                   "INSERT INTO sale_payments (sale_id, position, payment_method_id, payment_method_name, "
                   "method_class, amount_cop, destination, reference, is_credit) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (std::size_t i = 0; i < payments.size(); ++i) {
      const auto& p = payments[i];
      s.reset();
      s.bind(1, sale_id).bind(2, static_cast<std::int64_t>(i)).bind(3, p.method->id).bind(4, p.method->name);
      s.bind(5, method_class(p.method->role)).bind(6, p.amount_cop).bind(7, p.destination).bind(8, p.reference);
      s.bind(9, p.method->role == MethodRole::Credit).run_later();
    }
  }

  // The shared rows, in their order: the number, then the stock (checked
  // again as it is taken: beside other sales what price_sale read may have
  // gone meanwhile; a refusal rolls the number back with the rest), then the
  // customer's figures.
  const char* series = electronic ? "sale:electronic" : "sale:pos";
  db.queue_for(std::string("document-counter:") + ctx.tenant_id + ":" + series);
  ledger::NextNumber taken(db, ctx.tenant_id, series);
  auto moved = ledger::adjust_stocks(db, ctx.tenant_id, req.location_id, stock_out, "sale", sale_id, ctx.now,
                                     ctx.user_id,
                                     ctx.allow_negative_stock ? ledger::BelowZero::KeepOfflineSale
                                                              : ledger::BelowZero::Refuse);
  if (!moved) return moved.error();
  const std::int64_t sequence = taken.number();
  const std::string number = (prefix.empty() ? "" : prefix + "-") + std::to_string(sequence);
  {
    sql::Stmt s(db, "UPDATE sales SET number = ?2 WHERE id = ?1");
    s.bind(1, sale_id).bind(2, number).run_later();
  }
  for (const auto& p : payments) {
    ledger::MoneyMovement m;
    m.tenant_id = ctx.tenant_id;
    m.branch_id = req.branch_id;
    m.source_kind = "sale";
    m.source_id = sale_id;
    m.document_number = number;
    m.document_type = req.document_type;
    m.payment_method_id = p.method->id;
    m.payment_method_name = p.method->name;
    m.method_class = method_class(p.method->role);
    m.amount_cop = p.amount_cop;
    m.occurred_at = ctx.now;
    m.created_by = ctx.user_id;
    m.customer_id = req.customer_id;
    ledger::record_money_movement(db, m);

    if (p.method->role == MethodRole::Advance) {
      ledger::AdvanceMovement a;
      a.tenant_id = ctx.tenant_id;
      a.customer_id = req.customer_id;
      a.kind = "applied";
      a.amount_cop = p.amount_cop;
      a.payment_method_id = p.method->id;
      a.payment_method_name = p.method->name;
      a.reference = p.reference;
      a.sale_id = sale_id;
      a.sale_number = number;
      a.branch_id = req.branch_id;
      a.created_at = ctx.now;
      a.created_by = ctx.user_id;
      if (auto applied = ledger::record_advance_movement(db, a); !applied) return applied.error();
    }
    if (p.method->role == MethodRole::CreditNote) {
      sql::Stmt u(db,
                     "UPDATE sales_credit_notes SET balance_cop = 0, used_by_sale_id = ?3 "
                     "WHERE tenant_id = ?1 AND id = ?2");
      u.bind(1, ctx.tenant_id).bind(2, p.credit_note_id).bind(3, sale_id).run_later();
    }
  }
  if (credit_part > 0) {
    const std::int64_t term_days = std::max<std::int64_t>(0, integer_of(settings.credit, "termDays", 30));
    const std::int64_t installments = std::max<std::int64_t>(1, integer_of(settings.credit, "installmentCount", 1));
    std::int64_t interest = 0;
    if (settings.credit.value("chargeInterest", false) == true) {
      const double rate = settings.credit.value("monthlyInterestRate", 0.0);
      const std::int64_t months = std::max<std::int64_t>(1, (term_days + 29) / 30);
      if (rate > 0) interest = static_cast<std::int64_t>(std::llround(credit_part * rate / 100.0 * months));
    }
    ledger::Receivable debt;
    debt.id = receivable_id;
    debt.tenant_id = ctx.tenant_id;
    debt.customer_id = req.customer_id;
    debt.sale_id = sale_id;
    debt.sale_number = number;
    debt.branch_id = req.branch_id;
    debt.issued_at = ctx.now;
    debt.due_at = add_days(bogota_date(ctx.now), term_days);
    debt.installment_count = static_cast<int>(installments);
    debt.principal_cop = credit_part;
    debt.interest_cop = interest;
    debt.created_by = ctx.user_id;
    ledger::open_receivable(db, debt);
  }
  {
    sql::Stmt s(db,
                   "UPDATE customers SET purchase_count = purchase_count + 1, "
                   "total_purchases_cop = total_purchases_cop + ?3, last_purchase_at = ?4 "
                   "WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, ctx.tenant_id).bind(2, req.customer_id).bind(3, totals.total_cop).bind(4, ctx.now).run_later();
  }
  // The answer is what was just written, not the sale read back.
  SaleHead head;
  head.id = sale_id;
  head.number = number;
  head.sold_at = ctx.now;
  head.status = "active";
  head.document_type = document_type_key(req.document_type);
  head.credit_principal_cop = credit_part;
  head.gross_total_cop = totals.gross_total_cop;
  head.line_discount_cop = totals.line_discount_cop;
  head.invoice_discount_cop = totals.invoice_discount_cop;
  head.subtotal_cop = totals.subtotal_cop;
  head.tax_cop = totals.tax_cop;
  head.total_cop = totals.total_cop;
  head.invoice_discount_hundredths = req.invoice_discount_hundredths;
  head.customer_id = req.customer_id;
  head.customer_name = r.customer_name;
  head.customer_document_number = r.customer_document;
  head.branch_id = req.branch_id;
  head.branch_name = r.branch_name;
  head.location_id = req.location_id;
  head.location_name = r.location_name;
  head.seller_id = req.seller_id;
  head.seller_name = r.seller_name;
  head.payment_method_id = main_method->id;
  head.payment_method_name = main_method_name;
  head.notes = req.notes;
  head.received_cop = received;
  head.change_cop = change;
  head.price_list_id = req.price_list_id;
  if (electronic) head.fiscal_status = "pending_cloud";
  if (!req.order_id.empty()) head.order_id = req.order_id;
  head.request_id = req.request_id;
  head.business_date = bogota_date(ctx.now);
  json document = sale_head_json(head);
  json lines = json::array();
  for (std::size_t i = 0; i < req.lines.size(); ++i) {
    const auto& l = req.lines[i];
    const auto& t = totals.lines[i];
    lines.push_back(sale_line_json({l.product_id, products[i].name, products[i].reference, products[i].barcode,
                                    totals_input[i].tax_rate, l.quantity_milli, l.unit_price_cop,
                                    l.discount_hundredths, t.gross_cop, t.line_discount_cop,
                                    t.invoice_discount_share_cop, t.subtotal_cop, t.tax_cop, t.total_cop}));
  }
  json paid = json::array();
  for (const auto& p : payments)
    paid.push_back(sale_payment_json({p.method->id, p.method->name, method_class(p.method->role), p.amount_cop,
                                      p.destination, p.reference, p.method->role == MethodRole::Credit}));
  document["lines"] = std::move(lines);
  document["payments"] = std::move(paid);
  return document;
}
}  // namespace

Result<json> record_sale(sql::Db& db, const SaleContext& ctx, const SaleRequest& req) {
  auto resolved = resolve_sale(db, ctx, req);
  if (!resolved) return resolved.error();
  auto priced = price_sale(db, ctx, req, *resolved);
  if (!priced) return priced.error();
  PaymentPlan plan;
  if (auto planned = plan_payments(db, ctx, req, *resolved, *priced, plan); !planned) return planned.error();
  return write_sale(db, ctx, req, *resolved, *priced, plan);
}

}  // namespace qpos::service::sales
