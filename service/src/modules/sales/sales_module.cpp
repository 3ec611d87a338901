#include "modules/sales/sales_module.h"

#include <regex>

#include "common/clock.h"
#include "http/area_api.h"
#include "modules/sales/sales_schema.h"
#include "modules/sales/sales_store.h"
#include "store/db.h"

namespace qpos::service {
namespace {
using nlohmann::json;

std::string now_text(const Context& ctx) { return rfc3339_from_seconds(ctx.now()); }

HttpResponse create_sale(const PosRequest& req) {
  auto body = parse_json_object(req.http.body);
  if (!body) return pos_error(400, body.error().message);
  auto request = sales::parse_sale_request(*body);
  if (!request) return pos_error(request.error().status, request.error().message);
  if (request->request_id.empty())
    return pos_error(400, "Falta el identificador de la solicitud (requestId). Vuelve a intentar desde la caja.");
  sales::SaleContext ctx{req.caller.tenant_id, req.caller.user.user_id, now_text(req.ctx), false, {}};
  auto sale = req.ctx.store.areas().get<SalesStore>().create_sale(ctx, *request);
  if (!sale) return pos_error(sale.error().status, sale.error().message);
  return json_response(200, {{"sale", *sale}});
}

HttpResponse get_sale(const PosRequest& req) {
  auto sale = req.ctx.store.areas().get<SalesStore>().sale(req.caller.tenant_id, req.params.at("id"),
                                                                 req.caller.user.user_id);
  if (!sale) return pos_error(404, "No encontramos la venta.");
  return json_response(200, {{"sale", *sale}});
}

bool is_date(const std::string& text) {
  static const std::regex date("^\\d{4}-\\d{2}-\\d{2}$");
  return std::regex_match(text, date);
}

HttpResponse list_sales(const PosRequest& req) {
  sales::SaleFilters f;
  auto q = [&](const char* name) { return req.http.query_value(name).value_or(""); };
  f.from = q("from");
  f.to = q("to");
  if ((!f.from.empty() && !is_date(f.from)) || (!f.to.empty() && !is_date(f.to)))
    return pos_error(400, "Las fechas deben tener la forma AAAA-MM-DD.");
  f.branch_id = q("branchId");
  f.customer_id = q("customerId");
  f.document_type = q("documentType");
  f.status = q("status");
  f.number = q("number");
  f.reader_user_id = req.caller.user.user_id;
  if (auto limit = req.http.query_value("limit"); limit && !limit->empty()) {
    static const std::regex digits("^\\d{1,6}$");
    if (!std::regex_match(*limit, digits) || std::stoi(*limit) < 1 || std::stoi(*limit) > 5000)
      return pos_error(400, "El límite debe ser un número entre 1 y 5000.");
    f.limit = std::stoi(*limit);
  }
  return json_response(200, {{"sales", req.ctx.store.areas().get<SalesStore>().list(req.caller.tenant_id, f)}});
}

HttpResponse list_credit_notes(const PosRequest& req) {
  auto customer = req.http.query_value("customerId").value_or("");
  if (customer.empty()) return pos_error(400, "Elige el cliente para consultar sus notas crédito.");
  return json_response(200, {{"creditNotes",
                              req.ctx.store.areas().get<SalesStore>().credit_notes(req.caller.tenant_id, customer)}});
}

// The offline sale, applied with the same recording as the online endpoint.
// Its request id is the one the counter made; a sale already saved online
// under it is answered again instead of being made twice, and another sale
// under the same id is refused.
Result<json> apply_offline_sale(sql::Db& db, const OfflineEffectInput& in) {
  auto request = sales::parse_sale_request(in.operation.payload);
  if (!request) return request.error();
  if (request->request_id.empty()) request->request_id = in.operation.id;
  if (!request->order_id.empty())
    return failure(400, "Conéctate para facturar este pedido. Así evitamos emitir dos facturas por un reintento.");
  sales::lock_sale_rows(db, in.batch.tenant_id, *request);
  if (auto earlier = sales::repeated_sale(db, in.batch.tenant_id, *request)) {
    if (!*earlier) return earlier->error();
    return json{{"sale", **earlier}};
  }
  // The sale happened when the counter made it, not when it reached us.
  const std::string sold_at = in.operation.occurred_at.empty() ? in.now : in.operation.occurred_at;
  sales::SaleContext ctx{in.batch.tenant_id, in.batch.user_id, sold_at, true, in.operation.id};
  auto sale = sales::record_sale(db, ctx, *request);
  if (!sale) return sale.error();
  return json{{"sale", *sale}};
}

}  // namespace

ServiceModule sales_module() {
  ServiceModule m;
  m.name = "sales";
  m.schema = sales::kSalesSchema;
  m.install = [](sql::Pool& pool, AreaStores& areas) { areas.put<SalesStore>(make_sqlite_sales_store(pool)); };
  m.routes = {
      {"POST", "/v1/sales", create_sale},
      {"GET", "/v1/sales", list_sales},
      {"GET", "/v1/sales/:id", get_sale},
      {"GET", "/v1/sales-credit-notes", list_credit_notes},
  };
  m.offline_effects["sale.create"] = apply_offline_sale;
  return m;
}

}  // namespace qpos::service
