// Supplier payables, payments, returns and performance on the SQL back end.
#include <algorithm>
#include <cmath>
#include <map>

#include "common/crypto.h"
#include "common/json_fields.h"
#include "common/dates.h"
#include "common/text.h"
#include "ledger/ledger.h"
#include "modules/portfolio/portfolio_common.h"
#include "modules/purchasing/purchase_math.h"
#include "modules/supplier_accounts/supplier_store.h"
#include "store/db.h"

namespace qpos::service::supplier_accounts {
namespace {
using nlohmann::json;
using sql::Db;
using sql::Stmt;

// Keeps a shop's dealings with its suppliers in SQL: what it owes, what it has paid, what it has
// sent back and how each supplier compares. The two recording calls run in one transaction that
// first looks for an earlier document under the same idempotency key, then checks the request,
// writes its rows and commits last. Balances are not stored but computed from the payable's
// original amount, its payments and its returns, so payments and returns affect each other through
// the same SQL expression. Each payment or return also saves its finished JSON document, which the
// listings and repeated requests hand back unchanged.
std::string quantity_text(std::int64_t milli) { return quantity_json(milli).dump(); }

// value × part ÷ whole, rounded half up; 0 when there is no whole.
std::int64_t share(std::int64_t value, std::int64_t part, std::int64_t whole) {
  // Also the guard against dividing by zero: a purchase with a net or gross of 0 yields shares of
  // 0.
  if (whole <= 0) return 0;
  // The product of two 64-bit amounts can exceed 64 bits, so it is widened before multiplying.
  const __int128 n = static_cast<__int128>(value) * part;
  // Adding half the divisor before the integer division does the rounding: value 5, part 1, whole
  // 2 gives (10 + 2) / 4 = 3, where the exact result is 2.5. This holds for amounts that are not
  // negative.
  return static_cast<std::int64_t>((n * 2 + whole) / (2 * static_cast<__int128>(whole)));
}

// A percentage with one decimal.
double percent(std::int64_t part, std::int64_t whole) {
  // Scaling by 1000 before rounding and by 10 after keeps one decimal: 1 of 3 becomes 333.3, then
  // 333, then 33.3.
  if (whole <= 0) return 0.0;
  return std::round(static_cast<double>(part) * 1000.0 / static_cast<double>(whole)) / 10.0;
}

// Optional texts arrive as empty strings; the documents show them as null.
json text_or_null(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// The sum of the adjustments returns took off a payable.
constexpr const char* kBalanceSql =
    "p.original_cop - p.paid_cop - COALESCE((SELECT SUM(r.account_payable_adjustment_cop) FROM supplier_returns r "
    "WHERE r.payable_id = p.id), 0)";

// One payable as read inside the caller's transaction. The balance is a computed figure, so it
// goes stale once a payment or return is written.
struct Payable {
  std::string id, supplier_id, purchase_id, purchase_number, invoice, branch_id, issued_on;
  std::int64_t original = 0, balance = 0;
};

// The column name goes into the SQL text because a column cannot be a bound parameter, so it must
// be a fixed name from the code. Payments look up by "id" and returns by "purchase_id"; only the
// value is bound. No match gives nullopt, which a payment refuses and a return accepts.
std::optional<Payable> payable_of(Db& db, const std::string& tenant_id, const std::string& where,
                                  const std::string& value) {
  Stmt s(db, std::string("SELECT p.id, p.supplier_id, p.purchase_id, p.purchase_number, p.supplier_invoice_number, "
                         "p.branch_id, p.issued_on, p.original_cop, ") +
                 kBalanceSql + " FROM supplier_payables p WHERE p.tenant_id = ?1 AND p." + where + " = ?2");
  s.bind(1, tenant_id).bind(2, value);
  if (!s.step()) return std::nullopt;
  return Payable{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6), s.integer(7),
                 s.integer(8)};
}

// What a stored payment or return keeps for recognising a repeat: the fingerprint tells the same
// request from a different one under the same key, and the document is the answer to give again.
struct Seen {
  std::string fingerprint;
  json document;
};

// Both tables share these column names, so one lookup serves both; the callers pass the table name
// as a literal. Keys are matched within a tenant, so two tenants can use the same key.
std::optional<Seen> seen_key(Db& db, const char* table, const std::string& tenant_id, const std::string& key) {
  Stmt s(db, std::string("SELECT fingerprint, document FROM ") + table +
                 " WHERE tenant_id = ?1 AND idempotency_key = ?2");
  s.bind(1, tenant_id).bind(2, key);
  if (!s.step()) return std::nullopt;
  return Seen{s.text(0), json::parse(s.text(1))};
}

class SqliteSupplierStore final : public SupplierStore {
 public:
  explicit SqliteSupplierStore(sql::Pool& pool) : pool_(pool) {}

  // Lists settled payables along with the owing ones, but the summary adds up only those with a
  // balance above 0.
  Result<json> payables(const std::string& tenant_id, const std::string& today) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    Stmt s(*db, std::string("SELECT p.id, p.supplier_id, s.name, p.supplier_invoice_number, p.purchase_number, "
                            "p.due_at, p.original_cop, p.paid_cop, ") +
                    kBalanceSql +
                    " FROM supplier_payables p JOIN suppliers s ON s.id = p.supplier_id WHERE p.tenant_id = ?1 "
                    "ORDER BY p.due_at, p.purchase_number");
    s.bind(1, tenant_id);
    const auto today_n = day_number(today).value_or(0);
    json list = json::array();
    std::int64_t open_count = 0, overdue_cop = 0, overdue_count = 0, total = 0;
    // Used as a set: a supplier with several unpaid invoices is counted once in supplierCount.
    std::map<std::string, bool> owing_suppliers;
    while (s.step()) {
      const std::string due = s.text(5);
      const std::int64_t original = s.integer(6), paid = s.integer(7), balance = s.integer(8);
      // Days past due, negative before the due date. A due date that cannot be read falls back to
      // today, which gives 0 and so never counts as overdue.
      const std::int64_t late = today_n - day_number(due).value_or(today_n);
      // The balance is tested first, so a settled invoice is "paid" however late it is, including
      // when returns settled it. An invoice due today has late = 0 and is still "open".
      std::string status = balance <= 0 ? "paid" : late > 0 ? "overdue" : "open";
      if (balance > 0) {
        ++open_count;
        total += balance;
        owing_suppliers[s.text(1)] = true;
        if (status == "overdue") {
          ++overdue_count;
          overdue_cop += balance;
        }
      }
      list.push_back({{"id", s.text(0)},
                      {"supplierId", s.text(1)},
                      {"supplierName", s.text(2)},
                      {"supplierInvoiceNumber", s.text(3)},
                      {"purchaseNumber", s.text(4)},
                      {"dueAt", due},
                      {"status", status},
                      {"balanceCop", balance},
                      // What the payments settled; returns lower the balance, not this.
                      {"paidCop", paid},
                      {"originalCop", original},
                      {"daysOverdue", balance > 0 && late > 0 ? late : 0}});
    }
    return json{{"payables", std::move(list)},
                {"summary",
                 {{"openInvoiceCount", open_count},
                  {"overdueCop", overdue_cop},
                  {"overdueInvoiceCount", overdue_count},
                  {"supplierCount", owing_suppliers.size()},
                  {"totalBalanceCop", total}}}};
  }

  // Pays one payable, in full or in part. The checks come before any write, and the money
  // movement, the payment row and the payable's new paid amount are committed together.
  Result<Saved> record_payment(const std::string& tenant_id, const std::string& user_id, const PaymentRequest& r,
                               const std::string& now) override {
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    // This must come before the balance checks: a retry of a payment that settled the invoice
    // would otherwise find no balance and get a 409 instead of its original receipt.
    if (auto seen = seen_key(*db, "supplier_payments", tenant_id, r.idempotency_key)) {
      if (seen->fingerprint != r.fingerprint)
        return failure(409, "Este pago ya fue registrado con otros datos. Revisa el comprobante antes de registrar "
                            "otro pago.");
      // The true flag marks an answer taken from storage; a newly recorded payment returns false.
      return Saved{std::move(seen->document), true};
    }
    Stmt sup(*db, "SELECT name, identification_number FROM suppliers WHERE tenant_id = ?1 AND id = ?2");
    sup.bind(1, tenant_id).bind(2, r.supplier_id);
    if (!sup.step()) return failure(404, "No encontramos el proveedor en este negocio.");
    const std::string supplier_name = sup.text(0), supplier_nit = sup.text(1);
    auto payable = payable_of(*db, tenant_id, "id", r.payable_id);
    // The supplier named in the request must own the payable, otherwise the receipt would carry
    // one supplier's name for another's invoice.
    if (!payable || payable->supplier_id != r.supplier_id)
      return failure(404, "No encontramos la cuenta por pagar de este proveedor.");
    auto method = portfolio::real_payment_method(*db, tenant_id, r.payment_method_id);
    if (!method) return failure(400, "Elige un medio de pago activo distinto de Crédito propio.");
    if (payable->balance <= 0) return failure(409, "Esta factura ya no tiene saldo por pagar.");
    // Compares with the balance after earlier payments and returns, not the original amount: an
    // invoice of 100000 with 30000 paid and 20000 returned accepts at most 50000.
    if (r.value_cop > payable->balance)
      return failure(409, "El pago supera el saldo de la factura. Puedes pagar máximo " +
                              format_cop(payable->balance) + ".");
    // The drawer pays only while its shift is open; the method decides, not the page.
    if (method->method_class == "cash" && !ledger::open_cash_shift(*db, tenant_id, payable->branch_id))
      return failure(409, "Abre la caja antes de pagar en efectivo.");

    // The purchase's gross value and withholdings, in the share of its net
    // that this payment settles.
    Stmt pur(*db, "SELECT gross_total_cop, net_payable_cop FROM purchases WHERE id = ?1");
    pur.bind(1, payable->purchase_id);
    pur.step();
    const std::int64_t gross = pur.integer(0), net = pur.integer(1);
    // Summed by concept, because a purchase may hold several withholding rows of the same one.
    std::map<std::string, std::int64_t> withheld;
    Stmt w(*db, "SELECT concept, value_cop FROM purchase_withholdings WHERE purchase_id = ?1");
    w.bind(1, payable->purchase_id);
    while (w.step()) withheld[w.text(0)] += w.integer(1);
    std::int64_t withheld_total = 0;
    // With a gross of 119000 and a net of 115000, a payment of 57500 is half the net, so it
    // reports a gross value of 59500.
    json app = {{"payableId", payable->id},
                {"supplierInvoiceNumber", payable->invoice},
                {"purchaseNumber", payable->purchase_number},
                {"amountCop", r.value_cop},
                {"grossValueCop", share(gross, r.value_cop, net)}};
    for (const auto& [kind, field] : std::map<std::string, std::string>{{"retefuente", "retefuenteCop"},
                                                                            {"reteiva", "reteivaCop"},
                                                                            {"reteica", "reteicaCop"},
                                                                            {"other", "otherWithholdingCop"}}) {
      // A concept the purchase lacks reads as 0 from the map, so all four fields appear in every
      // document. With a net of 115000, a withholding of 4000 and a payment of 57500, this part is
      // 2000.
      const std::int64_t part = share(withheld[kind], r.value_cop, net);
      app[field] = part;
      withheld_total += part;
    }

    // Created before the rows are written because the money movement names the payment as its
    // source, while the payment row in turn stores the movement's id.
    const std::string id = uuid_v4();
    const std::string number = "CE-" + std::to_string(ledger::next_document_number(*db, tenant_id, "supplier_payment"));
    ledger::MoneyMovement m;
    m.tenant_id = tenant_id;
    m.branch_id = payable->branch_id;
    m.source_kind = "supplier_payment";
    m.source_id = id;
    m.document_number = number;
    m.payment_method_id = method->id;
    m.payment_method_name = method->name;
    m.method_class = method->method_class;
    // Negative because the money leaves the shop; the payment row and the document keep the
    // positive value.
    m.amount_cop = -r.value_cop;
    // Registered now, so cash leaves the shift open now; the date the
    // supplier got the money stays on the payment.
    m.occurred_at = now;
    m.created_by = user_id;
    const std::string movement_id = ledger::record_money_movement(*db, m);

    // The same document is stored in the row and returned to the caller, so names and figures in
    // it stay as they were at payment time even if the supplier is renamed later.
    json doc = {{"id", id},
                {"number", number},
                {"paidAt", r.paid_at},
                {"supplierName", supplier_name},
                {"supplierIdentificationNumber", supplier_nit},
                {"paymentMethodName", method->name},
                {"reference", text_or_null(r.reference)},
                {"notes", text_or_null(r.notes)},
                {"valueCop", r.value_cop},
                {"applications", json::array({app})}};
    Stmt ins(*db,
             "INSERT INTO supplier_payments (id, tenant_id, idempotency_key, fingerprint, number, supplier_id, "
             "payable_id, payment_method_id, method_class, paid_at, value_cop, withheld_cop, money_movement_id, "
             "document, created_at, created_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
             "?15, ?16)");
    ins.bind(1, id).bind(2, tenant_id).bind(3, r.idempotency_key).bind(4, r.fingerprint).bind(5, number);
    ins.bind(6, r.supplier_id).bind(7, payable->id).bind(8, method->id).bind(9, method->method_class);
    ins.bind(10, r.paid_at).bind(11, r.value_cop).bind(12, withheld_total).bind(13, movement_id);
    ins.bind(14, doc.dump()).bind(15, now).bind(16, user_id).run();
    // The balance expression subtracts paid_cop, so this update is what lowers the debt. Without
    // it the payment would exist but the invoice would still be owed.
    Stmt up(*db, "UPDATE supplier_payables SET paid_cop = paid_cop + ?2 WHERE id = ?1");
    up.bind(1, payable->id).bind(2, r.value_cop).run();
    tx.commit();
    return Saved{std::move(doc), false};
  }

  Result<json> payments(const std::string& tenant_id, const PaymentFilter& f) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    // An empty filter value switches its condition off, and both date limits include the day
    // given. The sums below therefore cover exactly the payments listed.
    Stmt s(*db,
           "SELECT document, value_cop, withheld_cop FROM supplier_payments WHERE tenant_id = ?1 "
           "AND (?2 = '' OR paid_at >= ?2) AND (?3 = '' OR paid_at <= ?3) AND (?4 = '' OR supplier_id = ?4) "
           "AND (?5 = '' OR payment_method_id = ?5) ORDER BY paid_at DESC, created_at DESC");
    s.bind(1, tenant_id).bind(2, f.from).bind(3, f.to).bind(4, f.supplier_id).bind(5, f.payment_method_id);
    json list = json::array();
    std::int64_t paid = 0, withheld = 0;
    while (s.step()) {
      list.push_back(json::parse(s.text(0)));
      paid += s.integer(1);
      withheld += s.integer(2);
    }
    // Taken before the list is moved into the result, since a moved-from list no longer has a
    // dependable size.
    const auto count = list.size();
    return json{{"payments", std::move(list)},
                {"summary", {{"paymentCount", count}, {"totalPaidCop", paid}, {"totalWithheldCop", withheld}}}};
  }

  // Returns part or all of a purchase. It works line by line, moving stock and valuing the goods,
  // then splits the total between withholdings, the open payable and a credit with the supplier.
  Result<Saved> record_return(const std::string& tenant_id, const std::string& user_id, const ReturnRequest& r,
                              const std::string& now) override {
    auto db = pool_.acquire();
    sql::Transaction tx(*db);
    // A repeat must be caught before the lines are read: their returned quantities already include
    // the first attempt, so the same request could fail the quantity check or take the stock out
    // twice.
    if (auto seen = seen_key(*db, "supplier_returns", tenant_id, r.idempotency_key)) {
      if (seen->fingerprint != r.fingerprint)
        return failure(409, "Esta devolución ya fue registrada con otros datos. Revisa el comprobante antes de "
                            "registrar otra.");
      return Saved{std::move(seen->document), true};
    }
    Stmt pur(*db,
             "SELECT supplier_id, supplier_name, number, location_id, gross_total_cop FROM purchases "
             "WHERE tenant_id = ?1 AND id = ?2");
    pur.bind(1, tenant_id).bind(2, r.purchase_id);
    if (!pur.step()) return failure(404, "No encontramos la compra en este negocio.");
    const std::string supplier_id = pur.text(0), supplier_name = pur.text(1), purchase_number = pur.text(2);
    const std::string location_id = pur.text(3);
    const std::int64_t gross = pur.integer(4);

    // Needed before the loop, because each stock movement names this return as its source.
    const std::string id = uuid_v4();
    Stmt line(*db,
              "SELECT product_id, product_name, product_reference, quantity_milli, returned_quantity_milli, "
              "tax_applies, tax_rate_milli, unit_cost_before_tax_cop, total_cop FROM purchase_lines "
              "WHERE purchase_id = ?1 AND id = ?2");
    Stmt mark(*db, "UPDATE purchase_lines SET returned_quantity_milli = returned_quantity_milli + ?2 WHERE id = ?1");
    Stmt line_ins(*db,
                  "INSERT INTO supplier_return_lines (id, return_id, position, purchase_line_id, product_id, "
                  "quantity_milli, total_cop) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Lines wait here until the return's own row is inserted, since their rows refer to it. The
    // request pointer aims into r.lines, which outlives this call's use of it.
    struct StoredLine {
      std::string id;
      const ReturnLineRequest* request;
      std::int64_t total_cop;
    };
    std::vector<StoredLine> stored;
    json lines = json::array();
    std::int64_t total = 0, quantity = 0;
    for (const auto& l : r.lines) {
      // The statement is reused for each line and must be reset before it is bound again. Its row
      // then stays current through the rest of the pass, because value_of and the document still
      // read columns from it.
      line.reset();
      line.bind(1, r.purchase_id).bind(2, l.purchase_line_id);
      // The line must belong to this purchase and carry the product the request names, so a
      // mismatched pair cannot take another product out of stock.
      if (!line.step() || line.text(0) != l.product_id)
        return failure(404, "No encontramos uno de los productos en la compra " + purchase_number + ".");
      const std::int64_t bought = line.integer(3), before = line.integer(4);
      // With 10000 milli bought and 4000 already returned, at most 6000 can go back.
      if (l.quantity_milli > bought - before)
        return failure(409, "De " + line.text(1) + " puedes devolver máximo " + quantity_text(bought - before) +
                                ": se compraron " + quantity_text(bought) + " y ya se devolvieron " +
                                quantity_text(before) + ".");
      // Valued as the line's returned share after this return less before it,
      // so that partial returns add up to the line's own total, peso for peso.
      auto value_of = [&](std::int64_t milli) {
        if (milli == 0) return std::int64_t{0};
        if (milli == bought) return line.integer(8);
        return purchasing::line_amounts(milli, line.integer(7), line.integer(5) != 0, line.integer(6)).total_cop;
      };
      // Say a line of three units totals 10000 and value_of gives 3333 for one and 6667 for two.
      // Returning them one at a time yields 3333, 3334 and 3333, which add up to 10000. Only
      // total_cop is used from here on.
      const purchasing::LineAmounts amounts{0, 0, value_of(before + l.quantity_milli) - value_of(before)};
      // Goods leave the location the purchase was received into, hence the negative quantity. An
      // error ends the call before the commit, even when earlier lines have already been
      // processed.
      auto moved = ledger::adjust_stock(*db, tenant_id, l.product_id, location_id, -l.quantity_milli,
                                        "supplier_return", id, now, user_id);
      if (!moved) return moved.error();
      mark.reset();
      // Written inside the loop so that a request naming the same purchase line twice sees the
      // first quantity in "before" on the second pass, which keeps both the limit and the
      // valuation right.
      mark.bind(1, l.purchase_line_id).bind(2, l.quantity_milli).run();
      const std::string line_id = uuid_v4();
      stored.push_back({line_id, &l, amounts.total_cop});
      lines.push_back({{"id", line_id},
                       {"productName", line.text(1)},
                       {"productReference", line.text(2)},
                       {"quantity", quantity_json(l.quantity_milli)},
                       {"totalCop", amounts.total_cop}});
      total += amounts.total_cop;
      quantity += l.quantity_milli;
    }

    // The withholdings of the returned share of the purchase: those declared
    // not remitted are reversed; the rest (remitted or unconfirmed) waits for
    // an authorised reconciliation and is never reversed here.
    std::int64_t reversed = 0, pending = 0;
    // Tells a purchase without withholdings, shown as null in the document, from one whose
    // reversed amount is simply 0.
    bool withholds = false;
    Stmt w(*db, "SELECT value_cop, remittance_status FROM purchase_withholdings WHERE purchase_id = ?1");
    w.bind(1, r.purchase_id);
    while (w.step()) {
      withholds = true;
      // Scaled by the returned value over the purchase's gross: returning 50000 of 100000 takes
      // half of each withholding, so 4000 unremitted gives 2000 reversed and 2000 in any other
      // status gives 1000 pending.
      const std::int64_t part = share(w.integer(0), total, gross);
      (w.text(1) == "unremitted" ? reversed : pending) += part;
    }
    // What the business owed for the returned goods: their value less what it withheld.
    const std::int64_t settlement = total - reversed - pending;
    // Read before this return is inserted; afterwards the balance would already include its
    // adjustment. A purchase without a payable is valid here.
    auto payable = payable_of(*db, tenant_id, "purchase_id", r.purchase_id);
    // Lowers the debt by no more than is still owed. A settlement of 47000 against a balance of
    // 30000 adjusts 30000; with no payable or nothing owed it is 0.
    const std::int64_t adjustment = payable ? std::min(settlement, std::max<std::int64_t>(0, payable->balance)) : 0;
    // What the debt could not absorb is owed back by the supplier: 17000 in that case, or the
    // whole settlement when there is no payable.
    const std::int64_t credit = settlement - adjustment;

    // Runs after the loop has marked this return's quantities. A count of 0 means no line has
    // anything left to return, so earlier returns also count towards "returned".
    Stmt left(*db, "SELECT COUNT(*) FROM purchase_lines WHERE purchase_id = ?1 AND returned_quantity_milli < quantity_milli");
    left.bind(1, r.purchase_id);
    left.step();
    Stmt status(*db, "UPDATE purchases SET status = ?2 WHERE id = ?1");
    status.bind(1, r.purchase_id).bind(2, left.integer(0) == 0 ? "returned" : "partially_returned").run();

    const std::string number = "DP-" + std::to_string(ledger::next_document_number(*db, tenant_id, "supplier_return"));
    json doc = {{"id", id},
                {"number", number},
                {"returnedAt", r.returned_at},
                {"supplierName", supplier_name},
                {"purchaseNumber", purchase_number},
                {"reason", r.reason},
                {"supplierCreditNoteReference", text_or_null(r.credit_note_reference)},
                {"notes", text_or_null(r.notes)},
                {"totalQuantity", quantity_json(quantity)},
                {"totalCop", total},
                {"accountPayableAdjustmentCop", adjustment},
                {"withholdingReversedCop", withholds ? json(reversed) : json(nullptr)},
                {"settlementCop", withholds ? json(settlement) : json(nullptr)},
                {"supplierCreditCop", credit},
                {"lines", std::move(lines)}};
    // The field is present only when something awaits reconciliation.
    if (pending > 0) doc["reconciliationPendingCop"] = pending;
    // The stored adjustment is what later balance reads subtract, so this insert alone lowers the
    // payable; paid_cop is left untouched.
    Stmt ins(*db,
             "INSERT INTO supplier_returns (id, tenant_id, idempotency_key, fingerprint, number, supplier_id, "
             "purchase_id, payable_id, reason, returned_at, total_cop, account_payable_adjustment_cop, "
             "supplier_credit_cop, document, created_at, created_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
             "?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    ins.bind(1, id).bind(2, tenant_id).bind(3, r.idempotency_key).bind(4, r.fingerprint).bind(5, number);
    ins.bind(6, supplier_id).bind(7, r.purchase_id);
    // Stored as null when the purchase has no payable, so the row enters no balance sum.
    ins.bind_optional(8, payable ? std::optional<std::string>(payable->id) : std::nullopt);
    ins.bind(9, r.reason).bind(10, r.returned_at).bind(11, total).bind(12, adjustment).bind(13, credit);
    ins.bind(14, doc.dump()).bind(15, now).bind(16, user_id).run();
    int position = 0;
    // Positions start at 0 and follow the order of the request's lines.
    for (const auto& l : stored) {
      line_ins.reset();
      line_ins.bind(1, l.id).bind(2, id).bind(3, position++).bind(4, l.request->purchase_line_id);
      line_ins.bind(5, l.request->product_id).bind(6, l.request->quantity_milli).bind(7, l.total_cop).run();
    }
    tx.commit();
    return Saved{std::move(doc), false};
  }

  Result<json> returns(const std::string& tenant_id) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    Stmt s(*db, "SELECT document FROM supplier_returns WHERE tenant_id = ?1 ORDER BY created_at DESC, number DESC");
    s.bind(1, tenant_id);
    json list = json::array();
    while (s.step()) list.push_back(json::parse(s.text(0)));
    return json{{"returns", std::move(list)}};
  }

  Result<json> performance(const std::string& tenant_id) override;

 private:
  // Held by reference and not owned: the pool must outlive the store.
  sql::Pool& pool_;
};

// Ranks what each supplier sold the shop: purchases by gross value, returns
// by the value sent back, days from invoice to payment on credit, and how
// the unit cost of the products bought more than once moved.
Result<json> SqliteSupplierStore::performance(const std::string& tenant_id) {
  struct Figures {
    std::string name;
    std::int64_t count = 0, total = 0, returned = 0, paid_days = 0, payments = 0;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> costs;  // product: first, last unit cost
  };
  auto db = pool_.acquire();
  // One transaction spans the four queries, so that the ratios are built from figures read
  // together.
  sql::Transaction snapshot(*db, false);
  std::map<std::string, Figures> by_supplier;
  std::int64_t grand = 0;
  // Grouping by name as well means a supplier whose purchases carry different names comes back in
  // several rows. The sums below use += to join them under one id, and the last row read supplies
  // the name shown.
  Stmt p(*db,
         "SELECT supplier_id, supplier_name, COUNT(*), SUM(gross_total_cop) FROM purchases WHERE tenant_id = ?1 "
         "GROUP BY supplier_id, supplier_name");
  p.bind(1, tenant_id);
  while (p.step()) {
    auto& f = by_supplier[p.text(0)];
    f.name = p.text(1);
    f.count += p.integer(2);
    f.total += p.integer(3);
    grand += p.integer(3);
  }
  Stmt r(*db, "SELECT supplier_id, SUM(total_cop) FROM supplier_returns WHERE tenant_id = ?1 GROUP BY supplier_id");
  r.bind(1, tenant_id);
  while (r.step())
    if (auto it = by_supplier.find(r.text(0)); it != by_supplier.end()) it->second.returned += r.integer(1);
  Stmt d(*db,
         "SELECT s.supplier_id, s.paid_at, p.issued_on FROM supplier_payments s "
         "JOIN supplier_payables p ON p.id = s.payable_id WHERE s.tenant_id = ?1");
  d.bind(1, tenant_id);
  while (d.step()) {
    auto it = by_supplier.find(d.text(0));
    auto paid = day_number(d.text(1)), issued = day_number(d.text(2));
    // Payments with an unreadable date are left out of both the days and the count, so they do not
    // pull the average down.
    if (it == by_supplier.end() || !paid || !issued) continue;
    // A payment dated before the invoice counts as 0 days. Each payment weighs the same whatever
    // its amount, so an invoice paid in two parts adds two entries.
    it->second.paid_days += std::max<std::int64_t>(0, *paid - *issued);
    ++it->second.payments;
  }
  // The order matters: the first row met for a product sets its first cost and the latest one its
  // last cost.
  Stmt c(*db,
         "SELECT p.supplier_id, l.product_id, l.unit_cost_before_tax_cop FROM purchase_lines l "
         "JOIN purchases p ON p.id = l.purchase_id WHERE p.tenant_id = ?1 "
         "ORDER BY p.invoice_date, p.created_at, l.position");
  c.bind(1, tenant_id);
  // Counts purchase lines per supplier and product. The costs pair alone cannot tell a single
  // purchase from several at an unchanged cost.
  std::map<std::pair<std::string, std::string>, int> seen;
  while (c.step()) {
    auto it = by_supplier.find(c.text(0));
    if (it == by_supplier.end()) continue;
    const std::int64_t cost = c.integer(2);
    // On the first sight both costs are set to the same value; later rows replace only the last
    // one.
    auto [entry, fresh] = it->second.costs.try_emplace(c.text(1), cost, cost);
    if (!fresh) entry->second.second = cost;
    ++seen[{c.text(0), c.text(1)}];
  }

  json list = json::array();
  for (const auto& [id, f] : by_supplier) {
    json item = {{"supplierId", id},
                 {"supplierName", f.name},
                 {"purchaseCount", f.count},
                 {"averagePurchaseCop", share(f.total, 1, f.count)},
                 {"totalPurchasedCop", f.total},
                 {"walletSharePercent", percent(f.total, grand)},
                 {"returnRatePercent", percent(f.returned, f.total)}};
    // Without usable payments the field is left out, as an average of 0 days would read as paying
    // at once.
    if (f.payments > 0)
      item["averagePaymentDays"] = std::round(static_cast<double>(f.paid_days) * 10.0 / f.payments) / 10.0;
    // Only products bought more than once at a known cost say where costs go.
    double trend = 0;
    int compared = 0;
    for (const auto& [product, first_last] : f.costs) {
      // A first cost of 0 or less cannot serve as the base of a percentage and would make the
      // division below meaningless.
      if (seen[{id, product}] < 2 || first_last.first <= 0) continue;
      // Each product weighs the same: one going from 1000 to 1100 adds 10 and one from 2000 to
      // 1900 takes away 5, so the trend is 2.5 percent.
      trend += static_cast<double>(first_last.second - first_last.first) * 100.0 / first_last.first;
      ++compared;
    }
    if (compared > 0) item["costTrendPercent"] = std::round(trend * 10.0 / compared) / 10.0;
    list.push_back(std::move(item));
  }
  // Largest purchases first. The sort is stable, so suppliers with equal totals keep the map's
  // order by id and the list does not shuffle between calls.
  std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
    return a["totalPurchasedCop"].get<std::int64_t>() > b["totalPurchasedCop"].get<std::int64_t>();
  });
  return json{{"suppliers", std::move(list)}};
}

}  // namespace

// Callers get only the interface, as the class is private to this file. The pool passed in must
// stay alive as long as any copy of the returned pointer is in use.
std::shared_ptr<SupplierStore> make_sqlite_supplier_store(sql::Pool& pool) {
  return std::make_shared<SqliteSupplierStore>(pool);
}

}  // namespace qpos::service::supplier_accounts
