#pragma once
// Recording a sale on the SQLite back end, in the caller's transaction. The
// online endpoint and the offline "sale.create" effect both come through here,
// so a sale is the same whichever way it reached the service.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "modules/sales/sale_request.h"
#include "store/db.h"

namespace qpos::service::sales {

struct SaleContext {
  std::string tenant_id;
  std::string user_id;
  std::string now;  // RFC 3339, UTC: the sale's time
  // A sale made at a counter without network already handed the goods over:
  // it is kept even when the books show less stock than it took.
  bool allow_negative_stock = false;
  std::string offline_operation_id;
};

// Checks the request against the tenant's data, writes the sale, its stock
// out, money movements, receivable, advance use and credit notes, and answers
// the sale document. A Failure leaves the caller to roll back.
Result<nlohmann::json> record_sale(sql::Db& db, const SaleContext& ctx, const SaleRequest& request);

// The sale document's shape, the same whether read back from the tables or
// answered from what record_sale just wrote.
struct SaleHead {
  std::string id, number, sold_at, status, document_type;
  std::int64_t credit_principal_cop = 0, gross_total_cop = 0, line_discount_cop = 0, invoice_discount_cop = 0,
               subtotal_cop = 0, tax_cop = 0, total_cop = 0, invoice_discount_hundredths = 0;
  std::string customer_id, customer_name, customer_document_number, branch_id, branch_name, location_id,
      location_name, seller_id, seller_name, payment_method_id, payment_method_name, notes;
  std::int64_t received_cop = 0, change_cop = 0;
  std::string price_list_id;
  std::optional<std::string> fiscal_status, order_id;
  std::string request_id, business_date;
};
struct SaleLineValues {
  std::string product_id, product_name, product_reference, barcode;
  std::int64_t tax_rate = 0, quantity_milli = 0, unit_price_cop = 0, discount_hundredths = 0, gross_cop = 0,
               line_discount_cop = 0, invoice_discount_share_cop = 0, subtotal_cop = 0, tax_cop = 0, total_cop = 0;
};
struct SalePaymentValues {
  std::string payment_method_id, payment_method_name, method_class;
  std::int64_t amount_cop = 0;
  std::string destination, reference;
  bool is_credit = false;
};
// The document without its lines and payments, one line, one payment.
nlohmann::json sale_head_json(const SaleHead& head);
nlohmann::json sale_line_json(const SaleLineValues& line);
nlohmann::json sale_payment_json(const SalePaymentValues& payment);

// The sale document ({id, number, …}) of a sale, by id or by its request id.
std::optional<nlohmann::json> sale_document(sql::Db& db, const std::string& tenant_id, const std::string& sale_id);
// True when the member may read the sale under the team's permissions.
bool sale_readable(sql::Db& db, const std::string& tenant_id, const std::string& sale_id,
                   const std::string& reader_user_id);
std::optional<nlohmann::json> sale_by_request(sql::Db& db, const std::string& tenant_id,
                                              const std::string& request_id);

// Takes the rows a sale reads before it writes them, for a transaction that
// runs beside others (sql::beside_others): its request id and the order it
// bills. record_sale takes the rest where it comes to them: the customer's
// balances when a payment relies on them, the stock rows just before they
// change (stock is checked again there), the number last of all. Call before
// repeated_sale().
void lock_sale_rows(sql::Db& db, const std::string& tenant_id, const SaleRequest& request);

// The answer to a request id already used: the first sale when the request
// asks for the same thing again, a 409 when it asks for something else;
// nullopt when the id is new.
std::optional<Result<nlohmann::json>> repeated_sale(sql::Db& db, const std::string& tenant_id,
                                                    const SaleRequest& request);

struct SaleFilters {
  std::string from;  // business dates YYYY-MM-DD, inclusive; empty: open
  std::string to;
  std::string branch_id;
  std::string customer_id;
  std::string document_type;
  std::string status;
  std::string number;  // the exact document number
  int limit = 200;
  // The member reading: only the sales their team permissions show. Empty:
  // every sale (internal use).
  std::string reader_user_id;
};

// Newest first.
nlohmann::json list_sales(sql::Db& db, const std::string& tenant_id, const SaleFilters& filters);

// The customer's credit notes that still have a balance.
nlohmann::json customer_credit_notes(sql::Db& db, const std::string& tenant_id, const std::string& customer_id);

}  // namespace qpos::service::sales
