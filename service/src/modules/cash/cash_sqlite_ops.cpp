#include "modules/cash/cash_sqlite_ops.h"

#include <optional>

#include "common/crypto.h"
#include "ledger/ledger.h"
#include "modules/cash/cash_figures.h"
#include "modules/cash/cash_settings.h"
#include "common/text.h"
#include "modules/team/team_access.h"

namespace qpos::service::cash::sqlite_ops {
namespace {
using nlohmann::json;
using sql::Db;
using sql::Stmt;

constexpr const char* kSessionColumns =
    "id, branch_id, branch_name, business_date, register_name, responsible_name, shift_number, status, "
    "opened_at, closed_at, opening_expected_cop, opening_counted_cop, expected_cash_cop, counted_cash_cop, "
    "closing_difference_cop, safeguarded_cash_cop, base_for_next_day_cop, bank_deposit_enabled, "
    "bank_deposit_cop, justification, other_income_cop, cash_expense_cop, difference_note, opened_by";

struct Session {
  json doc;  // the shift as the status document shows it
  std::string id;
  std::string status;
  std::string opened_by;
  std::int64_t shift_number = 0;
  std::int64_t opening_counted_cop = 0;
  std::int64_t base_for_next_day_cop = 0;
  std::int64_t other_income_cop = 0;
  std::int64_t cash_expense_cop = 0;
};

Session session_of(const Stmt& s) {
  Session out;
  out.id = s.text(0);
  out.status = s.text(7);
  out.opened_by = s.text(23);
  out.shift_number = s.integer(6);
  out.opening_counted_cop = s.integer(11);
  out.base_for_next_day_cop = s.integer(16);
  out.other_income_cop = s.integer(20);
  out.cash_expense_cop = s.integer(21);
  const std::int64_t expected_opening = s.integer(10);
  out.doc = {{"id", out.id},
             {"branchId", s.text(1)},
             {"branchName", s.text(2)},
             {"businessDate", s.text(3)},
             {"registerName", s.text(4)},
             {"responsibleName", s.text(5)},
             {"shiftNumber", out.shift_number},
             {"status", out.status},
             {"openedAt", s.text(8)},
             {"closedAt", s.is_null(9) ? json(nullptr) : json(s.text(9))},
             {"openingExpectedCop", expected_opening},
             {"openingCountedCop", out.opening_counted_cop},
             {"openingDifferenceCop", out.opening_counted_cop - expected_opening},
             {"openingPettyCashCop", 0},
             {"expectedCashCop", s.integer(12)},
             {"countedCashCop", s.integer(13)},
             {"closingDifferenceCop", s.integer(14)},
             {"closingPettyCashCop", out.status == "closed" ? out.base_for_next_day_cop : 0},
             {"safeguardedCashCop", s.integer(15)},
             {"baseForNextDayCop", out.base_for_next_day_cop},
             {"bankDepositEnabled", s.integer(17) != 0},
             {"bankDepositCop", s.integer(18)},
             {"justification", s.text(19)},
             {"differenceNote", s.text(22)}};
  return out;
}

std::optional<Session> last_session(Db& db, const std::string& tenant_id, const std::string& branch_id) {
  Stmt s(db, std::string("SELECT ") + kSessionColumns +
                 " FROM cash_register_sessions WHERE tenant_id = ?1 AND branch_id = ?2 "
                 "ORDER BY shift_number DESC LIMIT 1");
  s.bind(1, tenant_id).bind(2, branch_id);
  if (!s.step()) return std::nullopt;
  return session_of(s);
}

std::optional<Session> session_by_id(Db& db, const std::string& tenant_id, const std::string& id) {
  Stmt s(db, std::string("SELECT ") + kSessionColumns +
                 " FROM cash_register_sessions WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return session_of(s);
}

std::optional<std::string> branch_name(Db& db, const std::string& tenant_id, const std::string& branch_id) {
  Stmt s(db, "SELECT name FROM branches WHERE tenant_id = ?1 AND id = ?2");
  s.bind(1, tenant_id).bind(2, branch_id);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

std::optional<std::int64_t> initial_balance(Db& db, const std::string& tenant_id, const std::string& branch_id) {
  Stmt s(db, "SELECT amount_cop FROM cash_initial_balances WHERE tenant_id = ?1 AND branch_id = ?2");
  s.bind(1, tenant_id).bind(2, branch_id);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

// The balance the next opening should find: what the last closure handed
// over, or before any closure the branch's authorised initial balance.
std::int64_t expected_opening(Db& db, const std::string& tenant_id, const std::string& branch_id) {
  Stmt s(db,
         "SELECT base_for_next_day_cop FROM cash_register_sessions WHERE tenant_id = ?1 AND branch_id = ?2 "
         "AND status = 'closed' ORDER BY shift_number DESC LIMIT 1");
  s.bind(1, tenant_id).bind(2, branch_id);
  if (s.step()) return s.integer(0);
  return initial_balance(db, tenant_id, branch_id).value_or(0);
}

// A movement belongs to the shift that claims it. Until then it waits, even
// when it was made with no shift open, and the next closure takes it once.
// `until` (?3) leaves out movements dated after the closure; a movement
// without a readable date is taken only by a closure made now (?4 = 1), since
// an offline closure cannot tell whether it came before it.
const char* const kUnclaimedFilter =
    "m.tenant_id = ?1 AND m.branch_id = ?2 AND m.cash_session_id IS NULL "
    "AND (?3 = '' OR (julianday(m.occurred_at) IS NULL AND ?4 = 1) OR julianday(m.occurred_at) <= julianday(?3))";

std::vector<LedgerMovement> read_movements(Stmt& s) {
  std::vector<LedgerMovement> out;
  while (s.step())
    out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6), s.integer(7),
                   s.text(8), s.text(9)});
  return out;
}

constexpr const char* kMovementSelect =
    "SELECT m.id, m.source_kind, m.source_id, m.document_number, m.document_type, m.payment_method_name, "
    "m.method_class, m.amount_cop, COALESCE(c.name, ''), m.occurred_at FROM money_movements m "
    "LEFT JOIN customers c ON c.id = m.customer_id AND c.tenant_id = m.tenant_id WHERE ";

std::vector<LedgerMovement> unclaimed(Db& db, const std::string& tenant_id, const std::string& branch_id,
                                      const std::string& until, bool undated_too = true) {
  Stmt s(db, std::string(kMovementSelect) + kUnclaimedFilter + " ORDER BY m.occurred_at, m.rowid");
  s.bind(1, tenant_id).bind(2, branch_id).bind(3, until).bind(4, std::int64_t{undated_too ? 1 : 0});
  return read_movements(s);
}

std::vector<LedgerMovement> claimed_by(Db& db, const std::string& tenant_id, const std::string& session_id) {
  Stmt s(db, std::string(kMovementSelect) + "m.tenant_id = ?1 AND m.cash_session_id = ?2 ORDER BY m.occurred_at, m.rowid");
  s.bind(1, tenant_id).bind(2, session_id);
  return read_movements(s);
}

struct JournalEntry {
  std::string id;
  std::string kind;
  std::string concept_text;
  std::int64_t amount_cop = 0;
};

std::vector<JournalEntry> live_journal(Db& db, const std::string& tenant_id, const std::string& session_id) {
  Stmt s(db,
         "SELECT id, kind, concept_text, amount_cop FROM cash_turn_journal WHERE tenant_id = ?1 AND session_id = ?2 "
         "AND voided_at IS NULL AND kind <> 'note' ORDER BY created_at, id");
  s.bind(1, tenant_id).bind(2, session_id);
  std::vector<JournalEntry> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3)});
  return out;
}

std::int64_t journal_total(const std::vector<JournalEntry>& entries, const std::string& kind) {
  std::int64_t total = 0;
  for (const auto& e : entries)
    if (e.kind == kind) total += e.amount_cop;
  return total;
}

json adjustments_json(const ShiftFigures& f) {
  json items = json::array();
  for (const auto& a : f.adjustments)
    items.push_back({{"kind", a.kind}, {"concept", a.concept_text}, {"amountCop", a.amount_cop}});
  return {{"otherIncomeCop", f.adjustment_total("other_income")},
          {"cashExpensesCop", f.adjustment_total("cash_expense")},
          {"items", std::move(items)}};
}

// ---- request ids: a repeated request answers its first result

struct Replay {
  bool found = false;
  Result<json> answer = json(nullptr);
};

Replay replay(Db& db, const std::string& tenant_id, const std::string& request_id, const std::string& operation,
              const std::string& fingerprint) {
  Stmt s(db, "SELECT operation, fingerprint, response_json FROM cash_requests WHERE tenant_id = ?1 AND request_id = ?2");
  s.bind(1, tenant_id).bind(2, request_id);
  if (!s.step()) return {};
  if (s.text(0) != operation || s.text(1) != fingerprint)
    return {true, failure(409, "Esta solicitud ya fue utilizada con otros datos. Vuelve a consultar la caja.")};
  auto answer = json::parse(s.text(2), nullptr, false);
  if (answer.is_discarded()) return {true, failure(500, "No pudimos leer la respuesta guardada de la caja.")};
  return {true, answer};
}

void remember(Db& db, const Actor& actor, const std::string& request_id, const std::string& operation,
              const std::string& fingerprint, const json& answer) {
  Stmt s(db,
         "INSERT INTO cash_requests (tenant_id, request_id, operation, fingerprint, response_json, created_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  s.bind(1, actor.tenant_id).bind(2, request_id).bind(3, operation).bind(4, fingerprint);
  s.bind(5, answer.dump()).bind(6, actor.at).run();
}

json lines_json(const std::vector<CashLine>& lines) {
  json out = json::array();
  for (const auto& l : lines) out.push_back({{"amountCop", l.amount_cop}, {"concept", l.concept_text}});
  return out;
}

std::string fingerprint_of(const OpenInput& in) {
  return sha256_hex(json{{"branchId", in.branch_id}, {"counts", counts_json(in.counts)},
                         {"differenceNote", in.difference_note}, {"registerName", in.register_name},
                         {"responsibleName", in.responsible_name}}.dump());
}

std::string fingerprint_of(const CloseInput& in) {
  return sha256_hex(json{{"sessionId", in.session_id}, {"counts", counts_json(in.counts)},
                         {"safeguardedCashCop", in.safeguarded_cash_cop},
                         {"baseForNextDayCop", in.base_for_next_day_cop},
                         {"bankDepositEnabled", in.bank_deposit_enabled},
                         {"cashExpenses", lines_json(in.cash_expenses)},
                         {"otherIncome", lines_json(in.other_income)},
                         {"justification", in.justification}}.dump());
}

void add_adjustment(Db& db, const Actor& actor, const std::string& session_id, const std::string& kind,
                    const std::string& concept_text, std::int64_t amount, int& position) {
  Stmt s(db,
         "INSERT INTO cash_register_adjustments (id, tenant_id, session_id, kind, concept_text, amount_cop, position) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  s.bind(1, uuid_v4()).bind(2, actor.tenant_id).bind(3, session_id).bind(4, kind).bind(5, concept_text);
  s.bind(6, amount).bind(7, position++).run();
}

// With "El cajero puede abrir y cerrar" off, only the owner opens or closes
// the branch's register.
std::optional<Failure> open_close_refusal(const Actor& actor, const RegisterSettings& rules) {
  if (actor.role == "owner" || rules.allow_cashier_open_close) return std::nullopt;
  return failure(403, "Dirección no permite que el cajero abra o cierre esta caja. Pide a Dirección que lo haga.",
                 "CASH_OPEN_CLOSE_FORBIDDEN");
}

// With "Cerrar al cambiar de cajero" on, an open shift is the evidence of the
// cashier who opened it. Another cashier who comes to the register hands it
// over: counts it and closes that shift (which stays allowed), then opens
// their own. Until then they may not write their cash notes into it. Sales
// and collections never wait for this; the closure takes them in the drawer's
// count like any other. Dirección supervises every shift, and a shift that
// Dirección opened for the team is not one cashier's evidence.
bool handoff_due(Db& db, const Actor& actor, const Session& session, const RegisterSettings& rules) {
  if (!rules.require_cashier_handoff || session.status != "open" || actor.role == "owner") return false;
  if (session.opened_by.empty() || session.opened_by == actor.user_id) return false;
  return !manages_tenant(db, actor.tenant_id, session.opened_by);
}

Failure handoff_refusal(const Session& session) {
  const std::string who = session.doc.value("responsibleName", "");
  return failure(409,
                 "Este turno está a cargo de " + (who.empty() ? std::string("otro cajero") : who) +
                     ". Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia "
                     "evidencia: cuenta el efectivo y cierra ese turno para abrir el tuyo.",
                 "CASH_HANDOFF_REQUIRED");
}

constexpr const char* kDifferenceRefused =
    "El conteo no coincide con lo esperado y esta sucursal no permite registrar diferencias. Vuelve a contar el "
    "efectivo.";

// An operator works a register only while management shows them the cash
// module, and only in a branch of theirs (see work_branches).
std::optional<Failure> register_refusal(Db& db, const Actor& actor, const std::string& branch_id) {
  if (actor.role == "owner") return std::nullopt;
  if (!operator_module_visible(db, actor.tenant_id, "cash"))
    return failure(403, "Dirección no habilitó el cuadre de caja para tu usuario.", "CASH_MODULE_FORBIDDEN");
  if (!work_branches(db, actor.tenant_id, actor.user_id).allows(branch_id))
    return failure(403, "Esta caja es de una sucursal que no tienes asignada.", "CASH_BRANCH_FORBIDDEN");
  return std::nullopt;
}

// The shift's figures are the register's, whoever sold; the list of its sales
// follows the team permissions, as GET /v1/sales does.
void keep_readable_documents(Db& db, const Actor& actor, const std::string& branch_id, json& doc) {
  if (actor.role == "owner" || !doc.contains("documents")) return;
  const ReadScope scope = read_scope(db, actor.tenant_id, actor.user_id);
  if (scope.everything) return;
  json kept = json::array();
  for (auto& d : doc["documents"]) {
    Stmt s(db, "SELECT created_by FROM sales WHERE tenant_id = ?1 AND id = ?2");
    s.bind(1, actor.tenant_id).bind(2, d.value("id", ""));
    if (s.step() && scope.allows(s.text(0), branch_id)) kept.push_back(std::move(d));
  }
  doc["documents"] = std::move(kept);
}

}  // namespace

Result<json> status(Db& db, const Actor& actor, const std::string& branch_id) {
  auto name = branch_name(db, actor.tenant_id, branch_id);
  if (!name) return failure(404, "No encontramos la sucursal de la caja.");
  if (auto refused = register_refusal(db, actor, branch_id)) return *refused;
  auto session = last_session(db, actor.tenant_id, branch_id);
  const auto balance = initial_balance(db, actor.tenant_id, branch_id);
  const bool never_opened = !session.has_value();
  const std::string state = !session ? "unopened" : session->status == "open" ? "open" : "closed";

  json doc = json::object();
  if (state == "closed") {
    auto figures = figures_of(claimed_by(db, actor.tenant_id, session->id));
    doc = figures_json(figures);
    doc["cashAdjustments"] = adjustments_json(figures);
  } else {
    // Live figures: what the branch has recorded since the last closure.
    auto figures = figures_of(unclaimed(db, actor.tenant_id, branch_id, ""));
    doc = figures_json(figures);
    doc["cashAdjustments"] = adjustments_json(figures);
    if (session) {
      auto journal = live_journal(db, actor.tenant_id, session->id);
      session->doc["expectedCashCop"] = expected_cash_cop(
          session->opening_counted_cop, figures,
          figures.adjustment_total("other_income") + journal_total(journal, "other_income"),
          figures.adjustment_total("cash_expense") + journal_total(journal, "cash_expense"), 0);
      session->doc["countedCashCop"] = session->opening_counted_cop;
    }
  }
  keep_readable_documents(db, actor, branch_id, doc);
  doc["state"] = state;
  if (session) doc["session"] = session->doc;
  doc["expectedOpeningCop"] = expected_opening(db, actor.tenant_id, branch_id);
  doc["initialBalanceCop"] = balance.value_or(0);
  doc["initialBalanceConfigured"] = balance.has_value();
  doc["initialBalanceRequired"] = never_opened && !balance.has_value();
  doc["canSetInitialBalance"] = never_opened && !balance.has_value() && actor.role == "owner";
  doc["canStartNextShift"] = state == "closed";
  doc["dailySummary"] = {{"branchId", branch_id}, {"branchName", *name}, {"businessDate", bogota_date(actor.at)}};
  const RegisterSettings rules = register_settings(db, actor.tenant_id, branch_id);
  doc["settings"] = settings_json(rules);
  // This caller must hand the open shift over before working on it.
  doc["handoffRequired"] = session.has_value() && handoff_due(db, actor, *session, rules);
  return doc;
}

Result<json> open(Db& db, const Actor& actor, const OpenInput& in, const std::string& session_id) {
  const std::string fingerprint = fingerprint_of(in);
  if (auto r = replay(db, actor.tenant_id, in.request_id, "open", fingerprint); r.found) return r.answer;
  auto name = branch_name(db, actor.tenant_id, in.branch_id);
  if (!name) return failure(404, "No encontramos la sucursal de la caja.");
  if (auto refused = register_refusal(db, actor, in.branch_id)) return *refused;
  const RegisterSettings rules = register_settings(db, actor.tenant_id, in.branch_id);
  if (auto refused = open_close_refusal(actor, rules)) return *refused;
  auto last = last_session(db, actor.tenant_id, in.branch_id);
  if (last && last->status == "open")
    return failure(409, "Esta caja ya tiene un turno abierto. Ciérralo antes de abrir otro.");
  if (!last && !initial_balance(db, actor.tenant_id, in.branch_id))
    return failure(409, "Falta que el Propietario autorice el saldo inicial de esta sede antes de la primera apertura.");
  if (session_by_id(db, actor.tenant_id, session_id))
    return failure(409, "Este turno de caja ya existe. Vuelve a consultar la caja.");

  const std::int64_t expected = expected_opening(db, actor.tenant_id, in.branch_id);
  const std::int64_t counted = counted_cash_cop(in.counts);
  if (counted != expected && !rules.allow_cash_difference) return failure(409, kDifferenceRefused, "CASH_DIFFERENCE_FORBIDDEN");
  Stmt s(db,
         "INSERT INTO cash_register_sessions (id, tenant_id, branch_id, branch_name, business_date, register_name, "
         "responsible_name, shift_number, status, opened_at, opened_by, opening_expected_cop, opening_counted_cop, "
         "opening_counts, difference_note, expected_cash_cop, counted_cash_cop) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'open', ?9, ?10, ?11, ?12, ?13, ?14, ?11, ?12)");
  s.bind(1, session_id).bind(2, actor.tenant_id).bind(3, in.branch_id).bind(4, *name);
  s.bind(5, bogota_date(actor.at)).bind(6, in.register_name.empty() ? *name : in.register_name);
  s.bind(7, in.responsible_name).bind(8, (last ? last->shift_number : 0) + 1).bind(9, actor.at);
  s.bind(10, actor.user_id).bind(11, expected).bind(12, counted).bind(13, counts_json(in.counts).dump());
  s.bind(14, counted == expected ? std::string() : in.difference_note).run();

  auto answer = status(db, actor, in.branch_id);
  if (!answer) return answer;
  remember(db, actor, in.request_id, "open", fingerprint, *answer);
  return answer;
}

void alias_session(Db& db, const std::string& tenant_id, const std::string& alias_id, const std::string& session_id) {
  Stmt s(db,
         "INSERT INTO cash_session_aliases (tenant_id, alias_id, session_id) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (tenant_id, alias_id) DO NOTHING");
  s.bind(1, tenant_id).bind(2, alias_id).bind(3, session_id).run();
}

Result<json> close(Db& db, const Actor& actor, const CloseInput& in) {
  const std::string fingerprint = fingerprint_of(in);
  if (auto r = replay(db, actor.tenant_id, in.request_id, "close", fingerprint); r.found) return r.answer;
  auto session = session_by_id(db, actor.tenant_id, in.session_id);
  if (!session) {
    Stmt alias(db, "SELECT session_id FROM cash_session_aliases WHERE tenant_id = ?1 AND alias_id = ?2");
    alias.bind(1, actor.tenant_id).bind(2, in.session_id);
    if (alias.step()) session = session_by_id(db, actor.tenant_id, alias.text(0));
  }
  if (!session) return failure(409, "La caja no tiene un turno abierto para cerrar. Vuelve a consultar la caja.");
  if (session->status != "open") return failure(409, "Este turno de caja ya está cerrado.");
  const std::string branch_id = session->doc["branchId"].get<std::string>();
  if (auto refused = register_refusal(db, actor, branch_id)) return *refused;
  const RegisterSettings rules = register_settings(db, actor.tenant_id, branch_id);
  if (auto refused = open_close_refusal(actor, rules)) return *refused;

  const std::int64_t counted = counted_cash_cop(in.counts);
  if (in.base_for_next_day_cop > counted)
    return failure(400, "La base del siguiente turno no puede superar el efectivo contado.");

  auto figures = figures_of(unclaimed(db, actor.tenant_id, branch_id, actor.at, !actor.offline));
  auto journal = live_journal(db, actor.tenant_id, session->id);
  std::int64_t other_income = figures.adjustment_total("other_income") + journal_total(journal, "other_income");
  std::int64_t cash_expenses = figures.adjustment_total("cash_expense") + journal_total(journal, "cash_expense");
  for (const auto& l : in.other_income) other_income += l.amount_cop;
  for (const auto& l : in.cash_expenses) cash_expenses += l.amount_cop;
  const std::int64_t expected =
      expected_cash_cop(session->opening_counted_cop, figures, other_income, cash_expenses, in.safeguarded_cash_cop);
  const std::int64_t difference = counted - expected;
  if (difference != 0 && !rules.allow_cash_difference) return failure(409, kDifferenceRefused, "CASH_DIFFERENCE_FORBIDDEN");
  if (difference != 0 && utf8_length(in.justification) < 4)
    return failure(400, "Explica la diferencia del cierre (mínimo 4 caracteres).");
  const std::int64_t withdrawn = counted - in.base_for_next_day_cop;
  const bool deposit = in.bank_deposit_enabled && withdrawn > 0;

  Stmt u(db,
         "UPDATE cash_register_sessions SET status = 'closed', closed_at = ?3, closed_by = ?4, "
         "sales_total_cop = ?5, cash_sales_cop = ?6, non_cash_sales_cop = ?7, credit_sales_cop = ?8, "
         "advance_applied_cop = ?9, document_count = ?10, electronic_document_count = ?11, "
         "electronic_sales_cop = ?12, remittance_document_count = ?13, remittance_sales_cop = ?14, "
         "returns_count = ?15, returns_cop = ?16, void_count = ?17, voids_cop = ?18, collection_count = ?19, "
         "collection_total_cop = ?20, cash_collection_cop = ?21, other_income_cop = ?22, cash_expense_cop = ?23, "
         "expected_cash_cop = ?24, counted_cash_cop = ?25, closing_difference_cop = ?26, "
         "safeguarded_cash_cop = ?27, base_for_next_day_cop = ?28, bank_deposit_enabled = ?29, "
         "bank_deposit_cop = ?30, justification = ?31, closing_counts = ?32 "
         "WHERE tenant_id = ?1 AND id = ?2 AND status = 'open'");
  u.bind(1, actor.tenant_id).bind(2, session->id).bind(3, actor.at).bind(4, actor.user_id);
  u.bind(5, figures.total_sales_cop).bind(6, figures.cash_sales_cop).bind(7, figures.non_cash_sales_cop);
  u.bind(8, figures.credit_sales_cop).bind(9, figures.advance_applied_cop).bind(10, figures.document_count);
  u.bind(11, figures.electronic_document_count).bind(12, figures.electronic_sales_cop);
  u.bind(13, figures.remittance_document_count).bind(14, figures.remittance_sales_cop);
  u.bind(15, figures.returns_count).bind(16, figures.returns_cop).bind(17, figures.void_count);
  u.bind(18, figures.voids_cop).bind(19, figures.collection_count).bind(20, figures.collection_total_cop);
  u.bind(21, figures.collection_cash_cop).bind(22, other_income).bind(23, cash_expenses).bind(24, expected);
  u.bind(25, counted).bind(26, difference).bind(27, in.safeguarded_cash_cop).bind(28, in.base_for_next_day_cop);
  u.bind(29, deposit).bind(30, deposit ? withdrawn : 0).bind(31, in.justification);
  u.bind(32, counts_json(in.counts).dump()).run();

  // The detail of other income and expenses, as the history shows it.
  int position = 0;
  for (const auto& a : figures.adjustments) add_adjustment(db, actor, session->id, a.kind, a.concept_text, a.amount_cop, position);
  for (const auto& e : journal) add_adjustment(db, actor, session->id, e.kind, e.concept_text, e.amount_cop, position);
  for (const auto& l : in.other_income) add_adjustment(db, actor, session->id, "other_income", l.concept_text, l.amount_cop, position);
  for (const auto& l : in.cash_expenses) add_adjustment(db, actor, session->id, "cash_expense", l.concept_text, l.amount_cop, position);

  // The same rows the figures were read from, in the same transaction: each
  // movement counts in exactly one closure.
  const std::int64_t undated_too = actor.offline ? 0 : 1;
  Stmt claim(db, std::string("UPDATE money_movements AS m SET cash_session_id = ?5 WHERE ") + kUnclaimedFilter);
  claim.bind(1, actor.tenant_id).bind(2, branch_id).bind(3, actor.at).bind(4, undated_too).bind(5, session->id).run();
  Stmt advances(db,
                "UPDATE customer_advance_ledger SET cash_session_id = ?5 WHERE tenant_id = ?1 AND branch_id = ?2 "
                "AND cash_session_id IS NULL AND ((julianday(created_at) IS NULL AND ?4 = 1) "
                "OR julianday(created_at) <= julianday(?3))");
  advances.bind(1, actor.tenant_id).bind(2, branch_id).bind(3, actor.at).bind(4, undated_too).bind(5, session->id).run();

  auto answer = status(db, actor, branch_id);
  if (!answer) return answer;
  remember(db, actor, in.request_id, "close", fingerprint, *answer);
  return answer;
}

// The owner may correct the balance at any time: a typo must not stay locked
// in. Each change is kept with its previous value; closed shifts keep the
// figures they were closed with, and once a closure exists the next opening
// expects what that closure handed over.
Result<json> set_initial_balance(Db& db, const Actor& actor, const std::string& branch_id, std::int64_t amount_cop) {
  if (actor.role != "owner") return failure(403, "Solo Dirección puede cambiar el saldo inicial protegido.");
  if (!branch_name(db, actor.tenant_id, branch_id)) return failure(404, "No encontramos la sucursal de la caja.");
  const auto previous = initial_balance(db, actor.tenant_id, branch_id);
  Stmt s(db,
         "INSERT INTO cash_initial_balances (tenant_id, branch_id, amount_cop, set_by, set_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (tenant_id, branch_id) DO UPDATE SET "
         "amount_cop = excluded.amount_cop, set_by = excluded.set_by, set_at = excluded.set_at");
  s.bind(1, actor.tenant_id).bind(2, branch_id).bind(3, amount_cop).bind(4, actor.user_id).bind(5, actor.at).run();
  Stmt audit(db,
             "INSERT INTO cash_initial_balance_changes (id, tenant_id, branch_id, previous_cop, amount_cop, "
             "changed_by, changed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  audit.bind(1, uuid_v4()).bind(2, actor.tenant_id).bind(3, branch_id);
  if (previous) audit.bind(4, *previous);
  else audit.bind_null(4);
  audit.bind(5, amount_cop).bind(6, actor.user_id).bind(7, actor.at).run();
  return status(db, actor, branch_id);
}

Result<json> save_settings(Db& db, const Actor& actor, const SettingsInput& in) {
  if (actor.role != "owner") return failure(403, "Solo Dirección puede cambiar las reglas de caja.");
  if (!branch_name(db, actor.tenant_id, in.branch_id)) return failure(404, "No encontramos la sucursal de la caja.");
  auto rules = apply_flags(register_settings(db, actor.tenant_id, in.branch_id), in.flags);
  if (!rules) return rules.error();
  save_register_settings(db, actor.tenant_id, in.branch_id, *rules, actor.user_id, actor.at);
  return json{{"branchId", in.branch_id}, {"settings", settings_json(*rules)}};
}

Result<json> save_note(Db& db, const Actor& actor, const NoteInput& in) {
  auto session = session_by_id(db, actor.tenant_id, in.session_id);
  if (!session) return failure(404, "No encontramos el turno de caja.", "CASH_SESSION_NOT_FOUND");
  // An expense or income belongs to a shift of a branch the writer works in.
  if (auto refused = register_refusal(db, actor, session->doc["branchId"].get<std::string>())) return *refused;
  Stmt existing(db,
                "SELECT kind, concept_text, amount_cop, created_at FROM cash_turn_journal "
                "WHERE tenant_id = ?1 AND id = ?2");
  existing.bind(1, actor.tenant_id).bind(2, in.id);
  if (existing.step()) {
    // The retry of a save whose answer was lost.
    if (existing.text(0) != in.kind || existing.text(1) != in.concept_text || existing.integer(2) != in.amount_cop)
      return failure(409, "Esta anotación ya existe con otros datos.", "CASH_NOTE_ID_REUSED");
    return json{{"id", in.id}, {"kind", in.kind}, {"concept", in.concept_text}, {"amount_cop", in.amount_cop},
                {"created_at", existing.text(3)}, {"voided_at", nullptr}, {"is_portfolio_void", false}};
  }
  if (session->status != "open") return failure(409, "El turno de caja ya está cerrado.", "CASH_SESSION_CLOSED");
  if (handoff_due(db, actor, *session, register_settings(db, actor.tenant_id, session->doc["branchId"].get<std::string>())))
    return handoff_refusal(*session);
  Stmt s(db,
         "INSERT INTO cash_turn_journal (id, tenant_id, session_id, kind, concept_text, amount_cop, created_at, created_by) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s.bind(1, in.id).bind(2, actor.tenant_id).bind(3, in.session_id).bind(4, in.kind).bind(5, in.concept_text);
  s.bind(6, in.amount_cop).bind(7, actor.at).bind(8, actor.user_id).run();
  return json{{"id", in.id}, {"kind", in.kind}, {"concept", in.concept_text}, {"amount_cop", in.amount_cop},
              {"created_at", actor.at}, {"voided_at", nullptr}, {"is_portfolio_void", false}};
}

Result<json> void_note(Db& db, const Actor& actor, const std::string& session_id, const std::string& id) {
  auto session = session_by_id(db, actor.tenant_id, session_id);
  if (!session) return failure(404, "No encontramos el turno de caja.", "CASH_SESSION_NOT_FOUND");
  if (auto refused = register_refusal(db, actor, session->doc["branchId"].get<std::string>())) return *refused;
  Stmt s(db,
         "SELECT voided_at, is_portfolio_void FROM cash_turn_journal WHERE tenant_id = ?1 AND session_id = ?2 AND id = ?3");
  s.bind(1, actor.tenant_id).bind(2, session_id).bind(3, id);
  if (!s.step()) return failure(404, "No encontramos la anotación.", "CASH_NOTE_NOT_FOUND");
  if (s.integer(1) != 0)
    return failure(409, "La anotación pertenece a la anulación de un abono.", "PORTFOLIO_VOID_JOURNAL_PROTECTED");
  if (!s.is_null(0)) return json{{"id", id}, {"voided_at", s.text(0)}};
  if (session->status != "open") return failure(409, "El turno de caja ya está cerrado.", "CASH_SESSION_CLOSED");
  if (handoff_due(db, actor, *session, register_settings(db, actor.tenant_id, session->doc["branchId"].get<std::string>())))
    return handoff_refusal(*session);
  Stmt u(db,
         "UPDATE cash_turn_journal SET voided_at = ?4, voided_by = ?5 WHERE tenant_id = ?1 AND session_id = ?2 AND id = ?3");
  u.bind(1, actor.tenant_id).bind(2, session_id).bind(3, id).bind(4, actor.at).bind(5, actor.user_id).run();
  return json{{"id", id}, {"voided_at", actor.at}};
}

Result<json> history_adjustments(Db& db, const Actor& actor, const HistoryQuery& q) {
  // A return or void shows where its closure does: an operator reads those of
  // the shifts the team permissions show, or, outside any closure, their own
  // and those of their readable branches.
  Stmt s(db,
         std::string("SELECT CASE m.source_kind WHEN 'sale_return' THEN 'return' ELSE 'void' END, m.source_id, "
                     "MAX(m.cash_session_id), MAX(cs.status), -SUM(m.amount_cop), MAX(m.document_number), "
                     "MIN(m.business_date), MIN(m.occurred_at) FROM money_movements m "
                     "LEFT JOIN cash_register_sessions cs ON cs.id = m.cash_session_id AND cs.tenant_id = m.tenant_id "
                     "WHERE m.tenant_id = ?2 AND m.branch_id = ?3 AND m.source_kind IN ('sale_return', 'sale_correction') "
                     "AND m.business_date BETWEEN ?4 AND ?5 AND ") +
             readable_record_sql("m.tenant_id", "m.branch_id", "COALESCE(cs.opened_by, m.created_by)") +
             " GROUP BY m.source_kind, m.source_id ORDER BY MIN(m.occurred_at), m.source_id LIMIT ?6 OFFSET ?7");
  s.bind(1, actor.user_id).bind(2, actor.tenant_id).bind(3, q.branch_id).bind(4, q.start_date).bind(5, q.end_date);
  s.bind(6, q.limit).bind(7, q.offset);
  json rows = json::array();
  while (s.step()) {
    const bool attributed = !s.is_null(2);
    rows.push_back({{"kind", s.text(0)},
                    {"id", s.text(1)},
                    {"cash_session_id", attributed ? json(s.text(2)) : json(nullptr)},
                    {"session_status", s.is_null(3) ? json(nullptr) : json(s.text(3))},
                    {"total_cop", s.integer(4)},
                    {"number", s.text(5)},
                    {"business_date", s.text(6)},
                    {"created_at", s.text(7)},
                    {"attribution", attributed ? json("session") : json(nullptr)}});
  }
  return rows;
}

Result<json> history_advance_tenders(Db& db, const Actor& actor, const HistoryQuery& q) {
  Stmt s(db,
         std::string("SELECT c.id, c.advance_applied_cop FROM cash_register_sessions c WHERE c.tenant_id = ?2 "
                     "AND c.branch_id = ?3 AND c.status = 'closed' AND c.business_date BETWEEN ?4 AND ?5 "
                     "AND c.advance_applied_cop <> 0 AND ") +
             readable_record_sql("c.tenant_id", "c.branch_id", "c.opened_by") +
             " ORDER BY c.business_date, c.opened_at, c.id LIMIT ?6 OFFSET ?7");
  s.bind(1, actor.user_id).bind(2, actor.tenant_id).bind(3, q.branch_id).bind(4, q.start_date).bind(5, q.end_date);
  s.bind(6, q.limit).bind(7, q.offset);
  json rows = json::array();
  while (s.step()) rows.push_back({{"session_id", s.text(0)}, {"advance_applied_cop", s.integer(1)}});
  return rows;
}

}  // namespace qpos::service::cash::sqlite_ops
