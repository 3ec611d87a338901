#include "modules/remittances/remittance_books.h"

#include "common/crypto.h"
#include "ledger/ledger.h"
#include "modules/sales/sale_methods.h"
#include "common/document_type.h"

namespace qpos::service::remittances {
namespace {
using nlohmann::json;

constexpr const char* kNoteMethodName = "Nota crédito interna";

}  // namespace

std::vector<RefundMethod> refund_methods(sql::Db& db, const std::string& tenant_id) {
  std::string credit_method;
  {
    sql::Stmt s(db, "SELECT credit_settings FROM tenant_settings WHERE tenant_id = ?1");
    s.bind(1, tenant_id);
    if (s.step()) {
      auto settings = json::parse(s.text(0), nullptr, false);
      if (settings.is_object() && settings.contains("paymentMethodId") && settings["paymentMethodId"].is_string())
        credit_method = settings["paymentMethodId"].get<std::string>();
    }
  }
  std::vector<RefundMethod> out;
  for (const auto& m : sales::sale_methods(db, tenant_id, credit_method)) {
    if (m.role == sales::MethodRole::Cash) out.push_back({m.id, m.name, true});
    else if (m.role == sales::MethodRole::Other) out.push_back({m.id, m.name, false});
  }
  return out;
}

namespace {

json cancellation_json(sql::Db& db, const std::string& tenant_id, const std::string& sale_id) {
  sql::Stmt s(db,
                 "SELECT sale_number, credit_note_number, credit_note_cop, internal_note, created_at, created_by, "
                 "refund_methods FROM sale_cancellations WHERE tenant_id = ?1 AND sale_id = ?2");
  s.bind(1, tenant_id).bind(2, sale_id);
  if (!s.step()) return nullptr;
  auto methods = json::parse(s.text(6), nullptr, false);
  return {{"saleId", sale_id},
          {"number", s.text(0)},
          {"creditNoteNumber", s.is_null(1) ? json(nullptr) : json(s.text(1))},
          {"creditNoteCop", s.integer(2)},
          {"internalNote", s.text(3)},
          {"createdAt", s.text(4)},
          {"createdBy", s.text(5)},
          {"refundMethods", methods.is_array() ? methods : json::array()}};
}

void issue_credit_note(sql::Db& db, const Actor& actor, const SaleMoney& sale, const std::string& number,
                       std::int64_t amount_cop) {
  sql::Stmt s(db,
                 "INSERT INTO sales_credit_notes (id, tenant_id, customer_id, number, amount_cop, balance_cop, "
                 "source_sale_id, issued_at, used_by_sale_id) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, NULL)");
  s.bind(1, uuid_v4()).bind(2, actor.tenant_id).bind(3, sale.customer_id).bind(4, number).bind(5, amount_cop);
  s.bind(6, sale.id).bind(7, actor.now).run();
}

}  // namespace

std::optional<SaleMoney> sale_money(sql::Db& db, const std::string& tenant_id, const std::string& sale_id) {
  SaleMoney m;
  {
    sql::Stmt s(db,
                   "SELECT id, number, status, document_type, customer_id, customer_name, customer_document_number, "
                   "branch_id, location_id, location_name, COALESCE(receivable_id, ''), total_cop FROM sales "
                   "WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, tenant_id).bind(2, sale_id);
    if (!s.step()) return std::nullopt;
    m = {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6),
         s.text(7), s.text(8), s.text(9), s.text(10)};
    m.total_cop = s.integer(11);
  }
  {
    sql::Stmt s(db,
                   "SELECT COALESCE(SUM(CASE WHEN method_class IN ('cash', 'other') THEN amount_cop ELSE 0 END), 0), "
                   "COALESCE(SUM(CASE WHEN method_class = 'advance' THEN amount_cop ELSE 0 END), 0) "
                   "FROM sale_payments WHERE sale_id = ?1");
    s.bind(1, sale_id);
    s.step();
    m.refundable_cop = s.integer(0);
    m.advance_restored_cop = s.integer(1);
  }
  {
    // A credit note pays as an "other" method but handed over no money: it
    // gets its balance back instead.
    sql::Stmt s(db,
                   "SELECT COALESCE(SUM(amount_cop), 0) FROM sales_credit_notes WHERE tenant_id = ?1 "
                   "AND used_by_sale_id = ?2");
    s.bind(1, tenant_id).bind(2, sale_id);
    s.step();
    m.refundable_cop -= s.integer(0);
  }
  if (!m.receivable_id.empty()) {
    sql::Stmt s(db, "SELECT paid_cop, total_due_cop - paid_cop FROM receivables WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, tenant_id).bind(2, m.receivable_id);
    if (s.step()) {
      m.refundable_cop += s.integer(0);
      m.collected_cop = s.integer(0);
      m.remaining_cop = s.integer(1);
    }
  }
  {
    sql::Stmt s(db, "SELECT 1 FROM sales_returns WHERE tenant_id = ?1 AND sale_id = ?2 LIMIT 1");
    s.bind(1, tenant_id).bind(2, sale_id);
    m.has_returns = s.step();
  }
  {
    sql::Stmt s(db,
                   "SELECT 1 FROM money_movements mm JOIN cash_register_sessions c ON c.id = mm.cash_session_id "
                   "WHERE mm.tenant_id = ?1 AND mm.source_kind = 'sale' AND mm.source_id = ?2 "
                   "AND c.status = 'closed' LIMIT 1");
    s.bind(1, tenant_id).bind(2, sale_id);
    m.closed_by_shift = s.step();
  }
  {
    sql::Stmt s(db,
                   "SELECT o.number FROM sale_corrections c JOIN sales o ON o.id = c.sale_id "
                   "WHERE c.tenant_id = ?1 AND c.replacement_sale_id = ?2");
    s.bind(1, tenant_id).bind(2, sale_id);
    if (s.step()) m.original_number = s.text(0);
  }
  {
    sql::Stmt s(db, "SELECT COUNT(*) FROM sale_corrections WHERE tenant_id = ?1 AND sale_id = ?2");
    s.bind(1, tenant_id).bind(2, sale_id);
    s.step();
    m.revision = s.integer(0);
  }
  return m;
}

std::string correction_mode(const SaleMoney& sale) {
  if (document_type_from_key(sale.document_type) == DocumentType::Electronic) return "fiscal";
  if (sale.has_returns) return "protected";
  // A closed shift counted its money, and collections on its debt are
  // receipts of their own: neither is rewritten, the remittance is replaced.
  if (sale.closed_by_shift || sale.collected_cop > 0) return "replacement";
  return "direct";
}

json correction_context(const SaleMoney& sale) {
  const std::string mode = correction_mode(sale);
  std::string reason;
  if (mode == "fiscal") reason = "Las facturas electrónicas se ajustan con una nota crédito referenciada.";
  if (mode == "protected")
    reason = "Esta remisión tiene devoluciones registradas. Concilia sus documentos desde Devoluciones.";
  return {{"mode", mode},
          {"reason", reason},
          {"originalNumber", sale.original_number.empty() ? json(nullptr) : json(sale.original_number)},
          {"refundableCop", sale.refundable_cop},
          {"creditNoteAllowed", true},
          {"remainingCop", sale.remaining_cop},
          {"advanceRestoredCop", sale.advance_restored_cop}};
}

json void_preview(const SaleMoney& sale) {
  return {{"refundableCop", sale.refundable_cop},
          {"creditNoteAllowed", true},
          {"advanceRestoredCop", sale.advance_restored_cop}};
}

Result<json> void_remittance(sql::Db& db, const Actor& actor, const std::string& sale_id, const VoidRequest& req) {
  {
    sql::Stmt s(db, "SELECT sale_id, content_hash FROM sale_cancellations WHERE tenant_id = ?1 AND request_id = ?2");
    s.bind(1, actor.tenant_id).bind(2, req.request_id);
    if (s.step()) {
      if (s.text(0) != sale_id || s.text(1) != req.content_hash)
        return failure(409, "Esta anulación ya se registró con otros datos. Vuelve a abrir la factura.");
      return cancellation_json(db, actor.tenant_id, sale_id);
    }
  }
  auto sale = sale_money(db, actor.tenant_id, sale_id);
  if (!sale) return failure(404, "No encontramos la venta.");
  if (document_type_from_key(sale->document_type) == DocumentType::Electronic)
    return failure(409, "Para anular una factura electrónica se requiere una nota crédito referenciada.");
  if (sale->status == "cancelled") return failure(409, sale->number + " ya está anulada.");
  if (sale->has_returns)
    return failure(409, sale->number + " tiene devoluciones registradas; concilia sus documentos antes de anularla.");
  if (req.expected_total_cop != sale->total_cop)
    return failure(409, "La factura cambió mientras la revisabas. Vuelve a abrirla y revisa su estado.");
  const auto methods = refund_methods(db, actor.tenant_id);
  if (auto plan = check_refund_plan(req.refund_plan, sale->refundable_cop, methods, true); !plan) return plan.error();
  bool cash_back = false;
  for (const auto& item : req.refund_plan)
    for (const auto& m : methods)
      if (!item.credit_note && m.id == item.payment_method_id && m.cash) cash_back = true;
  if (cash_back && !ledger::open_cash_shift(db, actor.tenant_id, sale->branch_id))
    return failure(409, "Abre la caja de la sucursal para devolver el efectivo; la salida queda en el turno abierto.");

  {
    sql::Stmt s(db, "UPDATE sales SET status = 'cancelled' WHERE tenant_id = ?1 AND id = ?2 AND status <> 'cancelled'");
    s.bind(1, actor.tenant_id).bind(2, sale->id).run();
    if (db.changes() != 1) return failure(409, sale->number + " ya está anulada.");
  }
  {
    sql::Stmt s(db, "SELECT product_id, quantity_milli FROM sale_lines WHERE sale_id = ?1 ORDER BY position");
    s.bind(1, sale->id);
    while (s.step()) {
      auto restocked = ledger::adjust_stock(db, actor.tenant_id, s.text(0), sale->location_id, s.integer(1), "sale_void",
                                            sale->id, actor.now, actor.user_id);
      if (!restocked) return restocked.error();
    }
  }
  // The debt of the remittance is annulled; what was collected on it is
  // handed back through the plan.
  if (!sale->receivable_id.empty() && sale->remaining_cop > 0) {
    auto settled = ledger::settle_receivable(db, actor.tenant_id, sale->receivable_id, sale->remaining_cop);
    if (!settled) return settled.error();
  }
  ledger::reverse_advance_applications(db, actor.tenant_id, sale->id, actor.now);
  {
    // Credit notes that paid for it recover their balance.
    sql::Stmt s(db,
                   "UPDATE sales_credit_notes SET balance_cop = amount_cop, used_by_sale_id = NULL "
                   "WHERE tenant_id = ?1 AND used_by_sale_id = ?2");
    s.bind(1, actor.tenant_id).bind(2, sale->id).run();
  }

  json refunds = json::array();
  std::string note_number;
  std::int64_t note_cop = 0;
  for (const auto& item : req.refund_plan) {
    if (item.credit_note) {
      note_cop += item.amount_cop;
      refunds.push_back({{"method", kNoteMethodName}, {"amountCop", item.amount_cop}, {"reference", item.reference}});
      continue;
    }
    const RefundMethod* method = nullptr;
    for (const auto& m : methods)
      if (m.id == item.payment_method_id) method = &m;
    ledger::MoneyMovement money;
    money.tenant_id = actor.tenant_id;
    money.branch_id = sale->branch_id;
    money.source_kind = "sale_correction";
    money.source_id = sale->id;
    money.document_number = sale->number;
    money.document_type = DocumentType::Remittance;
    money.payment_method_id = method->id;
    money.payment_method_name = method->name;
    money.method_class = method->cash ? "cash" : "other";
    money.amount_cop = -item.amount_cop;
    money.occurred_at = actor.now;
    money.created_by = actor.user_id;
    money.customer_id = sale->customer_id;
    ledger::record_money_movement(db, money);
    refunds.push_back({{"method", method->name}, {"amountCop", item.amount_cop}, {"reference", item.reference}});
  }
  if (note_cop > 0) {
    note_number = "NC-" + std::to_string(ledger::next_document_number(db, actor.tenant_id, "sales_credit_note"));
    issue_credit_note(db, actor, *sale, note_number, note_cop);
  }
  {
    sql::Stmt s(db,
                   "INSERT INTO sale_cancellations (sale_id, tenant_id, request_id, content_hash, sale_number, "
                   "credit_note_number, credit_note_cop, internal_note, created_at, created_by, created_by_id, "
                   "refund_methods) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    s.bind(1, sale->id).bind(2, actor.tenant_id).bind(3, req.request_id).bind(4, req.content_hash);
    s.bind(5, sale->number);
    if (note_number.empty()) s.bind_null(6);
    else s.bind(6, note_number);
    s.bind(7, note_cop).bind(8, req.internal_note).bind(9, actor.now).bind(10, actor.user_name);
    s.bind(11, actor.user_id).bind(12, refunds.dump()).run();
  }
  return cancellation_json(db, actor.tenant_id, sale->id);
}

json cancellations(sql::Db& db, const std::string& tenant_id) {
  sql::Stmt s(db,
                 "SELECT sale_id, internal_note, created_at, created_by, refund_methods FROM sale_cancellations "
                 "WHERE tenant_id = ?1 ORDER BY created_at DESC");
  s.bind(1, tenant_id);
  json out = json::array();
  while (s.step()) {
    auto methods = json::parse(s.text(4), nullptr, false);
    out.push_back({{"sale_id", s.text(0)},
                   {"internal_note", s.text(1)},
                   {"created_at", s.text(2)},
                   {"created_by", s.text(3)},
                   {"refund_methods", methods.is_array() ? methods : json::array()}});
  }
  return out;
}

}  // namespace qpos::service::remittances
