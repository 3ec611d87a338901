#include "modules/remittances/void_request.h"

#include "common/crypto.h"
#include "modules/sales/sale_request.h"
#include "common/text.h"
#include "common/json_fields.h"
#include "common/request_hash.h"

namespace qpos::service::remittances {
namespace {
using nlohmann::json;

constexpr const char* kBadPlan =
    "Revisa la devolución: cada valor debe ser un número entero entre 1 y 999.999.999.999 con su medio.";

}  // namespace

Result<VoidRequest> parse_void_request(const json& body) {
  VoidRequest r;
  auto request_id = normalized_uuid(text_field(body, "requestId"));
  if (!request_id) return failure(400, "Falta el identificador de la anulación (requestId).");
  r.request_id = *request_id;
  auto total = body.contains("expectedTotalCop") ? sales::scaled_decimal(body["expectedTotalCop"], 0, 0, kMaxRefundCop)
                                                 : std::nullopt;
  if (!total) return failure(400, "Falta el total de la factura que revisaste (expectedTotalCop).");
  r.expected_total_cop = *total;
  if (body.value("cancellationConfirmed", false) != true)
    return failure(400, "Confirma que los productos están de regreso y cómo se devuelve el dinero.");
  auto note = parse_internal_note(body);
  if (!note) return note.error();
  r.internal_note = std::move(*note);
  auto plan = parse_refund_plan(body);
  if (!plan) return plan.error();
  r.refund_plan = std::move(*plan);
  r.content_hash = body_hash_with_key(body, "requestId", r.request_id);
  return r;
}

Result<std::string> parse_internal_note(const json& body) {
  std::string note = trim(text_field(body, "internalNote"));
  if (utf8_length(note) < 8) return failure(400, "Escribe una nota interna de al menos 8 caracteres.");
  if (utf8_length(note) > 500) return failure(400, "La nota interna admite hasta 500 caracteres.");
  return note;
}

Result<std::vector<RefundItem>> parse_refund_plan(const json& body) {
  std::vector<RefundItem> out;
  auto plan = body.find("refundPlan");
  if (plan == body.end() || plan->is_null()) return out;
  if (!plan->is_array() || plan->size() > kMaxRefundRows) return failure(400, kBadPlan);
  for (const auto& row : *plan) {
    if (!row.is_object()) return failure(400, kBadPlan);
    RefundItem item;
    const std::string kind = text_field(row, "kind");
    if (kind == "credit_note") item.credit_note = true;
    else if (kind == "payment") item.payment_method_id = text_field(row, "paymentMethodId");
    else return failure(400, kBadPlan);
    auto amount =
        row.contains("amountCop") ? sales::scaled_decimal(row["amountCop"], 0, 1, kMaxRefundCop) : std::nullopt;
    if (!amount) return failure(400, kBadPlan);
    item.amount_cop = *amount;
    item.reference = trim(text_field(row, "reference"));
    if (utf8_length(item.reference) > 120) return failure(400, "La referencia admite hasta 120 caracteres.");
    out.push_back(std::move(item));
  }
  return out;
}

Status check_refund_plan(const std::vector<RefundItem>& plan, std::int64_t refundable_cop,
                         const std::vector<RefundMethod>& methods, bool credit_note_allowed) {
  std::int64_t sum = 0;
  for (const auto& item : plan) {
    if (item.credit_note) {
      if (!credit_note_allowed) return failure(400, "Esta factura no admite devolver el dinero como nota crédito.");
    } else {
      bool known = false;
      for (const auto& m : methods) known = known || m.id == item.payment_method_id;
      // The own credit, an advance or a credit note hand nothing back.
      if (!known)
        return failure(400, "Elige un medio real para devolver el dinero; el crédito propio, los anticipos y las "
                            "notas crédito no devuelven dinero.");
    }
    sum += item.amount_cop;
  }
  if (sum != refundable_cop)
    return failure(400, "La devolución debe sumar exactamente el dinero recibido por devolver.");
  return done();
}

}  // namespace qpos::service::remittances
