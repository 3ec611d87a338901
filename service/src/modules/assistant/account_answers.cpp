// Money owed either way and the registers: receivables, each branch's cash
// register and supplier payables, through their areas' GET routes.
#include "modules/assistant/answer_parts.h"

#include <algorithm>
#include <map>

#include "common/dates.h"
#include "common/money.h"
#include "http/area_api.h"
#include "store/store.h"

namespace qpos::service::assistant {
namespace {
using nlohmann::json;

// The answer's label and text say "7 días" in words, so a change here needs the same change there.
constexpr int kSupplierDueSoonDays = 7;  // payables that fall due soon

}  // namespace

// Reads the portfolio once and uses it twice: the totals come from its summary, the ranking from
// its receivable rows added up by customer. The flag changes only the wording, putting the largest
// debtor first; the facts are the same either way.
Result<Answer> receivables_answer(const PosRequest& req, bool who) {
  auto doc = read_route(req, "/v1/portfolio");
  // Lack of access is an answer in itself, told to the user in words; any other failure goes up to
  // the caller as a Failure.
  if (!doc && refused(doc.error())) return not_permitted("receivables", doc.error().message);
  if (!doc) return doc.error();
  const json& summary = (*doc)["summary"];
  struct Owing {
    std::string name;
    std::int64_t balance = 0, overdue = 0;
  };
  // Keyed by customer id, so two customers with the same name stay apart. Rows of 30 000 (overdue)
  // and 20 000 (not overdue) for one id become a balance of 50 000 with 30 000 overdue.
  std::map<std::string, Owing> by_customer;
  for (const auto& r : (*doc)["receivables"]) {
    const std::int64_t balance = r.value("balanceCop", std::int64_t{0});
    // Settled rows are left out before the map is touched, so a customer who owes nothing gets no
    // entry and an empty ranking means that no row has a balance.
    if (balance <= 0) continue;
    auto& o = by_customer[r.value("customerId", "")];
    o.name = r.value("customerName", "");
    o.balance += balance;
    if (r.value("status", "") == "overdue") o.overdue += balance;
  }
  std::vector<Owing> ranked;
  for (auto& [id, o] : by_customer) ranked.push_back(o);
  // Who owes most first; equal balances by name, so the order is stable.
  std::sort(ranked.begin(), ranked.end(), [](const Owing& a, const Owing& b) {
    if (a.balance != b.balance) return a.balance > b.balance;
    return a.name < b.name;
  });
  Answer a;
  a.topic = "receivables";
  const std::int64_t total = summary.value("totalBalanceCop", std::int64_t{0});
  const std::int64_t overdue = summary.value("overdueCop", std::int64_t{0});
  const std::int64_t customers = summary.value("customerCount", std::int64_t{0});
  const std::int64_t overdue_customers = summary.value("overdueCustomerCount", std::int64_t{0});
  a.facts.push_back(money_fact("total_balance_cop", "Cartera pendiente", total));
  a.facts.push_back(count_fact("customer_count", "Clientes con saldo", customers));
  a.facts.push_back(money_fact("overdue_cop", "Cartera vencida", overdue));
  a.facts.push_back(count_fact("overdue_customer_count", "Clientes con saldo vencido", overdue_customers));
  a.facts.push_back(money_fact("due_soon_cop", "Vence en los próximos 7 días", summary.value("dueSoonCop", std::int64_t{0})));
  // The summary facts are already in the answer at this point. Returning here also guarantees that
  // ranked[0] exists in the wording below.
  if (ranked.empty()) {
    a.text = "No tienes cartera pendiente: ningún cliente te debe.";
    return a;
  }
  std::string top;
  // Lists at most kListed debtors, though the totals cover the whole portfolio. Ranks count from 1
  // in both the facts and the text.
  for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i) {
    const auto& o = ranked[i];
    a.facts.push_back({{"key", "debtor"}, {"rank", i + 1}, {"label", o.name}, {"value", o.balance}, {"unit", "COP"},
                       {"overdueCop", o.overdue}, {"text", format_cop(o.balance) + " (" + format_cop(o.overdue) + " vencidos)"}});
    // Each name written into the text has to be entered here as well, exactly as written, or the
    // widget's name guard will check it like any other word.
    a.tenant_terms.insert(o.name);
    top += "\n" + std::to_string(i + 1) + ". " + o.name + ": " + format_cop(o.balance) +
           (o.overdue > 0 ? " (" + format_cop(o.overdue) + " vencidos)" : "");
  }
  const std::string totals = "Tu cartera pendiente es " + format_cop(total) + " de " +
                             plural(customers, "cliente", "clientes") + "; la vencida suma " + format_cop(overdue) +
                             (overdue_customers > 0 ? " de " + plural(overdue_customers, "cliente", "clientes") : "") + ".";
  if (who) {
    a.text = "Quien más te debe es " + ranked[0].name + ", con " + format_cop(ranked[0].balance) +
             (ranked[0].overdue > 0 ? " (" + format_cop(ranked[0].overdue) + " vencidos)" : "") + ". " + totals +
             "\nClientes con más saldo:" + top;
  } else {
    a.text = totals + "\nClientes con más saldo:" + top;
  }
  if (overdue > 0) a.recommendations.push_back("Empieza a cobrar por los saldos vencidos más altos.");
  return a;
}

// Cash register

Result<Answer> cash_answer(const PosRequest& req) {
  // The branch list comes straight from the store, but each register is read through its route, so
  // access is decided branch by branch.
  auto commercial = req.ctx.store.commercial_bootstrap(req.caller.tenant_id);
  if (!commercial) return commercial.error();
  Answer a;
  a.topic = "cash";
  std::string last_refusal;
  for (const auto& branch : (*commercial)["branches"]) {
    const std::string id = branch.value("id", ""), name = branch.value("name", "");
    auto status = read_route(req, "/v1/cash-register/status", {{"branchId", id}});
    if (!status) {
      // A refused branch is skipped and its message kept, so the other registers can still be
      // shown. Any other failure ends the whole answer, even if earlier branches were read.
      if (!refused(status.error())) return status.error();
      last_refusal = status.error().message;
      continue;
    }
    const std::string state = status->value("state", "");
    json fact = {{"key", "cash_register"}, {"label", name}, {"branchId", id}, {"value", state}, {"unit", "state"}};
    std::string line;
    // There are three outcomes: open, closed, and anything else, which is told as a register that
    // has never had a shift. The session is read only in the first two.
    if (state == "open") {
      const json& s = (*status)["session"];
      const std::int64_t expected = s.value("expectedCashCop", std::int64_t{0});
      fact["expectedCashCop"] = expected;
      fact["openedAt"] = s.value("openedAt", "");
      fact["responsibleName"] = s.value("responsibleName", "");
      fact["shiftNumber"] = s.value("shiftNumber", std::int64_t{0});
      fact["text"] = "Abierta, efectivo esperado " + format_cop(expected);
      line = name + ": abierta (turno " + std::to_string(s.value("shiftNumber", 0)) +
             (s.value("responsibleName", "").empty() ? "" : ", " + s.value("responsibleName", "")) +
             "), efectivo esperado en caja " + format_cop(expected) + ".";
    } else if (state == "closed") {
      const json& s = (*status)["session"];
      // The default is a JSON null, so a missing closing time is answered as null and not as an
      // empty text.
      fact["closedAt"] = s.value("closedAt", json(nullptr));
      fact["countedCashCop"] = s.value("countedCashCop", std::int64_t{0});
      fact["closingDifferenceCop"] = s.value("closingDifferenceCop", std::int64_t{0});
      fact["text"] = "Cerrada";
      // Zero is worded as "sin diferencia"; any other amount, over or short, is named.
      const std::int64_t difference = s.value("closingDifferenceCop", std::int64_t{0});
      line = name + ": cerrada; el último turno se contó en " + format_cop(s.value("countedCashCop", std::int64_t{0})) +
             (difference == 0 ? " sin diferencia." : " con una diferencia de " + format_cop(difference) + ".");
    } else {
      fact["text"] = "Sin abrir";
      line = name + ": todavía no se ha abierto ningún turno.";
    }
    // The fact is moved into the list and must not be read afterwards; the lines below use name
    // and status instead.
    a.facts.push_back(std::move(fact));
    a.tenant_terms.insert(name);
    // The responsible person's name is written only for an open register, so only then is it a
    // tenant term. The empty check keeps a blank entry out of the set.
    if (state == "open" && !(*status)["session"].value("responsibleName", "").empty())
      a.tenant_terms.insert((*status)["session"].value("responsibleName", ""));
    a.text += (a.text.empty() ? "" : "\n") + line;
  }
  // No facts means that either every branch was refused or the business has no branches. Both give
  // the same outcome; a kept refusal message tells the first case from the second.
  if (a.facts.empty()) return not_permitted("cash", last_refusal.empty() ? "No hay cajas en este negocio." : last_refusal);
  // Reached with at least one register shown, so the user learns that the list is partial.
  if (!last_refusal.empty()) a.limitations.push_back("Solo muestro las cajas de las sucursales en las que trabajas.");
  return a;
}

// Supplier payables

Result<Answer> supplier_answer(const PosRequest& req) {
  auto doc = read_route(req, "/v1/supplier-payables");
  if (!doc && refused(doc.error())) return not_permitted("supplier_debts", doc.error().message);
  if (!doc) return doc.error();
  const json& summary = (*doc)["summary"];
  // The due dates are compared with this limit as plain text, which follows the calendar only for
  // dates written year first. With today at 2024-05-10 the limit is 2024-05-17, and that day
  // itself is included.
  const std::string today = today_of(req), soon = add_days(today, kSupplierDueSoonDays);
  std::int64_t due_soon = 0;
  // Holds pointers into doc, which spares copying the rows when sorting. They stay valid only
  // while doc is alive and its payables array is left unchanged.
  std::vector<const json*> open;
  for (const auto& p : (*doc)["payables"]) {
    if (p.value("balanceCop", std::int64_t{0}) <= 0) continue;
    open.push_back(&p);
    // Overdue payables are kept out of this sum, so the overdue and due-soon figures do not count
    // the same invoice twice.
    if (p.value("status", "") != "overdue" && p.value("dueAt", "") <= soon) due_soon += p.value("balanceCop", std::int64_t{0});
  }
  // Earliest due date first, so the few rows listed below are the next ones to pay.
  std::sort(open.begin(), open.end(), [](const json* a, const json* b) {
    return a->value("dueAt", "") != b->value("dueAt", "") ? a->value("dueAt", "") < b->value("dueAt", "")
                                                           : a->value("balanceCop", 0) > b->value("balanceCop", 0);
  });
  Answer a;
  a.topic = "supplier_debts";
  const std::int64_t total = summary.value("totalBalanceCop", std::int64_t{0});
  const std::int64_t overdue = summary.value("overdueCop", std::int64_t{0});
  a.facts.push_back(money_fact("total_balance_cop", "Deuda con proveedores", total));
  a.facts.push_back(count_fact("supplier_count", "Proveedores con saldo", summary.value("supplierCount", std::int64_t{0})));
  a.facts.push_back(count_fact("open_invoice_count", "Facturas por pagar", summary.value("openInvoiceCount", std::int64_t{0})));
  a.facts.push_back(money_fact("overdue_cop", "Vencido", overdue));
  a.facts.push_back(count_fact("overdue_invoice_count", "Facturas vencidas", summary.value("overdueInvoiceCount", std::int64_t{0})));
  // This figure is added up here from the rows, unlike the other facts, which repeat the route's
  // summary.
  a.facts.push_back(money_fact("due_soon_cop", "Vence en los próximos 7 días", due_soon));
  if (open.empty()) {
    a.text = "No tienes cuentas por pagar a proveedores.";
    return a;
  }
  a.text = "Debes " + format_cop(total) + " a " +
           plural(summary.value("supplierCount", std::int64_t{0}), "proveedor", "proveedores") + ". Vencido: " +
           format_cop(overdue) + "; vence en los próximos 7 días: " + format_cop(due_soon) + ".\nPróximos pagos:";
  // Only the first kListed payables are written out; the totals above them cover all. The route's
  // status, not a date comparison made here, decides between "venció el" and "vence el".
  for (std::size_t i = 0; i < open.size() && i < kListed; ++i) {
    const json& p = *open[i];
    const std::string due = p.value("dueAt", "");
    const bool late = p.value("status", "") == "overdue";
    a.facts.push_back({{"key", "payable"}, {"label", p.value("supplierName", "")},
                       {"invoice", p.value("supplierInvoiceNumber", "")}, {"dueAt", due},
                       {"value", p.value("balanceCop", std::int64_t{0})}, {"unit", "COP"},
                       {"daysOverdue", p.value("daysOverdue", std::int64_t{0})},
                       {"text", format_cop(p.value("balanceCop", std::int64_t{0})) + (late ? ", vencida" : "")}});
    a.tenant_terms.insert(p.value("supplierName", ""));
    a.text += "\n" + std::to_string(i + 1) + ". " + p.value("supplierName", "") + ": " +
              format_cop(p.value("balanceCop", std::int64_t{0})) + (late ? ", venció el " : ", vence el ") + day_text(due);
  }
  if (overdue > 0) a.recommendations.push_back("Revisa primero las facturas vencidas en «Cuentas por pagar».");
  return a;
}

}  // namespace qpos::service::assistant
