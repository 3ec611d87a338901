#include "modules/catalog/catalog_module.h"

#include "modules/catalog/catalog_endpoints.h"
#include "modules/catalog/catalog_store.h"

namespace qpos::service {

ServiceModule catalog_module() {
  ServiceModule m;
  m.name = "catalog";
  // One row per product request answered, so that a retry gets the same
  // product instead of a second one. The product id is not a foreign key:
  // this record must never stand in the way of removing a product.
  m.sqlite_schema = R"sql(
CREATE TABLE IF NOT EXISTS catalog_product_requests (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  request_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  product_json TEXT NOT NULL,
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL,
  PRIMARY KEY (tenant_id, request_id)
);
)sql";
  m.install_sqlite = [](sqlite::Pool& pool, AreaStores& areas) {
    areas.put<catalog::CatalogStore>(catalog::make_sqlite_catalog_store(pool));
  };
  m.routes = catalog::catalog_routes();
  return m;
}

}  // namespace qpos::service
