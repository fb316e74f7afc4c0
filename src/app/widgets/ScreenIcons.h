// Pictures of the widget types the touch panels and the mobile application
// show: our own, drawn here — a rounded square in the colour of the type's
// kind with a short glyph on it.
#pragma once

#include <QIcon>

namespace dm::app {

// `app`: the mobile application's types (0-47), else the touch panels'
// (0-41). Type 0 is an empty slot; a type no table knows gets a grey "?".
QIcon screenWidgetIcon(bool app, int type);

} // namespace dm::app
