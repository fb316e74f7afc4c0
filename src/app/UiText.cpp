/*
 * Holds the interface language in one atomic shared by every thread, and turns text keys into
 * QStrings in that language.
 */
#include "UiText.h"

#include <atomic>

namespace dm::app {

namespace {
std::atomic<Lang> g_language{Lang::Polish};
}

Lang language() { return g_language.load(); }
void setLanguage(Lang lang) { g_language = lang; }

QString ui(std::string_view key, Lang lang) { return QString::fromStdString(trFallback(key, lang)); }
QString ui(std::string_view key) { return ui(key, language()); }

} // namespace dm::app
