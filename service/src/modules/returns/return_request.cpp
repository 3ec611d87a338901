#include "modules/returns/return_request.h"

#include <set>

#include "common/crypto.h"
#include "modules/sales/sale_request.h"
#include "common/json_fields.h"
#include "common/text.h"
#include "common/request_hash.h"

namespace qpos::service::returns {
namespace {
using nlohmann::json;

struct Reason {
  const char* key;
  const char* label;
};
constexpr Reason kReasons[] = {
    {"changed_mind", "El cliente cambió de opinión"}, {"defective", "Producto defectuoso"},
    {"invoice_error", "Corrección de la venta"},      {"other", "Otro motivo"},
    {"wrong_product", "Producto equivocado"},
};

}  // namespace

std::string reason_label(const std::string& reason) {
  for (const auto& r : kReasons)
    if (reason == r.key) return r.label;
  return reason;
}

Result<ReturnRequest> parse_return_request(const json& body) {
  ReturnRequest r;
  auto key = normalized_uuid(text_field(body, "idempotencyKey"));
  if (!key)
    return failure(400, "Falta el identificador de la devolución (idempotencyKey). Vuelve a validar la devolución.");
  r.idempotency_key = *key;
  r.branch_id = text_field(body, "branchId");
  r.location_id = text_field(body, "locationId");
  r.customer_id = text_field(body, "customerId");
  if (r.branch_id.empty() || r.location_id.empty()) return failure(400, "Elige la sucursal y la bodega de la devolución.");
  if (r.customer_id.empty()) return failure(400, "Elige el cliente que recibe la nota crédito.");
  if (auto sale = body.find("saleId"); sale != body.end() && !sale->is_null()) {
    if (!sale->is_string() || sale->get<std::string>().empty())
      return failure(400, "La venta de la devolución no es válida.");
    r.sale_id = sale->get<std::string>();
  }
  r.reason = body.contains("reason") ? text_field(body, "reason") : "changed_mind";
  bool known_reason = false;
  for (const auto& reason : kReasons) known_reason = known_reason || r.reason == reason.key;
  if (!known_reason) return failure(400, "Elige un motivo de devolución de la lista.");
  r.notes = text_field(body, "notes");
  if (utf8_length(r.notes) > kMaxReturnNoteChars)
    return failure(400, "La observación admite hasta 1000 caracteres.");

  auto lines = body.find("lines");
  if (lines == body.end() || !lines->is_array() || lines->empty())
    return failure(400, "Agrega al menos un producto con cantidad para devolver.");
  if (lines->size() > kMaxReturnLines) return failure(400, "La devolución admite hasta 500 productos.");
  std::set<std::string> seen;
  for (const auto& line : *lines) {
    if (!line.is_object()) return failure(400, "Revisa los productos de la devolución.");
    ReturnLineRequest l;
    l.product_id = text_field(line, "productId");
    if (l.product_id.empty()) return failure(400, "Revisa los productos de la devolución.");
    if (!seen.insert(l.product_id).second)
      return failure(400, "Cada producto va una sola vez en la devolución; suma sus cantidades en una línea.");
    auto quantity = line.contains("quantity") ? sales::scaled_decimal(line["quantity"], 3, 1, 999'999'999)
                                              : std::nullopt;
    if (!quantity)
      return failure(400, "Las cantidades deben ser mayores que 0, con hasta tres decimales.");
    l.quantity_milli = *quantity;
    auto value = line.contains("unitValueCop") ? sales::scaled_decimal(line["unitValueCop"], 0, 0, 999'999'999'999)
                                               : std::nullopt;
    if (!value) return failure(400, "El valor de cada producto debe estar en pesos enteros, sin decimales.");
    l.unit_value_cop = *value;
    r.lines.push_back(std::move(l));
  }
  r.content_hash = body_hash_with_key(body, "idempotencyKey", r.idempotency_key);
  return r;
}

}  // namespace qpos::service::returns
