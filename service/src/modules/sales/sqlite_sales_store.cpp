#include "modules/sales/sales_store.h"

#include "modules/deliveries/order_invoicing.h"
#include "store/db.h"

namespace qpos::service {
namespace {
using nlohmann::json;

class SqliteSalesStore final : public SalesStore {
 public:
  explicit SqliteSalesStore(sql::Pool& pool) : pool_(pool) {}

  Result<json> create_sale(const sales::SaleContext& ctx, const sales::SaleRequest& request) override {
    auto db = pool_.acquire();
    // Sales of different counters run side by side where the database allows
    // it: what one relies on before writing is locked by lock_sale_rows.
    sql::Transaction tx(*db, sql::beside_others);
    sales::lock_sale_rows(*db, ctx.tenant_id, request);
    if (auto earlier = sales::repeated_sale(*db, ctx.tenant_id, request)) return std::move(*earlier);
    auto sale = sales::record_sale(*db, ctx, request);
    if (!sale) return sale.error();  // the transaction rolls back
    if (auto linked = deliveries::link_sale_to_order(*db, ctx, request, *sale); !linked) return linked.error();
    tx.commit();
    return sale;
  }

  std::optional<json> sale(const std::string& tenant_id, const std::string& sale_id,
                           const std::string& reader_user_id) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    if (!reader_user_id.empty() && !sales::sale_readable(*db, tenant_id, sale_id, reader_user_id)) return std::nullopt;
    return sales::sale_document(*db, tenant_id, sale_id);
  }

  json list(const std::string& tenant_id, const sales::SaleFilters& filters) override {
    auto db = pool_.acquire();
    sql::Transaction snapshot(*db, false);
    return sales::list_sales(*db, tenant_id, filters);
  }

  json credit_notes(const std::string& tenant_id, const std::string& customer_id) override {
    auto db = pool_.acquire();
    return sales::customer_credit_notes(*db, tenant_id, customer_id);
  }

 private:
  sql::Pool& pool_;
};

}  // namespace

std::shared_ptr<SalesStore> make_sqlite_sales_store(sql::Pool& pool) {
  return std::make_shared<SqliteSalesStore>(pool);
}

}  // namespace qpos::service
