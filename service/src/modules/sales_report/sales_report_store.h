#pragma once
// The sales report's data interface; the SQLite back end implements it in
// sqlite_sales_report_store.cpp.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "modules/sales_report/report_query.h"
#include "modules/sales_report/report_records.h"

namespace qpos::service {
namespace sql {
class Pool;
}

// Who reads the report: the tenant, the member and whether costs may be shown.
struct ReportReader {
  std::string tenant_id;
  std::string user_id;
  bool is_owner = false;
};

class SalesReportStore {
 public:
  virtual ~SalesReportStore() = default;
  // Whether the reader may open the report at all: owners always, operators
  // when management turned the sales report on for them.
  virtual Result<bool> may_read(const ReportReader& reader) = 0;
  // The JSON text of {sales, returns, summary, returnsAvailable, from, to} of
  // the period, limited to the records the team permissions show the reader;
  // a 404 for an unknown branch or price list.
  virtual Result<std::string> report(const ReportReader& reader, const sales_report::ReportQuery& query) = 0;
  // The sales and returns behind that answer, with the same checks and the
  // same scope, for readers that need figures rather than the whole list.
  virtual Result<sales_report::ReportRecords> records(const ReportReader& reader,
                                                      const sales_report::ReportQuery& query) = 0;
  // {products: [{id, name, reference, stock, lowStockThreshold}]}: current stock of
  // every active product over all warehouses.
  virtual Result<nlohmann::json> stock(const std::string& tenant_id) = 0;
};

std::shared_ptr<SalesReportStore> make_sqlite_sales_report_store(sql::Pool& pool);

}  // namespace qpos::service
