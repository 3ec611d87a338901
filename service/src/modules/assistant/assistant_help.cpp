/*
 * Finds the help topic that fits a question by comparing words, using a help text built into the
 * program. parse_help reads the text into topics once, on the first call of help_topics, and folds
 * their keys just as questions are folded, so both sides compare letter for letter.
 * best_help_topic then scores each topic by its best key and returns a pointer to the winner, or
 * null when nothing matches.
 */
#include "modules/assistant/assistant_help.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "common/crypto.h"
#include "common/text.h"
#include "modules/assistant/assistant_question.h"

namespace qpos::service::assistant {
namespace {

const char* const kHelpText =
#include "assistant_help_text.inc"
    ;

std::vector<std::string> words_of(const std::string& folded) {
  std::vector<std::string> words;
  std::istringstream in(folded);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool filler(const std::string& w) {
  static const std::set<std::string> words = {"la", "el", "los", "las", "de", "del", "un", "una", "a",
                                              "en", "por", "para", "y", "o", "mi", "mis", "al"};
  return words.count(w) > 0;
}

// Loosely, "cerrar" begins "cerramos" and "cerrado": the word less its last
// two letters, at least four, begins a word of the question.
bool begins_a_word(const std::vector<std::string>& question, const std::string& key_word, bool loosely) {
  if (!loosely) return std::find(question.begin(), question.end(), key_word) != question.end();
  // A word of up to four letters is kept whole, so "caja" still finds "cajas"; "inventario" (10)
  // is cut to its first 8, "inventar".
  const std::size_t stem = key_word.size() <= 4 ? key_word.size() : std::max<std::size_t>(4, key_word.size() - 2);
  const std::string head = key_word.substr(0, stem);
  for (const auto& w : question)
    if (w.compare(0, head.size(), head) == 0) return true;
  return false;
}

// How many words of the key the question holds, or 0 when it misses one.
std::size_t key_score(const std::vector<std::string>& question, const std::string& key, bool loosely) {
  std::size_t matched = 0;
  for (const auto& w : words_of(key)) {
    // Fillers are neither required nor counted, so a key made only of them scores 0 and never
    // matches.
    if (filler(w)) continue;
    if (!begins_a_word(question, w, loosely)) return 0;
    ++matched;
  }
  return matched;
}

}  // namespace

std::vector<HelpTopic> parse_help(const std::string& text) {
  std::vector<HelpTopic> topics;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("tema:", 0) == 0) {
      topics.push_back({trim(line.substr(5)), {}, ""});
    } else if (topics.empty()) {
      // Lines before the first "tema:" have no topic to belong to and are dropped.
      continue;
    } else if (line.rfind("claves:", 0) == 0) {
      std::istringstream keys(line.substr(7));
      for (std::string key; std::getline(keys, key, ',');)
        if (auto folded = fold_question(key); !folded.empty()) topics.back().keys.push_back(folded);
    } else {
      auto& body = topics.back().text;
      // Text lines are joined by one line break; blank lines were skipped above, so they do not
      // survive.
      body += (body.empty() ? "" : "\n") + line;
    }
  }
  return topics;
}

const std::vector<HelpTopic>& help_topics() {
  static const std::vector<HelpTopic> topics = parse_help(kHelpText);
  return topics;
}

const HelpTopic* best_help_topic(const std::string& folded, bool loosely, const std::vector<HelpTopic>& topics) {
  const auto question = words_of(folded);
  const HelpTopic* best = nullptr;
  std::size_t best_score = 0;
  for (const auto& topic : topics) {
    std::size_t score = 0;
    for (const auto& key : topic.keys) score = std::max(score, key_score(question, key, loosely));
    // Strictly greater: a score of 0 never wins, and on a tie the earlier topic stays.
    if (score > best_score) {
      // Points into the caller's vector, so the result is valid only while that vector lives
      // unchanged.
      best = &topic;
      best_score = score;
    }
  }
  return best;
}

const std::string& help_release() {
  // Taken from the text itself, so editing the help changes the release without a number to
  // maintain.
  static const std::string release = "ayuda-" + sha256_hex(kHelpText).substr(0, 12);
  return release;
}

}  // namespace qpos::service::assistant
