#pragma once
// The books every area writes to, so that areas built apart still agree: money
// in and out of the business (which the cash register reconciles), stock in
// and out of a location, and consecutive document numbers. All writes run in
// the caller's transaction on the SQLite back end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "store/db.h"
#include "common/dates.h"
#include "common/document_type.h"

namespace qpos::service::ledger {

// One movement of money tied to a document. Amounts are whole pesos: positive
// when money (or a promise of it) comes in, negative when it goes out.
struct MoneyMovement {
  std::string tenant_id;
  std::string branch_id;
  // "sale", "portfolio_payment", "advance", "advance_refund", "sale_return",
  // "sale_correction", "cash_income", "cash_expense", "supplier_payment".
  std::string source_kind;
  std::string source_id;        // the document's id in its area
  std::string document_number;  // as printed, may be empty
  // The sale document it belongs to; none for any other movement. Stored as
  // "electronic_invoice" / "pos" (remisión) / empty.
  std::optional<DocumentType> document_type;
  std::string payment_method_id;    // may be empty
  std::string payment_method_name;  // as shown, may be empty
  // "cash" (the drawer), "other" (transfer, card, QR…), "credit" (the
  // customer's own credit) or "advance" (a customer advance applied).
  std::string method_class;
  std::int64_t amount_cop = 0;
  std::string occurred_at;  // RFC 3339, UTC
  std::string created_by;   // user id
  std::string customer_id;  // may be empty
};

// Appends a movement and answers its id. The movement belongs to no cash
// shift yet; the cash register claims movements when a shift closes.
std::string record_money_movement(sql::Db& db, const MoneyMovement& movement);

// Movements of a branch not yet claimed by a shift, oldest first.
std::vector<MoneyMovement> unclaimed_money_movements(sql::Db& db, const std::string& tenant_id,
                                                     const std::string& branch_id);

// When stock may go below zero. Only a sale made at a counter without
// network, whose goods already left, is kept past the books' stock (and shows
// as negative stock); every other caller is refused.
enum class BelowZero { Refuse, KeepOfflineSale };

// Changes the stock of a product at a location by `delta_milli` thousandths
// (negative for goods going out), records why, and answers the new quantity.
// Goods going out that would leave less than zero fail with a 409 and change
// nothing, unless `below_zero` keeps an offline sale.
Result<std::int64_t> adjust_stock(sql::Db& db, const std::string& tenant_id, const std::string& product_id,
                                  const std::string& location_id, std::int64_t delta_milli,
                                  const std::string& source_kind, const std::string& source_id,
                                  const std::string& occurred_at, const std::string& created_by,
                                  BelowZero below_zero = BelowZero::Refuse);

// One product's share of a document's stock change.
struct StockChange {
  std::string product_id;
  std::int64_t delta_milli = 0;
};

// adjust_stock for each change in turn, sent to the database together (one
// round trip); answers the quantities after, one per change. The first change
// refused fails the whole with adjust_stock's 409; those before it stand
// until the caller rolls back, as it must then.
Result<std::vector<std::int64_t>> adjust_stocks(sql::Db& db, const std::string& tenant_id,
                                                const std::string& location_id,
                                                const std::vector<StockChange>& changes,
                                                const std::string& source_kind, const std::string& source_id,
                                                const std::string& occurred_at, const std::string& created_by,
                                                BelowZero below_zero = BelowZero::Refuse);

// The lock name (sql::Db::lock_rows) of a customer's balances: in a
// transaction beside others, a write that relies on the customer's credit,
// advances or credit notes takes it before reading them. (Stock needs none:
// adjust_stock checks and changes it in one statement.)
std::string customer_balance_key(const std::string& tenant_id, const std::string& customer_id);

// Current stock in thousandths (0 when the product was never stocked there).
std::int64_t stock_on_hand(sql::Db& db, const std::string& product_id, const std::string& location_id);

// The next number of a tenant's series ("sale:pos:<branch>", "credit_note"…),
// starting at 1 and never reused.
std::int64_t next_document_number(sql::Db& db, const std::string& tenant_id, const std::string& series);

// next_document_number taken now and read later: the statements sent after
// it (sql::Stmt::send) travel with it until number() waits for the answer.
class NextNumber {
 public:
  NextNumber(sql::Db& db, const std::string& tenant_id, const std::string& series);
  std::int64_t number();

 private:
  sql::Stmt taken_;
  std::optional<std::int64_t> number_;
};

// A debt of a customer for a sale on the business's own credit ("Crédito
// propio"), or an imported balance (empty sale id).
struct Receivable {
  std::string id;  // a new one when empty
  std::string tenant_id;
  std::string customer_id;
  std::string sale_id;
  std::string sale_number;
  std::string branch_id;
  std::string issued_at;  // RFC 3339
  std::string due_at;     // YYYY-MM-DD
  int installment_count = 1;
  std::int64_t principal_cop = 0;
  std::int64_t interest_cop = 0;
  std::string created_by;
};

// Opens a receivable (total due = principal + interest, nothing paid) and adds
// it to the customer's outstanding balance; answers its id.
std::string open_receivable(sql::Db& db, const Receivable& receivable);

// Takes `amount_cop` off an open receivable (a collection, a credit note) and
// off the customer's outstanding balance; answers the receivable's new
// balance. Fails with a Spanish message when it is unknown or the amount is
// more than it owes.
Result<std::int64_t> settle_receivable(sql::Db& db, const std::string& tenant_id,
                                       const std::string& receivable_id, std::int64_t amount_cop);

// Puts `amount_cop` back on a receivable that a collection had settled (the
// collection was voided) and on the customer's outstanding balance; answers
// the receivable's new balance. Fails with a Spanish message when it is
// unknown or the amount is more than was paid on it.
Result<std::int64_t> reopen_receivable(sql::Db& db, const std::string& tenant_id,
                                       const std::string& receivable_id, std::int64_t amount_cop);

// A movement of a customer's advance account (table customer_advance_ledger):
// "received" and "refunded" are written by the advances area, "applied" when a
// sale is paid with the advance.
struct AdvanceMovement {
  std::string tenant_id;
  std::string customer_id;
  std::string kind;  // "received", "applied", "refunded"
  std::int64_t amount_cop = 0;  // always positive; the kind says the direction
  std::string payment_method_id;
  std::string payment_method_name;
  std::string reference;
  std::string sale_id;
  std::string sale_number;
  std::string branch_id;
  std::string effective_on;  // YYYY-MM-DD
  std::string created_at;    // RFC 3339
  std::string created_by;
};

// received − applied − refunded of the customer's live movements.
std::int64_t customer_advance_balance(sql::Db& db, const std::string& tenant_id,
                                      const std::string& customer_id);

// Appends a movement with the next advance number; "applied" and "refunded"
// fail with "El anticipo disponible del cliente no alcanza para este valor."
// when the balance is short. Answers the movement's id.
Result<std::string> record_advance_movement(sql::Db& db, const AdvanceMovement& movement);

// Takes back the "applied" movements of a sale that is voided, so the
// customer's advance balance recovers what the sale used; the movements stay
// in the ledger marked reversed. Answers the amount restored.
std::int64_t reverse_advance_applications(sql::Db& db, const std::string& tenant_id, const std::string& sale_id,
                                          const std::string& reversed_at);

// A cash register shift that is open (kept by the cash register area).
struct OpenCashShift {
  std::string id;
  std::string business_date;  // YYYY-MM-DD
  std::string opened_by;      // user id
};

// The open shift of a branch, if there is one. Cash may come in or go out of a
// branch's drawer only while it has one.
std::optional<OpenCashShift> open_cash_shift(sql::Db& db, const std::string& tenant_id,
                                             const std::string& branch_id);

}  // namespace qpos::service::ledger
