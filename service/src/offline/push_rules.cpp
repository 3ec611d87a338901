#include "offline/push_rules.h"

namespace qpos::service {

std::optional<PushResult> decide_push(const PushBatch& batch, const OfflineOperation& op,
                       const std::optional<RecordedOperation>& recorded,
                       const AggregateState& aggregate) {
  PushResult r;
  r.operation_id = op.id;
  if (op.device_id != batch.device_id) {
    r.status = "rejected";
    r.message = "La operación pertenece a otro equipo.";
    return r;
  }
  if (recorded) {
    // The hash comes from the client; the stored content must agree with it too.
    bool same = recorded->payload_hash == op.payload_hash && recorded->kind == op.kind &&
                recorded->aggregate_key == op.aggregate_key &&
                recorded->base_version == op.base_version && recorded->payload == op.payload;
    if (same) {
      r.status = "duplicate";
      r.server_result = recorded->server_result;
    } else {
      r.status = "rejected";
      r.message = "Esta operación ya se registró con otro contenido.";
    }
    return r;
  }
  if (!op.time_refusal.empty()) {
    r.status = "rejected";
    r.message = op.time_refusal;
    return r;
  }
  // A sale only adds to its branch's stream of sales: another counter's sale
  // there changes nothing this one relied on, and its goods already left.
  if (!appends_to_branch_sales(op) && op.base_version < aggregate.version && aggregate.changed_elsewhere_since_base) {
    r.status = "conflict";
    r.message = "Conflicto con otro equipo.";
    r.server_result = nlohmann::json{{"aggregateKey", op.aggregate_key},
                                     {"aggregateVersion", aggregate.version},
                                     {"kind", aggregate.kind},
                                     {"payload", aggregate.value}};
    return r;
  }
  return std::nullopt;
}

bool appends_to_branch_sales(const OfflineOperation& op) {
  return op.kind == "sale.create" && op.aggregate_key.ends_with(":sales");
}

nlohmann::json applied_result(const OfflineOperation& op, std::uint64_t aggregate_version,
                              std::uint64_t event_cursor) {
  return {{"operationId", op.id},
          {"kind", op.kind},
          {"aggregateKey", op.aggregate_key},
          {"aggregateVersion", aggregate_version},
          {"eventCursor", event_cursor}};
}

}  // namespace qpos::service
