#include "modules/cash/cash_sqlite_ops.h"

namespace qpos::service::cash::sqlite_ops {

// Figures of a closed shift are stored as they were computed at closing, so a
// later change of a product or a customer never rewrites a confirmed closure.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS cash_register_sessions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  branch_id TEXT NOT NULL,
  branch_name TEXT NOT NULL,
  business_date TEXT NOT NULL,
  register_name TEXT NOT NULL,
  responsible_name TEXT NOT NULL,
  shift_number INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'closed')),
  opened_at TEXT NOT NULL,
  opened_by TEXT NOT NULL,
  closed_at TEXT,
  closed_by TEXT,
  opening_expected_cop INTEGER NOT NULL,
  opening_counted_cop INTEGER NOT NULL,
  opening_counts TEXT NOT NULL,
  difference_note TEXT NOT NULL DEFAULT '',
  sales_total_cop INTEGER NOT NULL DEFAULT 0,
  cash_sales_cop INTEGER NOT NULL DEFAULT 0,
  non_cash_sales_cop INTEGER NOT NULL DEFAULT 0,
  credit_sales_cop INTEGER NOT NULL DEFAULT 0,
  advance_applied_cop INTEGER NOT NULL DEFAULT 0,
  document_count INTEGER NOT NULL DEFAULT 0,
  electronic_document_count INTEGER NOT NULL DEFAULT 0,
  electronic_sales_cop INTEGER NOT NULL DEFAULT 0,
  remittance_document_count INTEGER NOT NULL DEFAULT 0,
  remittance_sales_cop INTEGER NOT NULL DEFAULT 0,
  returns_count INTEGER NOT NULL DEFAULT 0,
  returns_cop INTEGER NOT NULL DEFAULT 0,
  void_count INTEGER NOT NULL DEFAULT 0,
  voids_cop INTEGER NOT NULL DEFAULT 0,
  collection_count INTEGER NOT NULL DEFAULT 0,
  collection_total_cop INTEGER NOT NULL DEFAULT 0,
  cash_collection_cop INTEGER NOT NULL DEFAULT 0,
  other_income_cop INTEGER NOT NULL DEFAULT 0,
  cash_expense_cop INTEGER NOT NULL DEFAULT 0,
  expected_cash_cop INTEGER NOT NULL DEFAULT 0,
  counted_cash_cop INTEGER NOT NULL DEFAULT 0,
  closing_difference_cop INTEGER NOT NULL DEFAULT 0,
  safeguarded_cash_cop INTEGER NOT NULL DEFAULT 0,
  base_for_next_day_cop INTEGER NOT NULL DEFAULT 0,
  bank_deposit_enabled INTEGER NOT NULL DEFAULT 0,
  bank_deposit_cop INTEGER NOT NULL DEFAULT 0,
  justification TEXT NOT NULL DEFAULT '',
  closing_counts TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS cash_register_sessions_one_open
  ON cash_register_sessions(tenant_id, branch_id) WHERE status = 'open';
CREATE INDEX IF NOT EXISTS cash_register_sessions_branch_idx
  ON cash_register_sessions(tenant_id, branch_id, shift_number);
CREATE TABLE IF NOT EXISTS cash_register_adjustments (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  session_id TEXT NOT NULL REFERENCES cash_register_sessions(id),
  kind TEXT NOT NULL CHECK (kind IN ('cash_expense', 'other_income')),
  concept_text TEXT NOT NULL,
  amount_cop INTEGER NOT NULL CHECK (amount_cop > 0),
  position INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS cash_register_adjustments_session_idx
  ON cash_register_adjustments(tenant_id, session_id, position);
CREATE TABLE IF NOT EXISTS cash_turn_journal (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  session_id TEXT NOT NULL REFERENCES cash_register_sessions(id),
  kind TEXT NOT NULL CHECK (kind IN ('cash_expense', 'other_income', 'note')),
  concept_text TEXT NOT NULL,
  amount_cop INTEGER NOT NULL CHECK (amount_cop >= 0),
  created_at TEXT NOT NULL,
  created_by TEXT NOT NULL,
  voided_at TEXT,
  voided_by TEXT,
  is_portfolio_void INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS cash_turn_journal_session_idx ON cash_turn_journal(tenant_id, session_id, created_at);
CREATE TABLE IF NOT EXISTS cash_initial_balances (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  branch_id TEXT NOT NULL,
  amount_cop INTEGER NOT NULL CHECK (amount_cop >= 0),
  set_by TEXT NOT NULL,
  set_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, branch_id)
);
-- A shift the device named after its own queued opening, when that opening
-- turned out to repeat one the service had already applied online.
CREATE TABLE IF NOT EXISTS cash_session_aliases (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  alias_id TEXT NOT NULL,
  session_id TEXT NOT NULL REFERENCES cash_register_sessions(id),
  PRIMARY KEY (tenant_id, alias_id)
);
CREATE TABLE IF NOT EXISTS cash_requests (
  tenant_id TEXT NOT NULL REFERENCES tenants(id),
  request_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  response_json TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (tenant_id, request_id)
);
)sql";

}  // namespace qpos::service::cash::sqlite_ops
