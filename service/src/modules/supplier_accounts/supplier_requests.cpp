#include "modules/supplier_accounts/supplier_requests.h"

#include <set>

#include "common/dates.h"
#include "common/text.h"
#include "common/request_hash.h"
#include "modules/portfolio/portfolio_common.h"
#include "modules/purchasing/purchase_math.h"

namespace qpos::service::supplier_accounts {
namespace {
using nlohmann::json;

std::string text_field(const json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return "";
  return trim(it->get<std::string>());
}

bool key_ok(const std::string& key) { return !key.empty() && key.size() <= 100; }

Status optional_text(const json& body, const char* name, std::size_t max, const char* label, std::string& out) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return done();
  if (!it->is_string()) return failure(400, std::string(label) + " debe ser un texto.");
  out = trim(it->get<std::string>());
  if (utf8_length(out) > max)
    return failure(400, std::string(label) + " admite hasta " + std::to_string(max) + " caracteres.");
  return done();
}

Status date_field(const json& body, const char* name, const std::string& today, std::string& out) {
  out = text_field(body, name);
  if (!purchasing::is_valid_date(out)) return failure(400, "La fecha debe tener la forma AAAA-MM-DD.");
  if (out > today) return failure(400, "La fecha no puede ser posterior a hoy.");
  return done();
}

}  // namespace

Result<PaymentRequest> parse_payment_request(const json& body, const std::string& today) {
  PaymentRequest r;
  r.idempotency_key = text_field(body, "idempotencyKey");
  if (!key_ok(r.idempotency_key)) return failure(400, "Falta la clave de idempotencia del pago.");
  r.fingerprint = body_hash_without_key(body, "idempotencyKey");
  r.supplier_id = text_field(body, "supplierId");
  if (r.supplier_id.empty()) return failure(400, "Elige el proveedor del pago.");
  r.payment_method_id = text_field(body, "paymentMethodId");
  if (r.payment_method_id.empty()) return failure(400, "Elige el medio de pago.");
  r.paid_at = text_field(body, "paidAt");
  if (!purchasing::is_valid_date(r.paid_at)) return failure(400, "La fecha de pago debe tener la forma AAAA-MM-DD.");
  if (r.paid_at > today) return failure(400, "La fecha real del pago no puede ser posterior a hoy.");

  constexpr const char* kWhole = "El valor del pago debe ser un número entero de pesos mayor que cero.";
  auto value = body.contains("valueCop") ? portfolio::whole_pesos(body["valueCop"]) : std::nullopt;
  if (!value || *value <= 0 || *value > portfolio::kMaxAmountCop) return failure(400, kWhole);
  r.value_cop = *value;

  auto apps = body.find("applications");
  if (apps == body.end() || !apps->is_array() || apps->size() != 1 || !(*apps)[0].is_object())
    return failure(400, "El pago se aplica a una sola cuenta por pagar.");
  const json& app = (*apps)[0];
  r.payable_id = text_field(app, "payableId");
  if (r.payable_id.empty()) return failure(400, "Elige la cuenta por pagar.");
  auto applied = app.contains("amountCop") ? portfolio::whole_pesos(app["amountCop"]) : std::nullopt;
  if (!applied || *applied <= 0) return failure(400, kWhole);
  if (*applied != r.value_cop) return failure(400, "El valor aplicado a la factura debe ser el valor del pago.");

  if (auto s = optional_text(body, "reference", 120, "La referencia", r.reference); !s) return s.error();
  if (auto s = optional_text(body, "notes", 500, "Las observaciones", r.notes); !s) return s.error();
  return r;
}

Result<ReturnRequest> parse_return_request(const json& body, const std::string& today) {
  static const std::set<std::string> kReasons = {"defective",         "expired",       "incorrect_quantity",
                                                 "incorrect_product", "invoice_error", "other"};
  ReturnRequest r;
  r.idempotency_key = text_field(body, "idempotencyKey");
  if (!key_ok(r.idempotency_key)) return failure(400, "Falta la clave de idempotencia de la devolución.");
  r.fingerprint = body_hash_without_key(body, "idempotencyKey");
  r.purchase_id = text_field(body, "purchaseId");
  if (r.purchase_id.empty()) return failure(400, "Elige la compra original.");
  r.reason = text_field(body, "reason");
  if (!kReasons.count(r.reason)) return failure(400, "Elige un motivo de devolución válido.");
  if (auto s = date_field(body, "returnedAt", today, r.returned_at); !s) return s.error();
  if (auto s = optional_text(body, "supplierCreditNoteReference", 120, "La nota del proveedor", r.credit_note_reference); !s)
    return s.error();
  if (auto s = optional_text(body, "notes", 500, "Las observaciones", r.notes); !s) return s.error();

  auto lines = body.find("lines");
  if (lines == body.end() || !lines->is_array() || lines->empty())
    return failure(400, "Indica al menos un producto con cantidad a devolver.");
  if (lines->size() > 500) return failure(400, "La devolución admite hasta 500 productos.");
  std::set<std::string> seen;
  for (const auto& l : *lines) {
    if (!l.is_object()) return failure(400, "Cada producto de la devolución debe ser un objeto.");
    ReturnLineRequest line{text_field(l, "productId"), text_field(l, "purchaseLineId"), 0};
    if (line.product_id.empty() || line.purchase_line_id.empty())
      return failure(400, "Cada producto de la devolución debe indicar su línea de compra.");
    if (!seen.insert(line.purchase_line_id).second)
      return failure(400, "Cada producto de la compra va una sola vez en la devolución.");
    auto q = l.contains("quantity") && l["quantity"].is_number() ? purchasing::to_milli(l["quantity"].get<double>())
                                                                 : std::nullopt;
    if (!q || *q <= 0)
      return failure(400, "La cantidad a devolver debe ser mayor que cero y tener máximo tres decimales.");
    line.quantity_milli = *q;
    r.lines.push_back(std::move(line));
  }
  return r;
}

}  // namespace qpos::service::supplier_accounts
