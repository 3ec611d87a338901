#pragma once
// What a typed question asks for: the business topic, the period it names and
// whether it asks how to use the product. Read from the folded text (lower
// case, no accents, no punctuation), so "¿Cuánto vendí ayer?" and "cuanto
// vendi ayer" are the same question.
#include <optional>
#include <string>

namespace qpos::service::assistant {

enum class Topic {
  None,
  Sales,          // sales of a day or a period
  BestSellers,    // the products sold most in a period
  Inventory,      // how the stock is: low, out of stock and expiring together
  LowStock,       // products at or below their reorder level, or out of stock
  Expiring,       // lots received that expire within 30 days
  Receivables,    // overdue receivables and who owes most
  Cash,           // the state of each branch's cash register
  SupplierDebts,  // what the shop owes its suppliers and what falls due
};

// Calendar days in Bogotá, both inclusive, and how an answer names them
// ("hoy", "ayer", "en marzo de 2030", "del 1 de marzo de 2030 al 5 de marzo de 2030").
struct Period {
  std::string from, to;
  std::string label;
};

// Lower case, Spanish accents removed, everything but letters, digits, "-"
// and "/" turned into single spaces, trimmed.
std::string fold_question(const std::string& question);

// The business topic of a folded question, None when it names none.
Topic topic_of(const std::string& folded);

// The period a folded question names, given the Bogotá date of today; none
// when it names no period. A period never ends after today and is at most
// 366 days long.
std::optional<Period> period_of(const std::string& folded, const std::string& today);

// The period of `today` alone, and of the current month up to today.
Period today_period(const std::string& today);
Period month_to_date(const std::string& today);

// "¿Cómo abro la caja?", "¿dónde registro una compra?": asks how to do
// something rather than how the business is doing ("¿cómo está la caja?").
bool asks_how_to(const std::string& folded);

// "¿y ayer?", "¿y el mes pasado?": a follow-up that changes only the period
// or asks again, so the earlier question's topic still holds. A question with
// a word of its own ("¿cuál de ellos compró más?") is a new question.
bool only_follows_up(const std::string& folded);

// "¿Quién me debe más?": asks for the customers rather than the totals.
bool asks_who(const std::string& folded);

// "5 de marzo de 2030" for 2030-03-05.
std::string day_text(const std::string& ymd);

}  // namespace qpos::service::assistant
