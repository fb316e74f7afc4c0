// Field tables of the screens: the touch panels' settings records
// (M_DXT1-M_DXT4), the mobile application's screen (SCREEN) and the touch
// panels' screen image (30 widgets per panel, kept outside the database).
#pragma once

#include "core/config/Fields.h"

namespace dm::fields {

const RecordDef& touchPanelRecord();   // M_DXT1-M_DXT4, 2920 bytes each
const RecordDef& appScreenRecord();    // SCREEN: 24 widgets of 43 bytes
const RecordDef& touchScreensRecord(); // one touch panel's 1380-byte screen block

// The widget types with their English ids and name keys (raw = the type byte).
std::span<const EnumItem> touchWidgetTypes(); // 0-41
std::span<const EnumItem> appWidgetTypes();   // 0-47

} // namespace dm::fields
