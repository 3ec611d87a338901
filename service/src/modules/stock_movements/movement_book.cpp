#include "modules/stock_movements/movement_book.h"

#include <chrono>
#include <cstdio>

#include "common/crypto.h"
#include "common/json_fields.h"
#include "common/money.h"
#include "ledger/ledger.h"

namespace qpos::service::sql {
namespace {
using nlohmann::json;

json optional_json(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::string padded_number(const char* prefix, std::int64_t n) {
  char out[32];
  std::snprintf(out, sizeof out, "%s-%04lld", prefix, static_cast<long long>(n));
  return out;
}

struct ProductSnapshot {
  std::string name, reference, barcode;
  std::int64_t cost_cop = 0;
};

std::optional<ProductSnapshot> active_product(Db& db, const std::string& tenant_id, const std::string& id) {
  Stmt s(db,
         "SELECT name, reference, barcode, cost_price_cop FROM products "
         "WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  s.bind(1, tenant_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return ProductSnapshot{s.text(0), s.text(1), s.text(2), s.integer(3)};
}

}  // namespace

bool is_selectable_exit_reason(const std::string& key) {
  return key == "merma" || key == "consumo_interno" || key == "traslado" || key == "devolucion" || key == "ajuste";
}

std::optional<std::string> active_location_name(Db& db, const std::string& tenant_id, const std::string& location_id) {
  Stmt s(db, "SELECT name FROM locations WHERE tenant_id = ?1 AND id = ?2 AND active = 1");
  s.bind(1, tenant_id).bind(2, location_id);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

Result<std::string> record_movement(Db& db, const MovementInput& in) {
  const bool entry = in.kind == "entry";
  if (!entry && in.kind != "exit") return failure(400, "Tipo de movimiento desconocido.");
  if (!is_calendar_date(in.effective_date)) return failure(400, "La fecha del movimiento no es válida.");
  if (!entry && (!in.reason || !is_selectable_exit_reason(*in.reason)))
    return failure(400, "Selecciona un motivo de salida válido.");
  if (in.lines.empty()) return failure(400, "Agrega al menos un producto al movimiento.");

  const auto location = active_location_name(db, in.tenant_id, in.location_id);
  if (!location) return failure(404, "La bodega no existe en este negocio.");
  const std::string& location_name = *location;

  const std::string id = uuid_v4();
  const std::int64_t n = ledger::next_document_number(db, in.tenant_id, entry ? "inventory:entry" : "inventory:exit");
  Stmt doc(db,
           "INSERT INTO inventory_movements (id, tenant_id, number, kind, location_id, location_name, "
           "effective_date, invoice_number, reason, note, created_by, created_at) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  doc.bind(1, id).bind(2, in.tenant_id).bind(3, padded_number(entry ? "ENT" : "SAL", n)).bind(4, in.kind);
  doc.bind(5, in.location_id).bind(6, location_name).bind(7, in.effective_date);
  doc.bind_optional(8, entry ? in.invoice_number : std::nullopt).bind_optional(9, entry ? std::nullopt : in.reason);
  doc.bind_optional(10, in.note).bind(11, in.created_by).bind(12, in.created_at).run();

  Stmt line(db,
            "INSERT INTO inventory_movement_lines (movement_id, line_number, product_id, product_name, "
            "product_reference, barcode, quantity_milli, unit_cost_cop, total_value_cop, before_milli, "
            "after_milli, lot, expires_on) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  int number = 0;
  CheckedSum document_value;
  for (const auto& l : in.lines) {
    if (l.quantity_milli <= 0) return failure(400, "La cantidad debe ser mayor que cero.");
    auto product = active_product(db, in.tenant_id, l.product_id);
    if (!product) return failure(404, "No encontramos uno de los productos del movimiento.");
    if (entry && l.unit_cost_cop < 0) return failure(400, "El costo unitario no puede ser negativo.");
    if (l.expires_on && !is_calendar_date(*l.expires_on)) return failure(400, "La fecha de vencimiento no es válida.");
    const std::int64_t delta = entry ? l.quantity_milli : -l.quantity_milli;
    if (!entry && ledger::stock_on_hand(db, l.product_id, in.location_id) + delta < 0)
      return failure(409, "No hay existencias suficientes de " + product->name + " en " + location_name + ".");
    auto moved = ledger::adjust_stock(db, in.tenant_id, l.product_id, in.location_id, delta,
                                      entry ? "inventory_entry" : "inventory_exit", id, in.created_at, in.created_by);
    if (!moved) return moved.error();
    const std::int64_t after = *moved;
    const std::int64_t unit_cost = entry ? l.unit_cost_cop : product->cost_cop;
    // The document's value is a money figure like any other: within the
    // document maximum, so neither a line nor the total can wrap around.
    if (!document_value.add_scaled(unit_cost, l.quantity_milli).total()) return failure(400, kDocumentTotalTooLarge);
    line.reset();
    line.bind(1, id).bind(2, ++number).bind(3, l.product_id).bind(4, product->name).bind(5, product->reference);
    line.bind(6, product->barcode).bind(7, l.quantity_milli).bind(8, unit_cost);
    line.bind(9, line_value_cop(l.quantity_milli, unit_cost)).bind(10, after - delta).bind(11, after);
    line.bind_optional(12, entry ? l.lot : std::nullopt).bind_optional(13, entry ? l.expires_on : std::nullopt);
    line.run();
  }
  return id;
}

json movement_record(Db& db, const std::string& tenant_id, const std::string& movement_id, bool costs_visible) {
  Stmt doc(db,
           "SELECT id, number, kind, effective_date, created_at, location_id, location_name, invoice_number, "
           "reason, note FROM inventory_movements WHERE tenant_id = ?1 AND id = ?2");
  doc.bind(1, tenant_id).bind(2, movement_id);
  if (!doc.step()) return nullptr;
  json m = {{"id", doc.text(0)},
            {"number", doc.text(1)},
            {"kind", doc.text(2)},
            {"effectiveDate", doc.text(3)},
            {"createdAt", doc.text(4)},
            {"locationId", doc.text(5)},
            {"locationName", doc.text(6)},
            {"invoiceNumber", optional_json(doc.optional_text(7))},
            {"reason", optional_json(doc.optional_text(8))},
            {"note", optional_json(doc.optional_text(9))},
            {"costsVisible", costs_visible}};
  Stmt lines(db,
             "SELECT line_number, product_id, product_name, product_reference, barcode, quantity_milli, "
             "unit_cost_cop, total_value_cop, before_milli, after_milli, lot, expires_on "
             "FROM inventory_movement_lines WHERE movement_id = ?1 ORDER BY line_number");
  lines.bind(1, movement_id);
  json out = json::array();
  std::int64_t quantity = 0, value = 0;
  while (lines.step()) {
    quantity += lines.integer(5);
    value += lines.integer(7);
    // Unit costs are management figures: others get 0 rather than the number.
    out.push_back({{"lineNumber", lines.integer(0)},
                   {"productId", lines.text(1)},
                   {"productName", lines.text(2)},
                   {"productReference", lines.text(3)},
                   {"barcode", lines.text(4)},
                   {"quantity", quantity_json(lines.integer(5))},
                   {"unitCostCop", costs_visible ? lines.integer(6) : 0},
                   {"totalValueCop", costs_visible ? lines.integer(7) : 0},
                   {"beforeStock", quantity_json(lines.integer(8))},
                   {"afterStock", quantity_json(lines.integer(9))},
                   {"lot", optional_json(lines.optional_text(10))},
                   {"expiresOn", optional_json(lines.optional_text(11))}});
  }
  m["lineCount"] = out.size();
  m["totalQuantity"] = quantity_json(quantity);
  m["totalValueCop"] = costs_visible ? value : 0;
  m["lines"] = std::move(out);
  return m;
}

}  // namespace qpos::service::sql
