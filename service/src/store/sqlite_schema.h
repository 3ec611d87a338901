#pragma once
#include "store/sqlite_db.h"

namespace qpos::service::sqlite {

// Creates the tables of schema version 1 when they are missing.
void ensure_schema(Db& db);

// The colour columns of tenant_branding, in table order.
extern const char* const kBrandingColorColumns[12];

}  // namespace qpos::service::sqlite
