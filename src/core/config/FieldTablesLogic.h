// Field table of the logic creator's tables (LOGBIN).
#pragma once

#include "core/config/Fields.h"

namespace dm::fields {

const RecordDef& logbinRecord(); // LOGBIN: start values, rules, texts, comments, time relays

} // namespace dm::fields
