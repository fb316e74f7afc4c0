/*
 * Holds the window's active language and resolves text keys in it. The language sits in an atomic,
 * so any thread can read it, while installQtTranslations swaps Qt's own catalog on the GUI thread.
 * Only one Qt catalog is installed at a time. The previous one is removed before a new one is
 * loaded.
 */
#include "app/shell/UiText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <atomic>

namespace dm::app {

namespace {
std::atomic<Lang> g_language{Lang::Polish};

// Qt's catalog of one language. Some catalogs (Slovak among them) still hold
// the standard button texts only under their older context, so a text missing
// from the current one is looked up there too.
class QtCatalog : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Looks under the requested context first; only for QPlatformTheme is an empty result retried
    // under QDialogButtonBox.
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        return text;
    }
};

// A QPointer, so it reads as null if the catalog, a child of the application, has already been
// destroyed.
QPointer<QtCatalog> g_qtCatalog;
} // namespace

Lang language() { return g_language.load(); }
void setLanguage(Lang lang) { g_language = lang; }

QString ui(std::string_view key, Lang lang) { return QString::fromStdString(trFallback(key, lang, windowTexts())); }
QString ui(std::string_view key) { return ui(key, language()); }

bool installQtTranslations(Lang lang, const QString& directory)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The old catalog goes before any early return, so switching to English, or a failed load,
    // leaves Qt with its built-in texts.
    if (g_qtCatalog) {
        QCoreApplication::removeTranslator(g_qtCatalog);
        delete g_qtCatalog;
    }
    if (lang == Lang::English)
        return true;
    const QString name = lang == Lang::Slovak ? QStringLiteral("qtbase_sk") : QStringLiteral("qtbase_pl");
    const QString dir = directory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : directory;
    // Parented to the application, so it is freed with it if never replaced.
    auto* catalog = new QtCatalog(app);
    if (!catalog->load(name, dir)) {
        qWarning("Qt's translations %s not found in %s: its dialogs stay in English", qPrintable(name), qPrintable(dir));
        delete catalog;
        return false;
    }
    QCoreApplication::installTranslator(catalog);
    g_qtCatalog = catalog;
    return true;
}

} // namespace dm::app
