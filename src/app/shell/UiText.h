// Texts of the window: every visible text is fetched by key in the active
// language, so switching the language re-reads them all.
#pragma once

#include "app/shell/WindowTexts.h"

#include <QString>

#include <string_view>

namespace dm::app {

// The window's active language (the GUI thread's; read anywhere).
Lang language();
void setLanguage(Lang lang);

// The key's text in the active language; the Polish text when the language
// has none of its own.
QString ui(std::string_view key);
QString ui(std::string_view key, Lang lang);

// Qt's own texts (the standard buttons of questions, the file and input
// dialogs) in `lang`: loads Qt's translation catalog for it from `directory`
// (empty: Qt's translations directory) in place of the previous language's.
// English needs none. A missing catalog leaves Qt's English texts and returns
// false. GUI thread only.
bool installQtTranslations(Lang lang, const QString& directory = {});

} // namespace dm::app
