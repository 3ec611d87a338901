#pragma once
// The hosted tables the service holds: their columns and how they embed.
#include <optional>
#include <string>
#include <vector>

namespace qpos::service::rest {

struct Relation {
  std::string parent_column;  // column of the parent row
  std::string child_column;   // column of the embedded row that equals it
  bool many = false;          // true: an array of rows; false: one row or null
};

// The columns of a known table, in order; nullopt for an unknown table.
std::optional<std::vector<std::string>> table_columns(const std::string& table);
// How `child` embeds into rows of `parent`, when they are related.
std::optional<Relation> relation(const std::string& parent, const std::string& child);

}  // namespace qpos::service::rest
