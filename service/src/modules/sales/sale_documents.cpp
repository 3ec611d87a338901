// Reading saved sales back as the documents the counter and the reports show.
#include "modules/sales/sale_recording.h"
#include "modules/team/team_access.h"
#include "common/json_fields.h"

namespace qpos::service::sales {
namespace {
using nlohmann::json;

json percent_of(std::int64_t hundredths) {
  if (hundredths % 100 == 0) return json(hundredths / 100);
  return json(static_cast<double>(hundredths) / 100.0);
}

constexpr const char* kSaleColumns =
    "id, number, sold_at, status, document_type, credit_principal_cop, gross_total_cop, line_discount_cop, "
    "invoice_discount_cop, subtotal_cop, tax_cop, total_cop, invoice_discount_hundredths, customer_id, "
    "customer_name, customer_document_number, branch_id, branch_name, location_id, location_name, seller_id, "
    "seller_name, payment_method_id, payment_method_name, notes, received_cop, change_cop, price_list_id, "
    "fiscal_status, order_id, request_id, business_date";

json sale_row(sql::Stmt& s) {
  SaleHead h;
  h.id = s.text(0);
  h.number = s.text(1);
  h.sold_at = s.text(2);
  h.status = s.text(3);
  h.document_type = s.text(4);
  h.credit_principal_cop = s.integer(5);
  h.gross_total_cop = s.integer(6);
  h.line_discount_cop = s.integer(7);
  h.invoice_discount_cop = s.integer(8);
  h.subtotal_cop = s.integer(9);
  h.tax_cop = s.integer(10);
  h.total_cop = s.integer(11);
  h.invoice_discount_hundredths = s.integer(12);
  h.customer_id = s.text(13);
  h.customer_name = s.text(14);
  h.customer_document_number = s.text(15);
  h.branch_id = s.text(16);
  h.branch_name = s.text(17);
  h.location_id = s.text(18);
  h.location_name = s.text(19);
  h.seller_id = s.text(20);
  h.seller_name = s.text(21);
  h.payment_method_id = s.text(22);
  h.payment_method_name = s.text(23);
  h.notes = s.text(24);
  h.received_cop = s.integer(25);
  h.change_cop = s.integer(26);
  h.price_list_id = s.text(27);
  h.fiscal_status = s.optional_text(28);
  h.order_id = s.optional_text(29);
  h.request_id = s.text(30);
  h.business_date = s.text(31);
  return sale_head_json(h);
}

void attach_lines_and_payments(sql::Db& db, json& sale) {
  const std::string id = sale["id"];
  json lines = json::array();
  sql::Stmt l(db,
                 "SELECT product_id, product_name, product_reference, barcode, tax_rate, quantity_milli, "
                 "unit_price_cop, discount_hundredths, gross_cop, line_discount_cop, invoice_discount_share_cop, "
                 "subtotal_cop, tax_cop, total_cop FROM sale_lines WHERE sale_id = ?1 ORDER BY position");
  l.bind(1, id);
  while (l.step())
    lines.push_back(sale_line_json({l.text(0), l.text(1), l.text(2), l.text(3), l.integer(4), l.integer(5),
                                    l.integer(6), l.integer(7), l.integer(8), l.integer(9), l.integer(10),
                                    l.integer(11), l.integer(12), l.integer(13)}));
  json payments = json::array();
  sql::Stmt p(db,
                 "SELECT payment_method_id, payment_method_name, method_class, amount_cop, destination, reference, "
                 "is_credit FROM sale_payments WHERE sale_id = ?1 ORDER BY position");
  p.bind(1, id);
  while (p.step())
    payments.push_back(
        sale_payment_json({p.text(0), p.text(1), p.text(2), p.integer(3), p.text(4), p.text(5), p.integer(6) != 0}));
  sale["lines"] = std::move(lines);
  sale["payments"] = std::move(payments);
}

std::optional<json> one_sale(sql::Db& db, const std::string& tenant_id, const char* key_column,
                             const std::string& key) {
  sql::Stmt s(db, std::string("SELECT ") + kSaleColumns + " FROM sales WHERE tenant_id = ?1 AND " + key_column +
                         " = ?2");
  s.bind(1, tenant_id).bind(2, key);
  if (!s.step()) return std::nullopt;
  json sale = sale_row(s);
  attach_lines_and_payments(db, sale);
  return sale;
}

}  // namespace

json sale_head_json(const SaleHead& h) {
  return {{"id", h.id},
          {"number", h.number},
          {"soldAt", h.sold_at},
          {"status", h.status},
          {"documentType", h.document_type},
          {"creditPrincipalCop", h.credit_principal_cop},
          {"grossTotalCop", h.gross_total_cop},
          {"lineDiscountCop", h.line_discount_cop},
          {"invoiceDiscountCop", h.invoice_discount_cop},
          {"subtotalCop", h.subtotal_cop},
          {"taxCop", h.tax_cop},
          {"totalCop", h.total_cop},
          {"totalDiscountCop", h.line_discount_cop + h.invoice_discount_cop},
          {"invoiceDiscountPercent", percent_of(h.invoice_discount_hundredths)},
          {"customerId", h.customer_id},
          {"customerName", h.customer_name},
          {"customerDocumentNumber", h.customer_document_number},
          {"branchId", h.branch_id},
          {"branchName", h.branch_name},
          {"locationId", h.location_id},
          {"locationName", h.location_name},
          {"sellerId", h.seller_id},
          {"sellerName", h.seller_name},
          {"paymentMethodId", h.payment_method_id},
          {"paymentMethodName", h.payment_method_name},
          {"notes", h.notes},
          {"receivedCop", h.received_cop},
          {"changeCop", h.change_cop},
          {"priceListId", h.price_list_id},
          {"fiscalStatus", h.fiscal_status ? json(*h.fiscal_status) : json(nullptr)},
          {"orderId", h.order_id ? json(*h.order_id) : json(nullptr)},
          {"requestId", h.request_id},
          {"businessDate", h.business_date}};
}

json sale_line_json(const SaleLineValues& l) {
  return {{"productId", l.product_id},
          {"productName", l.product_name},
          {"productReference", l.product_reference},
          {"barcode", l.barcode},
          {"taxRate", l.tax_rate},
          {"quantity", quantity_json(l.quantity_milli)},
          {"unitPriceCop", l.unit_price_cop},
          {"discountPercent", percent_of(l.discount_hundredths)},
          {"grossCop", l.gross_cop},
          {"lineDiscountCop", l.line_discount_cop},
          {"invoiceDiscountCop", l.invoice_discount_share_cop},
          {"subtotalCop", l.subtotal_cop},
          {"taxCop", l.tax_cop},
          {"totalCop", l.total_cop}};
}

json sale_payment_json(const SalePaymentValues& p) {
  return {{"paymentMethodId", p.payment_method_id},
          {"paymentMethodName", p.payment_method_name},
          {"methodClass", p.method_class},
          {"amountCop", p.amount_cop},
          {"destination", p.destination},
          {"reference", p.reference},
          {"isCredit", p.is_credit}};
}

std::optional<json> sale_document(sql::Db& db, const std::string& tenant_id, const std::string& sale_id) {
  return one_sale(db, tenant_id, "id", sale_id);
}

bool sale_readable(sql::Db& db, const std::string& tenant_id, const std::string& sale_id,
                   const std::string& reader_user_id) {
  sql::Stmt s(db, "SELECT created_by, branch_id FROM sales WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, sale_id);
  if (!s.step()) return false;
  return read_scope(db, tenant_id, reader_user_id).allows(s.text(0), s.text(1));
}

std::optional<json> sale_by_request(sql::Db& db, const std::string& tenant_id, const std::string& request_id) {
  return one_sale(db, tenant_id, "request_id", request_id);
}

json list_sales(sql::Db& db, const std::string& tenant_id, const SaleFilters& f) {
  // Every filter is always bound; an empty one matches everything.
  sql::Stmt s(db, std::string("SELECT ") + kSaleColumns +
                         " FROM sales WHERE tenant_id = ?1 AND (?2 = '' OR business_date >= ?2) "
                         "AND (?3 = '' OR business_date <= ?3) AND (?4 = '' OR branch_id = ?4) "
                         "AND (?5 = '' OR customer_id = ?5) AND (?6 = '' OR document_type = ?6) "
                         "AND (?7 = '' OR status = ?7) AND (?12 = '' OR number = ?12) "
                         "AND (?9 = 1 OR created_by = ?10 OR (?11 = 1 AND branch_id IN (SELECT branch_id FROM "
                         "team_report_branches WHERE tenant_id = ?1 AND user_id = ?10))) "
                         "ORDER BY sold_at DESC, number DESC LIMIT ?8");
  const ReadScope scope = f.reader_user_id.empty() ? ReadScope{} : read_scope(db, tenant_id, f.reader_user_id);
  s.bind(1, tenant_id).bind(2, f.from).bind(3, f.to).bind(4, f.branch_id).bind(5, f.customer_id);
  s.bind(6, f.document_type).bind(7, f.status).bind(8, f.limit);
  s.bind(9, scope.everything).bind(10, scope.own_user_id).bind(11, scope.with_assigned_branches);
  s.bind(12, f.number);
  json sales = json::array();
  while (s.step()) sales.push_back(sale_row(s));
  for (auto& sale : sales) attach_lines_and_payments(db, sale);
  return sales;
}

json customer_credit_notes(sql::Db& db, const std::string& tenant_id, const std::string& customer_id) {
  sql::Stmt s(db,
                 "SELECT id, number, amount_cop, balance_cop, issued_at FROM sales_credit_notes "
                 "WHERE tenant_id = ?1 AND customer_id = ?2 AND balance_cop > 0 ORDER BY issued_at, number");
  s.bind(1, tenant_id).bind(2, customer_id);
  json notes = json::array();
  while (s.step())
    notes.push_back({{"id", s.text(0)},
                     {"number", s.text(1)},
                     {"amountCop", s.integer(2)},
                     {"balanceCop", s.integer(3)},
                     {"issuedAt", s.text(4)}});
  return notes;
}

}  // namespace qpos::service::sales
