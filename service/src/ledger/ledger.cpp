#include "ledger/ledger.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "common/crypto.h"
#include "ledger/ledger_module.h"

namespace qpos::service::ledger {

std::string record_money_movement(sql::Db& db, const MoneyMovement& m) {
  std::string id = uuid_v7();
  sql::Stmt s(db,
                 "INSERT INTO money_movements (id, tenant_id, branch_id, source_kind, source_id, "
                 "document_number, document_type, payment_method_id, payment_method_name, method_class, "
                 "amount_cop, occurred_at, business_date, created_by, customer_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  s.bind(1, id).bind(2, m.tenant_id).bind(3, m.branch_id).bind(4, m.source_kind).bind(5, m.source_id);
  s.bind(6, m.document_number).bind(7, m.document_type ? ledger_document_type(*m.document_type) : "");
  s.bind(8, m.payment_method_id);
  s.bind(9, m.payment_method_name).bind(10, m.method_class).bind(11, m.amount_cop);
  s.bind(12, m.occurred_at).bind(13, bogota_date(m.occurred_at)).bind(14, m.created_by);
  s.bind(15, m.customer_id).run_later();
  return id;
}

std::vector<MoneyMovement> unclaimed_money_movements(sql::Db& db, const std::string& tenant_id,
                                                     const std::string& branch_id) {
  sql::Stmt s(db,
                 "SELECT tenant_id, branch_id, source_kind, source_id, document_number, document_type, "
                 "payment_method_id, payment_method_name, method_class, amount_cop, occurred_at, created_by, "
                 "customer_id FROM money_movements WHERE tenant_id = ?1 AND branch_id = ?2 "
                 "AND cash_session_id IS NULL ORDER BY occurred_at, rowid");
  s.bind(1, tenant_id).bind(2, branch_id);
  std::vector<MoneyMovement> out;
  while (s.step()) {
    MoneyMovement m;
    m.tenant_id = s.text(0);
    m.branch_id = s.text(1);
    m.source_kind = s.text(2);
    m.source_id = s.text(3);
    m.document_number = s.text(4);
    m.document_type = document_type_from_ledger(s.text(5));
    m.payment_method_id = s.text(6);
    m.payment_method_name = s.text(7);
    m.method_class = s.text(8);
    m.amount_cop = s.integer(9);
    m.occurred_at = s.text(10);
    m.created_by = s.text(11);
    m.customer_id = s.text(12);
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::int64_t> adjust_stock(sql::Db& db, const std::string& tenant_id, const std::string& product_id,
                                  const std::string& location_id, std::int64_t delta_milli,
                                  const std::string& source_kind, const std::string& source_id,
                                  const std::string& occurred_at, const std::string& created_by,
                                  BelowZero below_zero) {
  auto after = adjust_stocks(db, tenant_id, location_id, {{product_id, delta_milli}}, source_kind, source_id,
                             occurred_at, created_by, below_zero);
  if (!after) return after.error();
  return after->front();
}

Result<std::vector<std::int64_t>> adjust_stocks(sql::Db& db, const std::string& tenant_id,
                                                const std::string& location_id,
                                                const std::vector<StockChange>& changes,
                                                const std::string& source_kind, const std::string& source_id,
                                                const std::string& occurred_at, const std::string& created_by,
                                                BelowZero below_zero) {
  // The check and the change are one statement: a movement beside others
  // (sql::beside_others) holds the row from there to its commit, and the
  // other one sees what it left. Never stocked there counts as none.
  std::deque<sql::Stmt> sent;
  std::vector<bool> checked;
  for (const auto& change : changes) {
    const bool refuse = change.delta_milli < 0 && below_zero == BelowZero::Refuse;
    checked.push_back(refuse);
    auto& s = refuse ? sent.emplace_back(db,
                                         "UPDATE product_stock SET quantity_milli = quantity_milli + ?3 "
                                         "WHERE product_id = ?1 AND location_id = ?2 AND quantity_milli + ?3 >= 0 "
                                         "RETURNING quantity_milli")
                     : sent.emplace_back(db,
                                         "INSERT INTO product_stock (product_id, location_id, quantity_milli) "
                                         "VALUES (?1, ?2, ?3) ON CONFLICT (product_id, location_id) DO UPDATE SET "
                                         "quantity_milli = product_stock.quantity_milli + excluded.quantity_milli "
                                         "RETURNING quantity_milli");
    s.bind(1, change.product_id).bind(2, location_id).bind(3, change.delta_milli).send();
  }
  std::vector<std::int64_t> after;
  after.reserve(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto& s = sent[i];
    if (!s.step()) {
      if (checked[i])
        return failure(409,
                       "No hay existencias suficientes para este movimiento. Actualiza el inventario e intenta de nuevo.");
      throw std::runtime_error("stock not recorded");
    }
    after.push_back(s.integer(0));
    s.run();
  }
  sent.clear();
  sql::Stmt rec(db,
                "INSERT INTO stock_ledger (tenant_id, product_id, location_id, delta_milli, "
                "quantity_after_milli, source_kind, source_id, occurred_at, created_by) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  for (std::size_t i = 0; i < changes.size(); ++i) {
    rec.reset();
    rec.bind(1, tenant_id).bind(2, changes[i].product_id).bind(3, location_id).bind(4, changes[i].delta_milli);
    rec.bind(5, after[i]).bind(6, source_kind).bind(7, source_id).bind(8, occurred_at).bind(9, created_by);
    rec.run_later();
  }
  return after;
}

std::string customer_balance_key(const std::string& tenant_id, const std::string& customer_id) {
  return "customer-balance:" + tenant_id + ":" + customer_id;
}

std::int64_t stock_on_hand(sql::Db& db, const std::string& product_id, const std::string& location_id) {
  sql::Stmt s(db, "SELECT quantity_milli FROM product_stock WHERE product_id = ?1 AND location_id = ?2");
  s.bind(1, product_id).bind(2, location_id);
  return s.step() ? s.integer(0) : 0;
}

std::int64_t next_document_number(sql::Db& db, const std::string& tenant_id, const std::string& series) {
  return NextNumber(db, tenant_id, series).number();
}

NextNumber::NextNumber(sql::Db& db, const std::string& tenant_id, const std::string& series)
    : taken_(db,
             "INSERT INTO document_counters (tenant_id, series, last_number) VALUES (?1, ?2, 1) "
             "ON CONFLICT (tenant_id, series) DO UPDATE SET last_number = document_counters.last_number + 1 "
             "RETURNING last_number") {
  // One statement whether or not the series has its row yet: the counter is
  // always taken here, before anything sent after it.
  taken_.bind(1, tenant_id).bind(2, series).send();
}

std::int64_t NextNumber::number() {
  if (!number_) {
    if (!taken_.step()) throw std::runtime_error("document number not taken");
    number_ = taken_.integer(0);
    taken_.run();
  }
  return *number_;
}

std::string open_receivable(sql::Db& db, const Receivable& r) {
  std::string id = r.id.empty() ? uuid_v7() : r.id;
  const std::int64_t total = r.principal_cop + r.interest_cop;
  sql::Stmt s(db,
                 "INSERT INTO receivables (id, tenant_id, customer_id, sale_id, sale_number, branch_id, issued_at, "
                 "due_at, installment_count, principal_cop, interest_cop, total_due_cop, paid_cop, created_by) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13)");
  s.bind(1, id).bind(2, r.tenant_id).bind(3, r.customer_id).bind(4, r.sale_id).bind(5, r.sale_number);
  s.bind(6, r.branch_id).bind(7, r.issued_at).bind(8, r.due_at).bind(9, r.installment_count);
  s.bind(10, r.principal_cop).bind(11, r.interest_cop).bind(12, total).bind(13, r.created_by).run_later();
  sql::Stmt c(db,
                 "UPDATE customers SET outstanding_balance_cop = outstanding_balance_cop + ?3 "
                 "WHERE tenant_id = ?1 AND id = ?2");
  c.bind(1, r.tenant_id).bind(2, r.customer_id).bind(3, total).run_later();
  return id;
}

Result<std::int64_t> settle_receivable(sql::Db& db, const std::string& tenant_id,
                                       const std::string& receivable_id, std::int64_t amount_cop) {
  sql::Stmt s(db,
                 "SELECT customer_id, total_due_cop - paid_cop FROM receivables WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, receivable_id);
  if (!s.step()) return failure(404, "No encontramos la cuenta por cobrar.");
  const std::string customer = s.text(0);
  const std::int64_t balance = s.integer(1);
  if (amount_cop <= 0) return failure(400, "El valor debe ser mayor que cero.");
  if (amount_cop > balance) return failure(409, "El valor supera el saldo pendiente de la cuenta.");
  sql::Stmt u(db, "UPDATE receivables SET paid_cop = paid_cop + ?3 WHERE tenant_id = ?1 AND id = ?2");
  u.bind(1, tenant_id).bind(2, receivable_id).bind(3, amount_cop).run();
  sql::Stmt c(db,
                 "UPDATE customers SET outstanding_balance_cop = outstanding_balance_cop - ?3 "
                 "WHERE tenant_id = ?1 AND id = ?2");
  c.bind(1, tenant_id).bind(2, customer).bind(3, amount_cop).run();
  return balance - amount_cop;
}

Result<std::int64_t> reopen_receivable(sql::Db& db, const std::string& tenant_id,
                                       const std::string& receivable_id, std::int64_t amount_cop) {
  sql::Stmt s(db,
                 "SELECT customer_id, paid_cop, total_due_cop - paid_cop FROM receivables "
                 "WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, receivable_id);
  if (!s.step()) return failure(404, "No encontramos la cuenta por cobrar.");
  const std::string customer = s.text(0);
  const std::int64_t paid = s.integer(1);
  const std::int64_t balance = s.integer(2);
  if (amount_cop <= 0) return failure(400, "El valor debe ser mayor que cero.");
  if (amount_cop > paid) return failure(409, "El valor supera lo abonado a la cuenta.");
  sql::Stmt u(db, "UPDATE receivables SET paid_cop = paid_cop - ?3 WHERE tenant_id = ?1 AND id = ?2");
  u.bind(1, tenant_id).bind(2, receivable_id).bind(3, amount_cop).run();
  sql::Stmt c(db,
                 "UPDATE customers SET outstanding_balance_cop = outstanding_balance_cop + ?3 "
                 "WHERE tenant_id = ?1 AND id = ?2");
  c.bind(1, tenant_id).bind(2, customer).bind(3, amount_cop).run();
  return balance + amount_cop;
}

std::int64_t customer_advance_balance(sql::Db& db, const std::string& tenant_id,
                                      const std::string& customer_id) {
  sql::Stmt s(db,
                 "SELECT COALESCE(SUM(CASE kind WHEN 'received' THEN amount_cop ELSE -amount_cop END), 0) "
                 "FROM customer_advance_ledger WHERE tenant_id = ?1 AND customer_id = ?2 AND reversed_at IS NULL");
  s.bind(1, tenant_id).bind(2, customer_id);
  s.step();
  return s.integer(0);
}

std::int64_t reverse_advance_applications(sql::Db& db, const std::string& tenant_id, const std::string& sale_id,
                                          const std::string& reversed_at) {
  sql::Stmt s(db,
                 "SELECT COALESCE(SUM(amount_cop), 0) FROM customer_advance_ledger WHERE tenant_id = ?1 "
                 "AND sale_id = ?2 AND kind = 'applied' AND reversed_at IS NULL");
  s.bind(1, tenant_id).bind(2, sale_id);
  s.step();
  const std::int64_t restored = s.integer(0);
  sql::Stmt u(db,
                 "UPDATE customer_advance_ledger SET reversed_at = ?3 WHERE tenant_id = ?1 AND sale_id = ?2 "
                 "AND kind = 'applied' AND reversed_at IS NULL");
  u.bind(1, tenant_id).bind(2, sale_id).bind(3, reversed_at).run();
  return restored;
}

Result<std::string> record_advance_movement(sql::Db& db, const AdvanceMovement& m) {
  if (m.kind != "received" && m.kind != "applied" && m.kind != "refunded")
    return failure(400, "Movimiento de anticipo desconocido.");
  if (m.amount_cop <= 0) return failure(400, "El valor debe ser mayor que cero.");
  if (m.kind != "received" && customer_advance_balance(db, m.tenant_id, m.customer_id) < m.amount_cop)
    return failure(409, "El anticipo disponible del cliente no alcanza para este valor.");
  std::string id = uuid_v4();
  const std::int64_t number = next_document_number(db, m.tenant_id, "advance:" + m.kind);
  sql::Stmt s(db,
                 "INSERT INTO customer_advance_ledger (id, tenant_id, customer_id, kind, amount_cop, number, "
                 "payment_method_id, payment_method_name, reference, sale_id, sale_number, branch_id, "
                 "effective_on, created_at, created_by) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  s.bind(1, id).bind(2, m.tenant_id).bind(3, m.customer_id).bind(4, m.kind).bind(5, m.amount_cop);
  s.bind(6, number).bind(7, m.payment_method_id).bind(8, m.payment_method_name).bind(9, m.reference);
  s.bind(10, m.sale_id).bind(11, m.sale_number).bind(12, m.branch_id);
  s.bind(13, m.effective_on.empty() ? bogota_date(m.created_at) : m.effective_on);
  s.bind(14, m.created_at).bind(15, m.created_by).run();
  return id;
}

std::optional<OpenCashShift> open_cash_shift(sql::Db& db, const std::string& tenant_id,
                                             const std::string& branch_id) {
  sql::Stmt s(db,
                 "SELECT id, business_date, opened_by FROM cash_register_sessions "
                 "WHERE tenant_id = ?1 AND branch_id = ?2 AND status = 'open'");
  s.bind(1, tenant_id).bind(2, branch_id);
  if (!s.step()) return std::nullopt;
  return OpenCashShift{s.text(0), s.text(1), s.text(2)};
}


}  // namespace qpos::service::ledger

namespace qpos::service {

ServiceModule ledger_module() {
  ServiceModule m;
  m.name = "ledger";
  m.schema = R"sql(
CREATE TABLE IF NOT EXISTS money_movements (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  branch_id TEXT NOT NULL,
  source_kind TEXT NOT NULL,
  source_id TEXT NOT NULL,
  document_number TEXT NOT NULL,
  document_type TEXT NOT NULL,
  payment_method_id TEXT NOT NULL,
  payment_method_name TEXT NOT NULL,
  method_class TEXT NOT NULL CHECK (method_class IN ('cash', 'other', 'credit', 'advance')),
  amount_cop INTEGER NOT NULL,
  occurred_at TEXT NOT NULL,
  business_date TEXT NOT NULL,
  created_by TEXT NOT NULL,
  customer_id TEXT NOT NULL,
  cash_session_id TEXT
);
CREATE INDEX IF NOT EXISTS money_movements_branch_idx
  ON money_movements(tenant_id, branch_id, cash_session_id, occurred_at);
CREATE INDEX IF NOT EXISTS money_movements_source_idx ON money_movements(tenant_id, source_kind, source_id);
CREATE TABLE IF NOT EXISTS stock_ledger (
  id INTEGER PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  product_id TEXT NOT NULL,
  location_id TEXT NOT NULL,
  delta_milli INTEGER NOT NULL,
  quantity_after_milli INTEGER NOT NULL,
  source_kind TEXT NOT NULL,
  source_id TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  created_by TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS stock_ledger_product_idx ON stock_ledger(tenant_id, product_id, occurred_at);
CREATE TABLE IF NOT EXISTS receivables (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  customer_id TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  sale_number TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  issued_at TEXT NOT NULL,
  due_at TEXT NOT NULL,
  installment_count INTEGER NOT NULL,
  principal_cop INTEGER NOT NULL,
  interest_cop INTEGER NOT NULL,
  total_due_cop INTEGER NOT NULL,
  paid_cop INTEGER NOT NULL CHECK (paid_cop >= 0 AND paid_cop <= total_due_cop),
  created_by TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS receivables_customer_idx ON receivables(tenant_id, customer_id, issued_at);
CREATE TABLE IF NOT EXISTS customer_advance_ledger (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  customer_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('received', 'applied', 'refunded')),
  amount_cop INTEGER NOT NULL CHECK (amount_cop > 0),
  number INTEGER NOT NULL,
  payment_method_id TEXT NOT NULL,
  payment_method_name TEXT NOT NULL,
  reference TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  sale_number TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  cash_session_id TEXT,
  effective_on TEXT NOT NULL,
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL,
  reversed_at TEXT
);
CREATE INDEX IF NOT EXISTS customer_advance_ledger_customer_idx
  ON customer_advance_ledger(tenant_id, customer_id, created_at);
CREATE TABLE IF NOT EXISTS document_counters (
  tenant_id TEXT NOT NULL,
  series TEXT NOT NULL,
  last_number INTEGER NOT NULL,
  PRIMARY KEY (tenant_id, series)
);
)sql";
  return m;
}

}  // namespace qpos::service
