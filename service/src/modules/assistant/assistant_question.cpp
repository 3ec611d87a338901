/*
 * Reads a typed question by searching for known words and phrases, without any language model.
 * Callers fold the text first with fold_question; the other functions expect that form, and their
 * word lists are written without accents to match it. topic_of and named_period test their cases
 * in order and the first match wins, so narrower phrases must stay ahead of the wider ones they
 * contain. Dates travel as zero-padded YYYY-MM-DD text, which lets plain string comparison order
 * them. period_of then trims whatever period was named to days that have happened.
 */
#include "modules/assistant/assistant_question.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "common/dates.h"
#include "common/text.h"

namespace qpos::service::assistant {
namespace {

// " " + folded + " ", so that whole words and word beginnings are found by
// plain searches.
std::string padded(const std::string& folded) { return " " + folded + " "; }

// Some word of the text begins with `stem` (which may span words: "mas vend").
bool has_stem(const std::string& folded, std::initializer_list<const char*> stems) {
  // The space before the stem ties it to the start of a word: "vend" finds "vendi" but not
  // "revendi".
  const std::string text = padded(folded);
  for (const char* s : stems)
    if (text.find(std::string(" ") + s) != std::string::npos) return true;
  return false;
}

// The text holds `phrase` as whole words.
bool has_words(const std::string& folded, std::initializer_list<const char*> phrases) {
  const std::string text = padded(folded);
  for (const char* p : phrases)
    if (text.find(std::string(" ") + p + " ") != std::string::npos) return true;
  return false;
}

// Indexed by month minus one. The names have no accents, so one list serves both to search folded
// text and to write labels.
constexpr std::array<const char*, 12> kMonths = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                                 "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

// Both read fixed positions, so they need the full YYYY-MM-DD form.
int year_of(const std::string& ymd) { return std::stoi(ymd.substr(0, 4)); }
int month_of(const std::string& ymd) { return std::stoi(ymd.substr(5, 2)); }

std::string ymd(int year, int month, int day) {
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
  return out;
}

std::string last_day_of(int year, int month) {
  // The day before the first of the next month, which leaves leap years to add_days; for December
  // that is January 1 of the following year.
  const int next_year = month == 12 ? year + 1 : year, next_month = month == 12 ? 1 : month + 1;
  return add_days(ymd(next_year, next_month, 1), -1);
}

// Monday of the week of `day` (1970-01-01 was a Thursday).
std::string monday_of(const std::string& day) {
  // Day 0 is a Thursday, and (0 + 3) % 7 = 3 days back is Monday, 1969-12-29. Day 4, a Monday,
  // gives 0 and stays.
  const std::int64_t n = day_number(day).value_or(0);
  return add_days(day, -((n + 3) % 7));
}

std::string range_label(const std::string& from, const std::string& to) {
  if (from == to) return "el " + day_text(from);
  return "del " + day_text(from) + " al " + day_text(to);
}

// Needs a month from 1 to 12 that has begun by today; the current month is cut at today.
Period month_period(int year, int month, const std::string& today) {
  std::string to = last_day_of(year, month);
  if (to > today) to = today;
  return {ymd(year, month, 1), to, "en " + std::string(kMonths[month - 1]) + " de " + std::to_string(year)};
}

// Written dates: 2030-03-05 or 5/3/2030 (day first, as written in Colombia).
std::vector<std::string> written_dates(const std::string& folded) {
  static const std::regex pattern(R"((\d{4})-(\d{1,2})-(\d{1,2})|(\d{1,2})/(\d{1,2})/(\d{4}))");
  std::vector<std::string> dates;
  for (auto it = std::sregex_iterator(folded.begin(), folded.end(), pattern); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    // Groups 1 to 3 belong to the year-first form and 4 to 6 to the day-first one, so group 1
    // tells which matched. "5/3/2030" becomes 2030-03-05.
    const std::string date = m[1].matched ? ymd(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]))
                                          : ymd(std::stoi(m[6]), std::stoi(m[5]), std::stoi(m[4]));
    // An impossible date such as 31/2/2030 is skipped, and does not count towards the two that are
    // kept.
    if (is_calendar_date(date)) dates.push_back(date);
    if (dates.size() == 2) break;
  }
  // A range written backwards still runs from the earlier day to the later.
  std::sort(dates.begin(), dates.end());
  return dates;
}

std::optional<Period> named_period(const std::string& f, const std::string& today) {
  // Written dates go first, as the most exact: one is a single day, two are a range.
  const auto dates = written_dates(f);
  if (dates.size() == 2) return Period{dates[0], dates[1], range_label(dates[0], dates[1])};
  if (dates.size() == 1) return Period{dates[0], dates[0], range_label(dates[0], dates[0])};
  // Must come before "ayer", which "antes de ayer" contains as a whole word.
  if (has_words(f, {"antier", "anteayer", "antes de ayer"})) {
    const std::string day = add_days(today, -2);
    return Period{day, day, "anteayer (" + day_text(day) + ")"};
  }
  if (has_words(f, {"ayer"})) {
    const std::string day = add_days(today, -1);
    return Period{day, day, "ayer (" + day_text(day) + ")"};
  }
  if (has_words(f, {"hoy", "en el dia", "del dia", "el dia de hoy"})) return today_period(today);
  static const std::regex last_days(R"((?:^| )ultimos? (\d{1,4}) dias?(?: |$))");
  std::smatch m;
  if (std::regex_search(f, m, last_days)) {
    // Both ends count, hence n - 1: 7 days ending on 2030-03-17 start on 2030-03-11. The pattern's
    // four-digit limit keeps stoi in range.
    const int n = std::clamp(std::stoi(m[1]), 1, 366);
    return Period{add_days(today, -(n - 1)), today, "en los últimos " + std::to_string(n) + " días"};
  }
  // Ahead of "la semana" below, which would otherwise claim "la semana pasada" as this week.
  if (has_words(f, {"semana pasada", "semana anterior"})) {
    const std::string monday = add_days(monday_of(today), -7);
    return Period{monday, add_days(monday, 6), "la semana pasada"};
  }
  if (has_words(f, {"ultima semana"})) return Period{add_days(today, -6), today, "en los últimos 7 días"};
  if (has_words(f, {"esta semana", "la semana", "en la semana", "de la semana"}))
    return Period{monday_of(today), today, "esta semana"};
  // Likewise ahead of "el mes". In January, the month before is December of the previous year.
  if (has_words(f, {"mes pasado", "mes anterior"})) {
    const int y = year_of(today), mo = month_of(today);
    const Period p = month_period(mo == 1 ? y - 1 : y, mo == 1 ? 12 : mo - 1, today);
    return Period{p.from, p.to, "el mes pasado"};
  }
  if (has_words(f, {"ultimo mes"})) return Period{add_days(today, -29), today, "en los últimos 30 días"};
  for (int i = 0; i < 12; ++i) {
    static const std::regex year_after(R"(^ (?:de |del )?(20\d\d)(?: |$))");
    const std::string name = std::string(" ") + kMonths[i] + " ";
    const std::string text = padded(f);
    auto at = text.find(name);
    if (at == std::string::npos && i == 8) at = text.find(" setiembre ");
    if (at == std::string::npos) continue;
    // Starts at the space after the month's name, where year_after expects it: "en marzo de 2029"
    // leaves " de 2029 ".
    const std::string rest = text.substr(text.find(' ', at + 1));
    int year = year_of(today);
    if (std::regex_search(rest, m, year_after)) {
      year = std::stoi(m[1]);
    } else if (i + 1 > month_of(today)) {
      // With today in March 2030, "abril" alone means April 2029, while "febrero" stays in 2030.
      year -= 1;  // a later month without a year is the last one that has passed
    }
    // A month written with a future year has no days to report, so the search goes on.
    if (ymd(year, i + 1, 1) > today) continue;
    return month_period(year, i + 1, today);
  }
  if (has_words(f, {"este mes", "del mes", "en el mes", "el mes", "mes actual", "lo que va del mes"})) {
    Period p = month_to_date(today);
    return p;
  }
  if (has_words(f, {"este ano", "del ano", "en el ano", "el ano", "lo que va del ano", "ano actual"}))
    return Period{ymd(year_of(today), 1, 1), today, "en lo que va del año"};
  return std::nullopt;
}

}  // namespace

std::string fold_question(const std::string& question) {
  const std::string folded = fold_name(question);
  std::string out;
  for (char c : folded) {
    // "-" and "/" survive because written_dates needs them.
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
    if (kept) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The order settles questions that fit several topics: "lo mas vendido" also has the "vend" of
// Sales, and "sin stock" the "stock" of Inventory, so BestSellers and LowStock are tried first.
Topic topic_of(const std::string& f) {
  if (has_words(f, {"cuentas por pagar", "por pagar", "cxp"}) ||
      (has_stem(f, {"proveedor"}) && has_stem(f, {"deb", "deud", "pag", "venc", "cuenta", "saldo", "cuanto"})))
    return Topic::SupplierDebts;
  if (has_stem(f, {"cartera", "moros", "deudor", "por cobrar", "cuentas por cobrar"}) ||
      has_words(f, {"me debe", "me deben", "nos debe", "nos deben", "quien debe", "quienes deben", "debe mas",
                    "deben mas", "le debe", "que deben", "que debe"}))
    return Topic::Receivables;
  if (has_words(f, {"caja", "cajas", "turno", "turnos", "cuadre", "arqueo", "gaveta", "registradora"}))
    return Topic::Cash;
  if (has_stem(f, {"mas vendid", "mejor vendid", "mejores vendid", "mas se vend", "mas vend", "se vende mas",
                   "se venden mas", "mas rotacion", "producto estrella", "productos estrella"}) ||
      has_words(f, {"top"}))
    return Topic::BestSellers;
  if (has_stem(f, {"por vencer", "vencer", "vencen", "vence ", "vencimiento", "caduc", "expir"}) ||
      has_words(f, {"vence", "vencidos", "vencido"}))
    return Topic::Expiring;
  if (has_stem(f, {"agot", "para pedir", "reponer", "poco stock", "bajo stock", "stock bajo", "se acab", "escase",
                   "existencias bajas", "quedan pocos", "por pedir", "bajo el minimo", "sin stock", "sin existencias"}))
    return Topic::LowStock;
  if (has_stem(f, {"inventario", "stock", "existencia", "mercancia"})) return Topic::Inventory;
  if (has_stem(f, {"vend", "venta", "factur", "ticket promedio", "utilidad", "ganancia", "margen", "ingresos"}))
    return Topic::Sales;
  return Topic::None;
}

std::optional<Period> period_of(const std::string& folded, const std::string& today) {
  auto p = named_period(folded, today);
  if (!p) return std::nullopt;
  // Kept as named, to tell below whether the limits changed anything.
  const Period named = *p;
  if (p->to > today) p->to = today;
  // A period wholly in the future collapses to today: with today 2030-03-17, April 1 to 5 becomes
  // that single day.
  if (p->from > p->to) p->from = p->to;
  // A difference of 365 is 366 days with both ends counted. From 2028-01-01 to 2030-03-17, the
  // start moves to 2029-03-17.
  if (day_number(p->to).value_or(0) - day_number(p->from).value_or(0) > 365) p->from = add_days(p->to, -365);
  // Cut to what has happened: the answer names the days it really covers.
  if (p->from != named.from || p->to != named.to) p->label = range_label(p->from, p->to);
  return p;
}

Period today_period(const std::string& today) { return {today, today, "hoy (" + day_text(today) + ")"}; }

Period month_to_date(const std::string& today) {
  return {ymd(year_of(today), month_of(today), 1), today, "en lo que va del mes"};
}

bool asks_how_to(const std::string& f) {
  if (has_words(f, {"donde", "para que sirve", "que significa", "se puede", "paso a paso", "pasos", "como hago",
                    "como puedo", "como se", "ayudame a", "ensename", "explicame como", "que hago para"}))
    return true;
  // "¿Cómo abro la caja?" asks how; "¿cómo está la caja?" asks how things are.
  static const std::regex how(R"(^(como|puedo) (\w+))");
  std::smatch m;
  // A bare "como" has no second word to judge, so it is not taken as a how-to question.
  if (!std::regex_search(f, m, how)) return false;
  static const std::vector<std::string> status = {"esta", "estan", "va", "van", "voy", "vamos", "me", "nos",
                                                  "le", "les", "anda", "andan", "estamos", "estoy", "fue", "fueron"};
  // Any second word outside the list counts as an action: "como abro" is true, "como va" false.
  return std::find(status.begin(), status.end(), m[2].str()) == status.end();
}

bool only_follows_up(const std::string& f) {
  static const std::set<std::string> words = {
      "y", "pero", "entonces", "de", "del", "la", "el", "los", "las", "lo", "en", "a", "al", "que", "cual", "cuales",
      "ellos", "ellas", "eso", "esa", "ese", "mas", "menos", "hoy", "ayer", "antier", "anteayer", "antes", "semana",
      "mes", "ano", "pasado", "pasada", "anterior", "este", "esta", "ultimo", "ultima", "ultimos", "ultimas", "dias",
      "dia", "va", "van", "actual", "para", "por", "favor", "ahora", "entre", "desde", "hasta", "quien", "quienes",
      "cuanto", "cuanta", "como", "setiembre"};
  std::istringstream in(f);
  for (std::string w; in >> w;) {
    if (words.count(w) || std::find(kMonths.begin(), kMonths.end(), w) != kMonths.end()) continue;
    // Lets through bare numbers and written dates, such as "2029" or "5/3/2030".
    if (std::all_of(w.begin(), w.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '/'; }))
      continue;
    return false;
  }
  // Reached when no word was foreign to the lists, which includes an empty text.
  return true;
}

bool asks_who(const std::string& f) {
  return has_words(f, {"quien", "quienes", "cual cliente", "cuales clientes", "que cliente", "que clientes",
                       "cual de ellos", "clientes"});
}

std::string day_text(const std::string& d) {
  // Text that is not a real date comes back unchanged, so the substr and stoi below only see valid
  // parts.
  if (!is_calendar_date(d)) return d;
  return std::to_string(std::stoi(d.substr(8, 2))) + " de " + kMonths[month_of(d) - 1] + " de " + d.substr(0, 4);
}

}  // namespace qpos::service::assistant
