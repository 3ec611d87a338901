#include "modules/remittances/correction_request.h"

#include "common/crypto.h"
#include "common/money.h"
#include "common/request_hash.h"

namespace qpos::service::remittances {
namespace {
using nlohmann::json;

std::string field_text(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

constexpr const char* kBadLine = "Revisa los productos, cantidades y valores antes de validar.";
constexpr const char* kBadPayments = "Los medios de pago deben sumar exactamente el nuevo total.";

}  // namespace

Result<CorrectionRequest> parse_correction_request(const json& body) {
  CorrectionRequest r;
  auto request_id = normalized_uuid(field_text(body, "requestId"));
  if (!request_id) return failure(400, "Falta el identificador de la corrección (requestId).");
  r.request_id = *request_id;
  auto revision = body.contains("expectedRevision") ? sales::scaled_decimal(body["expectedRevision"], 0, 0, 1'000'000)
                                                    : std::nullopt;
  if (!revision) return failure(400, "Falta la revisión de la remisión que corregiste (expectedRevision).");
  r.expected_revision = *revision;
  auto note = parse_internal_note(body);
  if (!note) return note.error();
  r.internal_note = std::move(*note);

  auto lines = body.find("lines");
  if (lines == body.end() || !lines->is_array() || lines->empty() || lines->size() > sales::kMaxSaleLines)
    return failure(400, kBadLine);
  for (const auto& l : *lines) {
    if (!l.is_object()) return failure(400, kBadLine);
    sales::RequestedLine line;
    line.product_id = field_text(l, "productId");
    auto quantity = sales::scaled_decimal(l.value("quantity", json()), 3, 1, 999'999'999);
    auto price = sales::scaled_decimal(l.value("unitPriceCop", json()), 0, 0, kMaxDocumentTotalCop);
    json discount = l.value("discountPercent", json(0));
    auto d = discount.is_null() ? std::optional<std::int64_t>(0) : sales::scaled_decimal(discount, 2, 0, 10000);
    if (line.product_id.empty() || line.product_id.size() > 80 || !quantity || !price || !d)
      return failure(400, kBadLine);
    line.quantity_milli = *quantity;
    line.unit_price_cop = *price;
    line.discount_hundredths = *d;
    r.lines.push_back(std::move(line));
  }

  auto payments = body.find("payments");
  if (payments != body.end() && !payments->is_null()) {
    if (!payments->is_array() || payments->size() > sales::kMaxSalePayments) return failure(400, kBadPayments);
    for (const auto& p : *payments) {
      if (!p.is_object()) return failure(400, kBadPayments);
      sales::RequestedPayment pay;
      pay.payment_method_id = field_text(p, "paymentMethodId");
      auto amount = sales::scaled_decimal(p.value("amountCop", json()), 0, 1, kMaxDocumentTotalCop);
      if (pay.payment_method_id.empty() || !amount) return failure(400, kBadPayments);
      pay.amount_cop = *amount;
      pay.destination = field_text(p, "destination");
      pay.reference = field_text(p, "reference");
      if (pay.destination.size() > 480 || pay.reference.size() > 480)
        return failure(400, "La cuenta destino y la referencia admiten hasta 120 caracteres.");
      r.payments.push_back(std::move(pay));
    }
  }
  r.replacement_confirmed = body.value("replacementConfirmed", false) == true;
  auto plan = parse_refund_plan(body);
  if (!plan) return plan.error();
  r.refund_plan = std::move(*plan);
  r.content_hash = body_hash_with_key(body, "requestId", r.request_id);
  return r;
}

}  // namespace qpos::service::remittances
