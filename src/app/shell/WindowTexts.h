// The window's own built-in texts (its menus, dialogs and views): the part of
// the language file below its "#@ window" line, generated at build time and
// consulted after core's texts.
#pragma once

#include "core/text/Texts.h"

namespace dm::app {

BuiltinTable windowTexts();

} // namespace dm::app
