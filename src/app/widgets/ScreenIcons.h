// Pictures of the widget types the mobile application shows: our own, drawn
// here — a rounded square in the colour of the type's kind with a short glyph
// on it, as the phone shows its tiles. (The touch panels' line pictures are
// in TouchGlyphs.)
#pragma once

#include <QIcon>

namespace dm::app {

// Types 0-47; type 0 is an empty slot, a type no table knows gets a grey "?".
QIcon appWidgetIcon(int type);

} // namespace dm::app
