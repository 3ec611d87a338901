// Reads the period's sales and returns in a handful of statements (records,
// lines, payments), whatever the number of sales, and puts them together here.
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/money.h"
#include "modules/sales_report/report_answer.h"
#include "modules/sales_report/report_figures.h"
#include "modules/sales_report/sales_report_store.h"
#include "modules/stock_movements/stock_books.h"
#include "modules/team/team_access.h"
#include "store/db.h"

namespace qpos::service {
namespace {
using nlohmann::json;
using sales_report::ReportQuery;
using sql::Stmt;

constexpr std::int64_t kMaxReportSales = 100'000;

// Records the team permissions show the reader, for a record made by
// `user_column` in `branch_column`; ?first is "everything", ?first+1 the
// reader, ?first+2 whether their assigned branches count. Column names are
// fixed text of this file.
std::string scope_sql(const std::string& user_column, const std::string& branch_column, int first) {
  const std::string all = "?" + std::to_string(first), me = "?" + std::to_string(first + 1),
                    assigned = "?" + std::to_string(first + 2);
  return "(" + all + " = 1 OR " + user_column + " = " + me + " OR (" + assigned + " = 1 AND " + branch_column +
         " IN (SELECT branch_id FROM team_report_branches WHERE tenant_id = ?1 AND user_id = " + me + ")))";
}

void bind_scope(Stmt& s, const ReadScope& scope, int first) {
  s.bind(first, scope.everything).bind(first + 1, scope.own_user_id).bind(first + 2, scope.with_assigned_branches);
}

// ?1 tenant, ?2 first day, ?3 last day, ?4 branch, ?5 type, ?6 price list, ?7–?9 scope.
const std::string& sales_where() {
  static const std::string sql =
      " WHERE s.tenant_id = ?1 AND s.business_date >= ?2 AND s.business_date <= ?3 AND (?4 = '' OR s.branch_id = ?4) "
      "AND (?5 = '' OR s.document_type = ?5) AND (?6 = '' OR s.price_list_id = ?6) AND " +
      scope_sql("s.created_by", "s.branch_id", 7);
  return sql;
}
void bind_sales(Stmt& s, const std::string& tenant, const ReportQuery& q, const ReadScope& scope) {
  s.bind(1, tenant).bind(2, q.from).bind(3, q.to).bind(4, q.branch_id).bind(5, q.document_type);
  s.bind(6, q.price_list_id);
  bind_scope(s, scope, 7);
}

// ?1 tenant, ?2 first instant, ?3 first instant after the period, ?4 branch,
// ?5 type of the original sale, ?6–?8 scope.
const std::string& returns_from_where() {
  static const std::string sql =
      " FROM sales_returns r LEFT JOIN sales o ON o.tenant_id = r.tenant_id AND o.id = r.sale_id "
      "WHERE r.tenant_id = ?1 AND r.created_at >= ?2 AND r.created_at < ?3 AND (?4 = '' OR r.branch_id = ?4) "
      "AND (?5 = '' OR o.document_type = ?5) AND " +
      scope_sql("r.created_by", "r.branch_id", 6);
  return sql;
}
void bind_returns(Stmt& s, const std::string& tenant, const ReportQuery& q, const ReadScope& scope) {
  s.bind(1, tenant).bind(2, q.from_instant).bind(3, q.until_instant).bind(4, q.branch_id).bind(5, q.document_type);
  bind_scope(s, scope, 6);
}

// Names of the tenant's members as the team screens show them.
std::unordered_map<std::string, std::string> member_names(sql::Db& db, const std::string& tenant) {
  Stmt s(db,
         "SELECT m.user_id, COALESCE(p.display_name, ''), COALESCE(u.username, ''), u.email "
         "FROM tenant_memberships m JOIN users u ON u.id = m.user_id "
         "LEFT JOIN team_member_profiles p ON p.tenant_id = m.tenant_id AND p.user_id = m.user_id "
         "WHERE m.tenant_id = ?1");
  s.bind(1, tenant);
  std::unordered_map<std::string, std::string> names;
  while (s.step()) {
    std::string name = s.text(1);
    if (name.empty()) name = s.text(2);
    if (name.empty()) name = s.text(3).substr(0, s.text(3).find('@'));
    names[s.text(0)] = name;
  }
  return names;
}

using sales_report::ReportRecords;
using sales_report::ReturnRecord;
using sales_report::SaleRecord;

std::optional<std::string> name_of(const std::unordered_map<std::string, std::string>& names, const std::string& id) {
  auto it = names.find(id);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// The records of one kind in their order, found again by id when their lines
// and payments are read (one statement per kind of row, whatever the number
// of records).
template <class Record>
struct Indexed {
  std::vector<Record> records;
  std::unordered_map<std::string, std::size_t> position;

  void add(Record record) {
    position.emplace(record.id, records.size());
    records.push_back(std::move(record));
  }
  // Hands each row of `rows` to `attach` with the record its first column
  // names; rows of records not read are passed over.
  template <class Attach>
  void attach_rows(Stmt& rows, Attach attach) {
    while (rows.step()) {
      auto at = position.find(rows.text(0));
      if (at != position.end()) attach(records[at->second], rows);
    }
  }
};

std::vector<SaleRecord> read_sales(sql::Db& db, const std::string& tenant, const ReportQuery& q,
                                   const ReadScope& scope, const std::unordered_map<std::string, std::string>& names) {
  Stmt s(db,
         "SELECT s.id, s.number, s.status, s.document_type, s.sold_at, s.customer_id, s.customer_name, "
         "s.customer_document_number, s.branch_id, s.branch_name, s.location_name, s.seller_name, "
         "COALESCE(pl.name, ''), s.payment_method_name, s.created_by, s.gross_total_cop, s.line_discount_cop, "
         "s.invoice_discount_cop, s.subtotal_cop, s.tax_cop, s.total_cop, s.notes, s.price_list_id "
         "FROM sales s LEFT JOIN price_lists pl ON pl.tenant_id = s.tenant_id AND pl.id = s.price_list_id" +
             sales_where() + " ORDER BY s.sold_at DESC, s.number DESC");
  bind_sales(s, tenant, q, scope);
  Indexed<SaleRecord> sales;
  while (s.step()) {
    SaleRecord r;
    r.id = s.text(0);
    r.number = s.text(1);
    r.status = s.text(2);
    r.document_type = s.text(3);
    r.sold_at = s.text(4);
    r.customer_id = s.text(5);
    r.customer_name = s.text(6);
    r.customer_document_number = s.text(7);
    r.branch_id = s.text(8);
    r.branch_name = s.text(9);
    r.location_name = s.text(10);
    r.seller_name = s.text(11);
    r.price_list_name = s.text(12);
    r.payment_method_name = s.text(13);
    r.created_by = s.text(14);
    r.created_by_name = name_of(names, r.created_by);
    r.gross_total_cop = s.integer(15);
    r.line_discount_cop = s.integer(16);
    r.invoice_discount_cop = s.integer(17);
    r.subtotal_cop = s.integer(18);
    r.tax_cop = s.integer(19);
    r.total_cop = s.integer(20);
    r.notes = s.text(21);
    r.price_list_id = s.text(22);
    sales.add(std::move(r));
  }

  Stmt l(db,
         "SELECT l.sale_id, l.position, l.product_id, l.product_name, l.product_reference, l.barcode, "
         "l.quantity_milli, l.unit_price_cop, l.line_discount_cop, l.invoice_discount_share_cop, l.tax_cop, "
         "l.total_cop, COALESCE(p.cost_price_cop, 0) FROM sales s JOIN sale_lines l ON l.sale_id = s.id "
         "LEFT JOIN products p ON p.tenant_id = s.tenant_id AND p.id = l.product_id" +
             sales_where() + " ORDER BY l.sale_id, l.position");
  bind_sales(l, tenant, q, scope);
  sales.attach_rows(l, [](SaleRecord& sale, const Stmt& row) {
    sales_report::SaleLineRecord line;
    line.line_number = row.integer(1) + 1;
    line.product_id = row.text(2);
    line.product_name = row.text(3);
    line.product_reference = row.text(4);
    line.barcode = row.text(5);
    line.quantity_milli = row.integer(6);
    line.unit_price_cop = row.integer(7);
    line.line_discount_cop = row.integer(8);
    line.invoice_discount_cop = row.integer(9);
    line.tax_cop = row.integer(10);
    line.total_cop = row.integer(11);
    // Products keep their cost before VAT; a line costs it per unit sold.
    line.cost_cop = line_value_cop(line.quantity_milli, row.integer(12));
    sale.lines.push_back(std::move(line));
  });

  Stmt p(db,
         "SELECT y.sale_id, y.payment_method_name, y.amount_cop FROM sales s JOIN sale_payments y ON y.sale_id = s.id" +
             sales_where() + " ORDER BY y.sale_id, y.position");
  bind_sales(p, tenant, q, scope);
  sales.attach_rows(p, [](SaleRecord& sale, const Stmt& row) { sale.payments.push_back({row.text(1), row.integer(2)}); });
  return std::move(sales.records);
}

std::vector<ReturnRecord> read_returns(sql::Db& db, const std::string& tenant, const ReportQuery& q,
                                       const ReadScope& scope,
                                       const std::unordered_map<std::string, std::string>& names) {
  Stmt s(db,
         "SELECT r.id, r.number, r.created_at, r.branch_id, r.branch_name, r.location_name, r.sale_id, "
         "r.sale_number, o.document_type, r.customer_name, r.customer_document_number, r.created_by, "
         "r.credit_note_number, r.reason, r.notes, r.subtotal_cop, r.tax_cop, r.total_cop" +
             returns_from_where() + " ORDER BY r.created_at DESC, r.number DESC");
  bind_returns(s, tenant, q, scope);
  Indexed<ReturnRecord> returns;
  while (s.step()) {
    ReturnRecord r;
    r.id = s.text(0);
    r.number = s.text(1);
    r.created_at = s.text(2);
    r.branch_id = s.text(3);
    r.branch_name = s.text(4);
    r.location_name = s.text(5);
    r.original_sale_id = s.optional_text(6);
    r.original_sale_number = s.optional_text(7);
    r.original_sale_type = s.optional_text(8);
    r.customer_name = s.text(9);
    r.customer_document_number = s.text(10);
    r.created_by_name = name_of(names, s.text(11));
    r.credit_note_number = s.text(12);
    r.reason = s.text(13);
    r.notes = s.text(14);
    r.subtotal_cop = s.integer(15);
    r.tax_cop = s.integer(16);
    r.total_cop = s.integer(17);
    returns.add(std::move(r));
  }

  Stmt l(db,
         "SELECT rl.return_id, rl.product_name, rl.product_reference, rl.quantity_milli, rl.unit_value_cop, "
         "rl.tax_cop, rl.total_cop, COALESCE(p.cost_price_cop, 0) FROM sales_return_lines rl "
         "JOIN (SELECT r.id, r.tenant_id" +
             returns_from_where() +
             ") r ON r.id = rl.return_id LEFT JOIN products p ON p.tenant_id = r.tenant_id AND p.id = rl.product_id "
             "ORDER BY rl.return_id, rl.position");
  bind_returns(l, tenant, q, scope);
  returns.attach_rows(l, [](ReturnRecord& ret, const Stmt& row) {
    sales_report::ReturnLineRecord line;
    line.product_name = row.text(1);
    line.product_reference = row.text(2);
    line.quantity_milli = row.integer(3);
    line.unit_value_cop = row.integer(4);
    line.tax_cop = row.integer(5);
    line.total_cop = row.integer(6);
    line.cost_cop = line_value_cop(line.quantity_milli, row.integer(7));
    ret.lines.push_back(std::move(line));
  });
  return std::move(returns.records);
}

bool exists(sql::Db& db, const char* sql, const std::string& tenant, const std::string& id) {
  Stmt s(db, sql);
  s.bind(1, tenant).bind(2, id);
  return s.step();
}

class SqliteSalesReportStore final : public SalesReportStore {
 public:
  explicit SqliteSalesReportStore(sql::Pool& pool) : pool_(pool) {}

  Result<bool> may_read(const ReportReader& reader) override {
    if (reader.is_owner) return true;
    auto db = pool_.acquire();
    return sql::operator_module_on(*db, reader.tenant_id, "salesReports");
  }

  Result<std::string> report(const ReportReader& reader, const ReportQuery& q) override {
    auto found = records(reader, q);
    if (!found) return found.error();
    const json summary = sales_report::summarise(*found, reader.is_owner);
    return sales_report::report_answer(*found, summary, reader.is_owner, reader.tenant_id, q.from, q.to);
  }

  Result<ReportRecords> records(const ReportReader& reader, const ReportQuery& q) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);  // sales and returns of one moment
    if (!q.branch_id.empty() &&
        !exists(*db, "SELECT 1 FROM branches WHERE tenant_id = ?1 AND id = ?2", reader.tenant_id, q.branch_id))
      return failure(404, "La sucursal elegida no existe en este negocio.");
    if (!q.price_list_id.empty() &&
        !exists(*db, "SELECT 1 FROM price_lists WHERE tenant_id = ?1 AND id = ?2", reader.tenant_id, q.price_list_id))
      return failure(404, "La lista de precios elegida no existe en este negocio.");
    const ReadScope scope = reader.is_owner ? ReadScope{} : read_scope(*db, reader.tenant_id, reader.user_id);
    const auto names = member_names(*db, reader.tenant_id);
    {
      // One answer holds the whole period in memory; a period beyond this is
      // asked for in parts.
      Stmt count(*db, "SELECT COUNT(*) FROM sales s" + sales_where());
      bind_sales(count, reader.tenant_id, q, scope);
      if (count.step() && count.integer(0) > kMaxReportSales)
        return failure(400, "Este periodo tiene más de 100.000 ventas. Elige un periodo más corto o una sucursal.");
    }
    ReportRecords records;
    records.sales = read_sales(*db, reader.tenant_id, q, scope, names);
    records.returns = read_returns(*db, reader.tenant_id, q, scope, names);
    if (!q.price_list_id.empty()) {
      // A return counts under a price list through the sale it takes back,
      // which must then be one of the period's sales of that list.
      std::unordered_set<std::string> listed;
      for (const auto& sale : records.sales) listed.insert(sale.id);
      std::erase_if(records.returns, [&](const ReturnRecord& r) {
        return !r.original_sale_id || listed.count(*r.original_sale_id) == 0;
      });
    }
    return records;
  }

  Result<json> stock(const std::string& tenant_id) override {
    auto db = pool_.acquire();
    Stmt s(*db,
           "SELECT p.id, p.name, p.reference, COALESCE(SUM(ps.quantity_milli), 0), p.low_stock_threshold_milli "
           "FROM products p LEFT JOIN product_stock ps ON ps.product_id = p.id "
           "WHERE p.tenant_id = ?1 AND p.active = 1 "
           "GROUP BY p.id, p.name, p.reference, p.low_stock_threshold_milli, p.position ORDER BY p.position");
    s.bind(1, tenant_id);
    json products = json::array();
    while (s.step())
      products.push_back({{"id", s.text(0)},
                          {"name", s.text(1)},
                          {"reference", s.text(2)},
                          {"stock", quantity_json(s.integer(3))},
                          {"lowStockThreshold", quantity_json(s.integer(4))}});
    return json{{"products", std::move(products)}};
  }

 private:
  sql::Pool& pool_;
};

}  // namespace

std::shared_ptr<SalesReportStore> make_sqlite_sales_report_store(sql::Pool& pool) {
  return std::make_shared<SqliteSalesReportStore>(pool);
}

}  // namespace qpos::service
