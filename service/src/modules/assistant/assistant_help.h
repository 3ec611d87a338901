#pragma once
// The product help the assistant answers from: the topics of help_es.txt,
// compiled into the service.
#include <optional>
#include <string>
#include <vector>

namespace qpos::service::assistant {

struct HelpTopic {
  std::string title;
  std::vector<std::string> keys;  // folded phrases
  std::string text;
};

// Every topic of the help text, in its order.
const std::vector<HelpTopic>& help_topics();

// Reads topics from a help text of that form (exposed for its tests).
std::vector<HelpTopic> parse_help(const std::string& text);

// The topic whose keys the folded question matches best, if any matches. A key
// matches when each of its words (articles and prepositions aside) is a word
// of the question; with `loosely`, when it begins one, allowing for the last
// letters of verbs and plurals (for questions that ask how to do something).
const HelpTopic* best_help_topic(const std::string& folded, bool loosely,
                                 const std::vector<HelpTopic>& topics = help_topics());

// Identifies the help text an answer came from ("ayuda-" and a short hash).
const std::string& help_release();

}  // namespace qpos::service::assistant
