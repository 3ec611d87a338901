#pragma once
// Connection settings and the version 1 schema of the store file.

#include "qpos/sqlite_layer.h"

namespace qpos::offline_store {

// The four PRAGMA statements, in their order.
Status apply_connection_settings(sqlite_layer::Connection& db);

// The schema batch in one immediate transaction, ending with schema_version 1.
Status apply_schema(sqlite_layer::Connection& db);

// The schema_version row read as an integer.
Result<std::int64_t> read_schema_version(sqlite_layer::Connection& db);

}  // namespace qpos::offline_store
