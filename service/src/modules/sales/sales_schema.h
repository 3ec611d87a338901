#pragma once

namespace qpos::service::sales {

// Sales with their lines and payments, and the credit notes a sale can be paid
// with (written by sales returns, used up here).
extern const char* const kSalesSchema;

}  // namespace qpos::service::sales
