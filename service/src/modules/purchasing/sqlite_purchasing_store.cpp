// Suppliers, purchases and what they leave in the shared books, on SQLite.
#include <algorithm>
#include <cctype>
#include <map>

#include "common/money.h"
#include "common/crypto.h"
#include "common/json_fields.h"
#include "ledger/ledger.h"
#include "modules/portfolio/portfolio_common.h"
#include "modules/purchasing/purchase_math.h"
#include "modules/purchasing/purchasing_store.h"
#include "store/records.h"
#include "store/db.h"

namespace qpos::service::purchasing {

const char* const kSqliteSchema = R"sql(
CREATE TABLE IF NOT EXISTS suppliers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  person_type TEXT NOT NULL,
  identification_type TEXT NOT NULL,
  name TEXT NOT NULL,
  identification_number TEXT NOT NULL,
  verification_digit TEXT NOT NULL,
  address TEXT NOT NULL,
  city TEXT NOT NULL,
  department TEXT NOT NULL,
  country TEXT NOT NULL,
  email TEXT NOT NULL,
  phone TEXT NOT NULL,
  default_credit_days INTEGER NOT NULL,
  economic_activity_code TEXT NOT NULL,
  contact_name TEXT NOT NULL,
  vat_responsible INTEGER NOT NULL,
  invoices_required INTEGER NOT NULL,
  tax_responsibilities TEXT NOT NULL,
  notes TEXT NOT NULL,
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL,
  UNIQUE (tenant_id, identification_type, identification_number)
);
CREATE TABLE IF NOT EXISTS purchases (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  request_id TEXT NOT NULL,
  number TEXT NOT NULL,
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  supplier_name TEXT NOT NULL,
  supplier_invoice_number TEXT NOT NULL,
  -- upper case, trimmed: one supplier invoice is received once
  invoice_key TEXT NOT NULL,
  location_id TEXT NOT NULL,
  location_name TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  invoice_date TEXT NOT NULL,
  delivered_at TEXT NOT NULL,
  payment_date TEXT NOT NULL,
  payment_type TEXT NOT NULL,
  payment_method_name TEXT,
  due_at TEXT,
  subtotal_cop INTEGER NOT NULL,
  tax_cop INTEGER NOT NULL,
  gross_total_cop INTEGER NOT NULL,
  total_withholding_cop INTEGER NOT NULL,
  net_payable_cop INTEGER NOT NULL,
  payable_cop INTEGER NOT NULL,
  notes TEXT,
  status TEXT NOT NULL CHECK (status IN ('validated', 'partially_returned', 'returned')),
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL,
  UNIQUE (tenant_id, request_id),
  UNIQUE (tenant_id, supplier_id, invoice_key)
);
CREATE INDEX IF NOT EXISTS purchases_invoice_date_idx ON purchases(tenant_id, invoice_date);
CREATE TABLE IF NOT EXISTS purchase_lines (
  id TEXT PRIMARY KEY,
  purchase_id TEXT NOT NULL REFERENCES purchases(id),
  position INTEGER NOT NULL,
  product_id TEXT NOT NULL,
  product_name TEXT NOT NULL,
  product_reference TEXT NOT NULL,
  barcode TEXT NOT NULL,
  quantity_milli INTEGER NOT NULL CHECK (quantity_milli > 0),
  returned_quantity_milli INTEGER NOT NULL DEFAULT 0,
  tax_applies INTEGER NOT NULL,
  tax_rate_milli INTEGER NOT NULL,
  unit_cost_before_tax_cop INTEGER NOT NULL,
  subtotal_cop INTEGER NOT NULL,
  tax_cop INTEGER NOT NULL,
  total_cop INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS purchase_lines_purchase_idx ON purchase_lines(purchase_id, position);
CREATE TABLE IF NOT EXISTS purchase_withholdings (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  purchase_id TEXT NOT NULL REFERENCES purchases(id),
  position INTEGER NOT NULL,
  concept TEXT NOT NULL CHECK (concept IN ('retefuente', 'reteiva', 'reteica', 'other')),
  custom_name TEXT,
  percentage_milli INTEGER NOT NULL,
  base_cop INTEGER NOT NULL,
  value_cop INTEGER NOT NULL,
  remittance_status TEXT NOT NULL DEFAULT 'unknown'
    CHECK (remittance_status IN ('unknown', 'unremitted', 'remitted')),
  remittance_reference TEXT,
  remittance_recorded_at TEXT,
  remittance_recorded_by TEXT
);
CREATE INDEX IF NOT EXISTS purchase_withholdings_purchase_idx ON purchase_withholdings(purchase_id, position);
-- Every declaration kept, so that a later correction never hides an earlier one.
CREATE TABLE IF NOT EXISTS purchase_withholding_declarations (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  withholding_id TEXT NOT NULL REFERENCES purchase_withholdings(id),
  status TEXT NOT NULL,
  reference TEXT NOT NULL,
  recorded_at TEXT NOT NULL,
  recorded_by TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS purchase_payments (
  id TEXT PRIMARY KEY,
  purchase_id TEXT NOT NULL REFERENCES purchases(id),
  position INTEGER NOT NULL,
  payment_type TEXT NOT NULL CHECK (payment_type IN ('cash', 'transfer', 'other', 'credit')),
  payment_method_id TEXT,
  payment_method_name TEXT,
  amount_cop INTEGER NOT NULL,
  credit_days INTEGER NOT NULL,
  payment_date TEXT NOT NULL,
  money_movement_id TEXT
);
-- What a purchase left owing to its supplier; supplier payments settle it.
CREATE TABLE IF NOT EXISTS supplier_payables (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  purchase_id TEXT NOT NULL REFERENCES purchases(id),
  purchase_number TEXT NOT NULL,
  supplier_invoice_number TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  issued_on TEXT NOT NULL,
  due_at TEXT NOT NULL,
  original_cop INTEGER NOT NULL CHECK (original_cop > 0),
  paid_cop INTEGER NOT NULL DEFAULT 0 CHECK (paid_cop >= 0 AND paid_cop <= original_cop),
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS supplier_payables_supplier_idx ON supplier_payables(tenant_id, supplier_id, due_at);
)sql";

namespace {
using nlohmann::json;
using sql::Db;
using sql::Stmt;

json text_or_null(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

std::string upper_key(const std::string& text) {
  std::string out = trim(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

json supplier_json(Stmt& s) {
  const auto days = s.integer(3);
  return {{"id", s.text(0)},
          {"name", s.text(1)},
          {"identificationNumber", s.text(2)},
          {"defaultCreditDays", days > 0 ? json(days) : json(nullptr)}};
}

json withholding_json(Stmt& w) {
  const std::string kind = w.text(1);
  return {{"id", w.text(0)},
          {"concept", kind},
          {"customName", text_or_null(w.optional_text(2))},
          {"percentage", quantity_json(w.integer(3))},
          {"baseCop", w.integer(4)},
          {"valueCop", w.integer(5)},
          {"remittanceStatus", w.text(6)},
          {"remittanceReference", text_or_null(w.optional_text(7))},
          {"remittanceRecordedAt", text_or_null(w.optional_text(8))}};
}

constexpr const char* kWithholdingColumns =
    "id, concept, custom_name, percentage_milli, base_cop, value_cop, remittance_status, "
    "remittance_reference, remittance_recorded_at";

std::optional<json> purchase_json(Db& db, const std::string& tenant_id, const std::string& purchase_id) {
  Stmt p(db,
         "SELECT id, number, created_at, supplier_id, supplier_name, supplier_invoice_number, location_name, "
         "invoice_date, delivered_at, payment_type, payment_method_name, due_at, subtotal_cop, tax_cop, "
         "gross_total_cop, total_withholding_cop, net_payable_cop, payable_cop, notes, status, payment_date "
         "FROM purchases WHERE tenant_id = ?1 AND id = ?2");
  p.bind(1, tenant_id).bind(2, purchase_id);
  if (!p.step()) return std::nullopt;
  json doc = {{"id", p.text(0)},
              {"number", p.text(1)},
              {"createdAt", p.text(2)},
              {"supplierId", p.text(3)},
              {"supplierName", p.text(4)},
              {"supplierInvoiceNumber", p.text(5)},
              {"locationName", p.text(6)},
              {"invoiceDate", p.text(7)},
              {"deliveredAt", p.text(8)},
              {"paymentType", p.text(9)},
              {"paymentMethodName", text_or_null(p.optional_text(10))},
              {"dueAt", text_or_null(p.optional_text(11))},
              {"subtotalCop", p.integer(12)},
              {"taxCop", p.integer(13)},
              {"grossTotalCop", p.integer(14)},
              {"totalWithholdingCop", p.integer(15)},
              {"netPayableCop", p.integer(16)},
              {"payableCop", p.integer(17)},
              {"notes", text_or_null(p.optional_text(18))},
              {"status", p.text(19)},
              {"paymentDate", p.text(20)}};

  json lines = json::array();
  Stmt l(db,
         "SELECT id, product_id, product_name, product_reference, barcode, quantity_milli, returned_quantity_milli, "
         "tax_applies, tax_rate_milli, unit_cost_before_tax_cop, subtotal_cop, tax_cop, total_cop "
         "FROM purchase_lines WHERE purchase_id = ?1 ORDER BY position");
  l.bind(1, purchase_id);
  while (l.step())
    lines.push_back({{"id", l.text(0)},
                     {"productId", l.text(1)},
                     {"productName", l.text(2)},
                     {"productReference", l.text(3)},
                     {"barcode", l.text(4)},
                     {"quantity", quantity_json(l.integer(5))},
                     {"returnedQuantity", quantity_json(l.integer(6))},
                     {"taxApplies", l.integer(7) != 0},
                     {"taxRate", quantity_json(l.integer(8))},
                     {"unitCostBeforeTaxCop", l.integer(9)},
                     {"subtotalCop", l.integer(10)},
                     {"taxCop", l.integer(11)},
                     {"totalCop", l.integer(12)}});
  doc["lineCount"] = lines.size();
  doc["lines"] = std::move(lines);

  json withholdings = json::array();
  Stmt w(db, std::string("SELECT ") + kWithholdingColumns +
                 " FROM purchase_withholdings WHERE purchase_id = ?1 ORDER BY position");
  w.bind(1, purchase_id);
  while (w.step()) withholdings.push_back(withholding_json(w));
  doc["withholdings"] = std::move(withholdings);

  json payments = json::array();
  Stmt pay(db,
           "SELECT payment_type, payment_method_id, payment_method_name, amount_cop, credit_days "
           "FROM purchase_payments WHERE purchase_id = ?1 ORDER BY position");
  pay.bind(1, purchase_id);
  while (pay.step())
    payments.push_back({{"paymentType", pay.text(0)},
                        {"paymentMethodId", text_or_null(pay.optional_text(1))},
                        {"paymentMethodName", text_or_null(pay.optional_text(2))},
                        {"amountCop", pay.integer(3)},
                        {"creditDays", pay.integer(4)}});
  doc["payments"] = std::move(payments);
  return doc;
}

std::optional<std::string> purchase_by_request(Db& db, const std::string& tenant_id, const std::string& request_id) {
  Stmt s(db, "SELECT id FROM purchases WHERE tenant_id = ?1 AND request_id = ?2");
  s.bind(1, tenant_id).bind(2, request_id);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// The branch whose cash register sees the money of a purchase: purchases are
// received at a warehouse, so the tenant's main branch pays for them.
std::string paying_branch(Db& db, const std::string& tenant_id) {
  Stmt s(db,
         "SELECT id FROM branches WHERE tenant_id = ?1 AND active = 1 ORDER BY is_default DESC, position LIMIT 1");
  s.bind(1, tenant_id);
  return s.step() ? s.text(0) : std::string();
}

struct ProductRow {
  std::string name, reference, barcode;
};

struct PricedLine {
  PurchaseLineDraft draft;
  ProductRow product;
  LineAmounts amounts;
};

struct PricedPayment {
  PaymentDraft draft;
  std::int64_t amount_cop = 0;
  std::string method_name;
};

// A purchase is recorded in four steps, each checking what it reads in the
// same order as the page shows its errors: the supplier, warehouse and
// invoice number; the lines and withholdings priced here whatever the page
// computed; the payments against the net; then the rows, stock, cost, payable
// and cash movements written in the caller's transaction.

struct Parties {
  std::string supplier_name, location_name, invoice_key;
};

Result<Parties> resolve_parties(Db& db, const std::string& tenant_id, const PurchaseDraft& d) {
  Parties out;
  Stmt sup(db, "SELECT name FROM suppliers WHERE tenant_id = ?1 AND id = ?2");
  sup.bind(1, tenant_id).bind(2, d.supplier_id);
  if (!sup.step()) return failure(404, "No encontramos el proveedor elegido.");
  out.supplier_name = sup.text(0);

  Stmt loc(db, "SELECT name FROM locations WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  loc.bind(1, tenant_id).bind(2, d.location_id);
  if (!loc.step()) return failure(404, "No encontramos la bodega elegida.");
  out.location_name = loc.text(0);

  out.invoice_key = upper_key(d.supplier_invoice_number);
  Stmt dup(db, "SELECT 1 FROM purchases WHERE tenant_id = ?1 AND supplier_id = ?2 AND invoice_key = ?3");
  dup.bind(1, tenant_id).bind(2, d.supplier_id).bind(3, out.invoice_key);
  if (dup.step())
    return failure(409, "La factura " + d.supplier_invoice_number + " ya está registrada para este proveedor.");
  return out;
}

struct PurchaseFigures {
  std::vector<PricedLine> lines;
  std::int64_t subtotal = 0, tax = 0, gross = 0, total_withholding = 0, net = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> withheld;  // base, value of each withholding
};

Result<PurchaseFigures> price_purchase(Db& db, const std::string& tenant_id, const PurchaseDraft& d) {
  PurchaseFigures f;
  CheckedSum document_total;
  Stmt prod(db, "SELECT name, reference, barcode FROM products WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  for (const auto& line : d.lines) {
    prod.reset();
    prod.bind(1, tenant_id).bind(2, line.product_id);
    if (!prod.step()) return failure(404, "No encontramos uno de los productos de la compra.");
    if (!CheckedSum().add_scaled(line.unit_cost_cop, line.quantity_milli).total())
      return failure(400, kDocumentTotalTooLarge);
    PricedLine priced{line, {prod.text(0), prod.text(1), prod.text(2)},
                      line_amounts(line.quantity_milli, line.unit_cost_cop, line.tax_applies, line.tax_rate_milli)};
    f.subtotal += priced.amounts.subtotal_cop;
    f.tax += priced.amounts.tax_cop;
    document_total.add(priced.amounts.total_cop);
    f.lines.push_back(std::move(priced));
  }
  if (!document_total.total()) return failure(400, kDocumentTotalTooLarge);
  f.gross = f.subtotal + f.tax;

  // The base follows the concept, whatever the page computed: ReteIVA is
  // withheld from the VAT, the others from the value before VAT.
  for (const auto& w : d.withholdings) {
    const std::int64_t base = w.kind == "reteiva" ? f.tax : f.subtotal;
    if (base <= 0)
      return failure(400, w.kind == "reteiva" ? "Esta compra no tiene IVA; quita la ReteIVA."
                                                 : "Esta compra no tiene base para aplicar retenciones.");
    const std::int64_t value = withholding_value(base, w.percentage_milli);
    f.withheld.emplace_back(base, value);
    f.total_withholding += value;
  }
  f.net = std::max<std::int64_t>(0, f.gross - f.total_withholding);
  return f;
}

struct PaymentPlan {
  std::vector<PricedPayment> payments;  // empty when the purchase nets nothing
  std::string payment_date;
  std::string first_type;
  std::optional<std::string> first_method;
};

Result<PaymentPlan> plan_payments(Db& db, const std::string& tenant_id, const PurchaseDraft& d, std::int64_t net,
                                  const std::string& today) {
  PaymentPlan plan;
  plan.payment_date = d.payment_date.empty() ? today : d.payment_date;
  std::int64_t paid_sum = 0;
  bool all_credit = true;
  Stmt method(db, "SELECT name FROM payment_methods WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  for (const auto& p : d.payments) {
    PricedPayment priced{p, p.amount_cop.value_or(net), {}};
    if (p.payment_type != "credit") {
      all_credit = false;
      method.reset();
      method.bind(1, tenant_id).bind(2, p.payment_method_id);
      if (!method.step()) return failure(404, "No encontramos el medio de pago elegido.");
      // A supplier is paid with money; own credit, advances and credit notes
      // are the customers' balances.
      if (!portfolio::real_payment_method(db, tenant_id, p.payment_method_id))
        return failure(400, "Crédito propio, anticipos y notas crédito no sirven para pagar a un proveedor. Elige un "
                            "medio con dinero real.");
      priced.method_name = method.text(0);
      // The cash register trusts the method, not the label the page sent.
      priced.draft.payment_type = payment_kind(priced.method_name);
    }
    paid_sum += priced.amount_cop;
    plan.payments.push_back(std::move(priced));
  }
  if (paid_sum != net)
    return failure(400, "Los pagos suman " + format_cop(paid_sum) + " y el neto a pagar es " + format_cop(net) +
                            ". Distribuye el valor hasta completar exactamente la compra.");
  if (!all_credit && plan.payment_date > today)
    return failure(400, "La fecha real del pago no puede ser posterior a hoy.");
  // A purchase that nets nothing has nothing to pay or owe.
  if (net == 0) plan.payments.clear();
  plan.first_type = plan.payments.empty() ? d.payments.front().payment_type : plan.payments.front().draft.payment_type;
  if (!plan.payments.empty() && plan.payments.front().draft.payment_type != "credit")
    plan.first_method = plan.payments.front().method_name;
  return plan;
}

struct Recorder {
  const std::string& tenant_id;
  const std::string& user_id;
  const std::string& now;
};

// Writes the purchase and what follows from it; answers its id.
Result<std::string> write_purchase(Db& db, const Recorder& by, const PurchaseDraft& d, const Parties& parties,
                                   const PurchaseFigures& f, const PaymentPlan& plan) {
  const std::string& tenant_id = by.tenant_id;
  const std::string& user_id = by.user_id;
  const std::string& now = by.now;
  const auto& payments = plan.payments;
  const std::string& payment_date = plan.payment_date;
  const std::string purchase_id = uuid_v4();
  const std::string number = "CP-" + std::to_string(ledger::next_document_number(db, tenant_id, "purchase"));
  const std::string branch_id = paying_branch(db, tenant_id);
  std::optional<std::string> due_at;
  std::int64_t payable = 0;
  for (const auto& p : payments)
    if (p.draft.payment_type == "credit") {
      due_at = add_days(d.invoice_date, p.draft.credit_days);
      payable = p.amount_cop;
    }
  Stmt ins(db,
           "INSERT INTO purchases (id, tenant_id, request_id, number, supplier_id, supplier_name, "
           "supplier_invoice_number, invoice_key, location_id, location_name, branch_id, invoice_date, delivered_at, "
           "payment_date, payment_type, payment_method_name, due_at, subtotal_cop, tax_cop, gross_total_cop, "
           "total_withholding_cop, net_payable_cop, payable_cop, notes, status, created_at, created_by) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
           "?21, ?22, ?23, ?24, 'validated', ?25, ?26)");
  ins.bind(1, purchase_id).bind(2, tenant_id).bind(3, d.request_id).bind(4, number).bind(5, d.supplier_id);
  ins.bind(6, parties.supplier_name).bind(7, d.supplier_invoice_number).bind(8, parties.invoice_key);
  ins.bind(9, d.location_id);
  ins.bind(10, parties.location_name).bind(11, branch_id).bind(12, d.invoice_date).bind(13, d.delivered_at);
  ins.bind(14, payment_date).bind(15, plan.first_type).bind_optional(16, plan.first_method).bind_optional(17, due_at);
  ins.bind(18, f.subtotal).bind(19, f.tax).bind(20, f.gross).bind(21, f.total_withholding).bind(22, f.net);
  ins.bind(23, payable).bind_optional(24, d.notes.empty() ? std::nullopt : std::optional<std::string>(d.notes));
  ins.bind(25, now).bind(26, user_id).run();

  Stmt line_ins(db,
                "INSERT INTO purchase_lines (id, purchase_id, position, product_id, product_name, product_reference, "
                "barcode, quantity_milli, tax_applies, tax_rate_milli, unit_cost_before_tax_cop, subtotal_cop, "
                "tax_cop, total_cop) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  Stmt cost(db, "UPDATE products SET cost_price_cop = ?3 WHERE tenant_id = ?1 AND id = ?2");
  int position = 0;
  for (const auto& l : f.lines) {
    line_ins.reset();
    line_ins.bind(1, uuid_v4()).bind(2, purchase_id).bind(3, position++).bind(4, l.draft.product_id);
    line_ins.bind(5, l.product.name).bind(6, l.product.reference).bind(7, l.product.barcode);
    line_ins.bind(8, l.draft.quantity_milli).bind(9, l.draft.tax_applies).bind(10, l.draft.tax_rate_milli);
    line_ins.bind(11, l.draft.unit_cost_cop).bind(12, l.amounts.subtotal_cop).bind(13, l.amounts.tax_cop);
    line_ins.bind(14, l.amounts.total_cop).run();
    auto moved = ledger::adjust_stock(db, tenant_id, l.draft.product_id, d.location_id, l.draft.quantity_milli,
                                      "purchase", purchase_id, now, user_id);
    if (!moved) return moved.error();
    // The product's cost is what it was last bought for.
    cost.reset();
    cost.bind(1, tenant_id).bind(2, l.draft.product_id).bind(3, l.draft.unit_cost_cop).run();
  }

  Stmt w_ins(db,
             "INSERT INTO purchase_withholdings (id, tenant_id, purchase_id, position, concept, custom_name, "
             "percentage_milli, base_cop, value_cop) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  for (std::size_t i = 0; i < d.withholdings.size(); ++i) {
    const auto& w = d.withholdings[i];
    w_ins.reset();
    w_ins.bind(1, uuid_v4()).bind(2, tenant_id).bind(3, purchase_id).bind(4, static_cast<int>(i));
    w_ins.bind(5, w.kind).bind_optional(6, w.custom_name.empty() ? std::nullopt : std::optional<std::string>(w.custom_name));
    w_ins.bind(7, w.percentage_milli).bind(8, f.withheld[i].first).bind(9, f.withheld[i].second).run();
  }

  Stmt pay_ins(db,
               "INSERT INTO purchase_payments (id, purchase_id, position, payment_type, payment_method_id, "
               "payment_method_name, amount_cop, credit_days, payment_date, money_movement_id) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  position = 0;
  for (const auto& p : payments) {
    std::optional<std::string> movement_id;
    if (p.draft.payment_type == "credit") {
      Stmt payable_ins(db,
                       "INSERT INTO supplier_payables (id, tenant_id, supplier_id, purchase_id, purchase_number, "
                       "supplier_invoice_number, branch_id, issued_on, due_at, original_cop, created_at, created_by) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
      payable_ins.bind(1, uuid_v4()).bind(2, tenant_id).bind(3, d.supplier_id).bind(4, purchase_id);
      payable_ins.bind(5, number).bind(6, d.supplier_invoice_number).bind(7, branch_id).bind(8, d.invoice_date);
      payable_ins.bind(9, *due_at).bind(10, p.amount_cop).bind(11, now).bind(12, user_id).run();
    } else {
      ledger::MoneyMovement m;
      m.tenant_id = tenant_id;
      m.branch_id = branch_id;
      m.source_kind = "purchase";
      m.source_id = purchase_id;
      m.document_number = number;
      m.payment_method_id = p.draft.payment_method_id;
      m.payment_method_name = p.method_name;
      m.method_class = p.draft.payment_type == "cash" ? "cash" : "other";
      m.amount_cop = -p.amount_cop;
      // Registered now, so cash leaves the shift that is open now; the date
      // the supplier got the money stays on the purchase.
      m.occurred_at = now;
      m.created_by = user_id;
      movement_id = ledger::record_money_movement(db, m);
    }
    pay_ins.reset();
    pay_ins.bind(1, uuid_v4()).bind(2, purchase_id).bind(3, position++).bind(4, p.draft.payment_type);
    pay_ins.bind_optional(5, p.draft.payment_type == "credit" ? std::nullopt
                                                              : std::optional<std::string>(p.draft.payment_method_id));
    pay_ins.bind_optional(6, p.draft.payment_type == "credit" ? std::nullopt : std::optional<std::string>(p.method_name));
    pay_ins.bind(7, p.amount_cop).bind(8, p.draft.credit_days).bind(9, payment_date).bind_optional(10, movement_id);
    pay_ins.run();
  }

  return purchase_id;
}

class SqlitePurchasingStore final : public PurchasingStore {
 public:
  explicit SqlitePurchasingStore(sql::Pool& pool) : pool_(pool) {}

  Result<json> bootstrap(const std::string& tenant_id) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    json doc = json::object();
    json suppliers = json::array();
    Stmt s(*db,
           "SELECT id, name, identification_number, default_credit_days FROM suppliers "
           "WHERE tenant_id = ?1 ORDER BY lower(name), id");
    s.bind(1, tenant_id);
    while (s.step()) suppliers.push_back(supplier_json(s));
    doc["suppliers"] = std::move(suppliers);

    doc["locations"] = options(*db, "locations", tenant_id, false);
    doc["paymentMethods"] = options(*db, "payment_methods", tenant_id, true);
    for (auto& m : doc["paymentMethods"]) m["kind"] = payment_kind(m["name"].get<std::string>());
    // What each method is, as the commercial bootstrap says it: the page
    // offers only real money to pay suppliers.
    describe_payment_methods(doc["paymentMethods"], portfolio::credit_method_id(*db, tenant_id));

    json products = json::array();
    Stmt p(*db,
           "SELECT id, name, reference, barcode, cost_price_cop, tax_rate FROM products "
           "WHERE tenant_id = ?1 AND active = 1 ORDER BY position, name");
    p.bind(1, tenant_id);
    while (p.step())
      products.push_back({{"id", p.text(0)},
                          {"name", p.text(1)},
                          {"reference", p.text(2)},
                          {"barcode", p.text(3)},
                          {"costPriceCop", p.integer(4)},
                          {"taxRate", p.integer(5)}});
    doc["products"] = std::move(products);

    json recent = json::array();
    Stmt r(*db,
           "SELECT id FROM purchases WHERE tenant_id = ?1 AND status <> 'returned' "
           "ORDER BY created_at DESC, rowid DESC LIMIT 50");
    r.bind(1, tenant_id);
    std::vector<std::string> ids;
    while (r.step()) ids.push_back(r.text(0));
    for (const auto& id : ids)
      if (auto doc_of = purchase_json(*db, tenant_id, id)) recent.push_back(std::move(*doc_of));
    doc["recentPurchases"] = std::move(recent);
    return doc;
  }

  Result<json> create_supplier(const std::string& tenant_id, const std::string& user_id, const SupplierDraft& d,
                               const std::string& now) override {
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    Stmt dup(*db,
             "SELECT 1 FROM suppliers WHERE tenant_id = ?1 AND identification_type = ?2 AND "
             "upper(identification_number) = upper(?3)");
    dup.bind(1, tenant_id).bind(2, d.identification_type).bind(3, d.identification_number);
    if (dup.step())
      return failure(409, "Ya existe un proveedor con la identificación " + d.identification_number + ".");
    const std::string id = uuid_v4();
    Stmt ins(*db,
             "INSERT INTO suppliers (id, tenant_id, person_type, identification_type, name, identification_number, "
             "verification_digit, address, city, department, country, email, phone, default_credit_days, "
             "economic_activity_code, contact_name, vat_responsible, invoices_required, tax_responsibilities, notes, "
             "created_at, created_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
             "?16, ?17, ?18, ?19, ?20, ?21, ?22)");
    ins.bind(1, id).bind(2, tenant_id).bind(3, d.person_type).bind(4, d.identification_type).bind(5, d.name);
    ins.bind(6, d.identification_number).bind(7, d.verification_digit).bind(8, d.address).bind(9, d.city);
    ins.bind(10, d.department).bind(11, d.country).bind(12, d.email).bind(13, d.phone);
    ins.bind(14, d.default_credit_days).bind(15, d.economic_activity_code).bind(16, d.contact_name);
    ins.bind(17, d.vat_responsible).bind(18, d.invoices_required).bind(19, d.tax_responsibilities);
    ins.bind(20, d.notes).bind(21, now).bind(22, user_id).run();
    tx.commit();
    return json{{"id", id},
                {"name", d.name},
                {"identificationNumber", d.identification_number},
                {"defaultCreditDays", d.default_credit_days > 0 ? json(d.default_credit_days) : json(nullptr)},
                {"personType", d.person_type},
                {"identificationType", d.identification_type},
                {"verificationDigit", d.verification_digit},
                {"address", d.address},
                {"city", d.city},
                {"department", d.department},
                {"country", d.country},
                {"email", d.email},
                {"phone", d.phone},
                {"economicActivityCode", d.economic_activity_code},
                {"contactName", d.contact_name},
                {"vatResponsible", d.vat_responsible},
                {"invoicesRequired", d.invoices_required},
                {"taxResponsibilities", d.tax_responsibilities},
                {"notes", d.notes}};
  }

  Result<SavedPurchase> create_purchase(const std::string& tenant_id, const std::string& user_id,
                                        const PurchaseDraft& d, const std::string& now) override {
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    // A retry of a purchase that was already received answers it again, even
    // though its invoice now counts as registered.
    if (auto existing = purchase_by_request(*db, tenant_id, d.request_id)) {
      auto doc = purchase_json(*db, tenant_id, *existing);
      return SavedPurchase{std::move(*doc), true};
    }
    auto parties = resolve_parties(*db, tenant_id, d);
    if (!parties) return parties.error();
    auto figures = price_purchase(*db, tenant_id, d);
    if (!figures) return figures.error();
    auto plan = plan_payments(*db, tenant_id, d, figures->net, bogota_date(now));
    if (!plan) return plan.error();
    auto written = write_purchase(*db, {tenant_id, user_id, now}, d, *parties, *figures, *plan);
    if (!written) return written.error();
    auto doc = purchase_json(*db, tenant_id, *written);
    tx.commit();
    return SavedPurchase{std::move(*doc), false};
  }

  Result<json> list_purchases(const std::string& tenant_id, const PurchaseFilter& f) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    Stmt s(*db,
           "SELECT id FROM purchases WHERE tenant_id = ?1 AND (?2 = '' OR invoice_date >= ?2) "
           "AND (?3 = '' OR invoice_date <= ?3) AND (?4 = '' OR supplier_id = ?4) "
           "ORDER BY invoice_date DESC, created_at DESC, rowid DESC LIMIT ?5");
    s.bind(1, tenant_id).bind(2, f.from).bind(3, f.to).bind(4, f.supplier_id).bind(5, f.limit);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    json out = json::array();
    for (const auto& id : ids)
      if (auto doc = purchase_json(*db, tenant_id, id)) out.push_back(std::move(*doc));
    return json{{"purchases", std::move(out)}};
  }

  Result<json> record_remittance(const std::string& tenant_id, const std::string& user_id,
                                 const std::string& withholding_id, const RemittanceDraft& r,
                                 const std::string& now) override {
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    Stmt cur(*db, "SELECT remittance_status FROM purchase_withholdings WHERE tenant_id = ?1 AND id = ?2");
    cur.bind(1, tenant_id).bind(2, withholding_id);
    if (!cur.step()) return failure(404, "No encontramos la retención.");
    if (cur.text(0) == "remitted" && r.status == "unremitted")
      return failure(409, "Una retención remitida no se puede marcar como no remitida.");
    Stmt up(*db,
            "UPDATE purchase_withholdings SET remittance_status = ?3, remittance_reference = ?4, "
            "remittance_recorded_at = ?5, remittance_recorded_by = ?6 WHERE tenant_id = ?1 AND id = ?2");
    up.bind(1, tenant_id).bind(2, withholding_id).bind(3, r.status).bind(4, r.reference).bind(5, now);
    up.bind(6, user_id).run();
    Stmt log(*db,
             "INSERT INTO purchase_withholding_declarations (id, tenant_id, withholding_id, status, reference, "
             "recorded_at, recorded_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    log.bind(1, uuid_v4()).bind(2, tenant_id).bind(3, withholding_id).bind(4, r.status).bind(5, r.reference);
    log.bind(6, now).bind(7, user_id).run();
    Stmt w(*db, std::string("SELECT ") + kWithholdingColumns + " FROM purchase_withholdings WHERE id = ?1");
    w.bind(1, withholding_id);
    w.step();
    json doc = withholding_json(w);
    tx.commit();
    return doc;
  }

 private:
  static json options(Db& db, const char* table, const std::string& tenant_id, bool with_default) {
    Stmt s(db, std::string("SELECT id, name, is_default FROM ") + table +
                   " WHERE tenant_id = ?1 AND active = 1 ORDER BY position, name");
    s.bind(1, tenant_id);
    json out = json::array();
    while (s.step()) {
      json item = {{"id", s.text(0)}, {"name", s.text(1)}};
      if (with_default) item["isDefault"] = s.integer(2) != 0;
      out.push_back(std::move(item));
    }
    return out;
  }

  sql::Pool& pool_;
};

}  // namespace

std::shared_ptr<PurchasingStore> make_sqlite_purchasing_store(sql::Pool& pool) {
  return std::make_shared<SqlitePurchasingStore>(pool);
}

void demo_seed(sql::Db& db, const TenantSetup& setup) {
  struct DemoSupplier {
    const char* name;
    const char* identification;
    const char* digit;
    const char* city;
    const char* department;
    int credit_days;
  };
  const DemoSupplier suppliers[] = {
      {"Distribuidora Andina de Alimentos S.A.S.", "900456123", "4", "Bogotá", "Cundinamarca", 30},
      {"Lácteos La Pradera S.A.S.", "901223344", "1", "Chía", "Cundinamarca", 15},
      {"Comercializadora Aseo Hogar Ltda.", "830987654", "2", "Medellín", "Antioquia", 0},
  };
  Stmt ins(db,
           "INSERT INTO suppliers (id, tenant_id, person_type, identification_type, name, identification_number, "
           "verification_digit, address, city, department, country, email, phone, default_credit_days, "
           "economic_activity_code, contact_name, vat_responsible, invoices_required, tax_responsibilities, notes, "
           "created_at, created_by) VALUES (?1, ?2, 'legal', 'nit', ?3, ?4, ?5, '', ?6, ?7, 'Colombia', '', '', ?8, "
           "'', '', 1, 1, '', '', ?9, '')");
  for (const auto& s : suppliers) {
    ins.reset();
    ins.bind(1, uuid_v4()).bind(2, setup.id).bind(3, s.name).bind(4, s.identification).bind(5, s.digit);
    ins.bind(6, s.city).bind(7, s.department).bind(8, s.credit_days).bind(9, "2026-01-01T00:00:00.000+00:00");
    ins.run();
  }
}

}  // namespace qpos::service::purchasing
