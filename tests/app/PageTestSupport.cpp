/*
 * Implements the shared test helpers: fields are resolved by key and read from the window's
 * working records, with number, flag and text accessors built on value(). Window activation,
 * key-by-key typing and grid-cell editing drive widgets through real events, as a user would.
 * pageWindowOptions builds the options that makePageWindow in the header turns into a shown
 * window.
 */
#include "PageTestSupport.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace dm::testing {

fields::FieldRef field(std::string_view key)
{
    // A failed lookup puts its error text into the fatal message, so a misspelt key stops the
    // whole test program and not just one test.
    const fields::Lookup l = fields::findField(key);
    if (!l.ref)
        qFatal("no field %s: %s", std::string(key).c_str(), l.error.c_str());
    return *l.ref;
}

fields::Value value(app::MainWindow& w, const fields::FieldRef& f)
{
    // Reads the window's current working records, so edits made through the pages show here
    // without saving.
    return fields::getValue(w.config().records(), f);
}

fields::Value value(app::MainWindow& w, std::string_view key)
{
    return value(w, field(key));
}

int64_t number(app::MainWindow& w, std::string_view key)
{
    const fields::Value v = value(w, key);
    // A flag widens to 0 or 1; any alternative other than bool or int64_t makes std::get throw
    // std::bad_variant_access.
    return std::holds_alternative<bool>(v) ? int64_t{std::get<bool>(v)} : std::get<int64_t>(v);
}

bool flag(app::MainWindow& w, std::string_view key)
{
    return std::get<bool>(value(w, key));
}

std::string text(app::MainWindow& w, std::string_view key)
{
    return std::get<std::string>(value(w, key));
}

QString qtext(app::MainWindow& w, std::string_view key)
{
    return QString::fromStdString(text(w, key));
}

bool activate(QWidget& w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

void requireActive(QWidget& w)
{
    // QVERIFY2 returns only from this helper, so the caller goes on unless it checks
    // QTest::currentTestFailed().
    QVERIFY2(activate(w), "the window is not active: typing may not merge into one step");
}

void typeInto(QLineEdit* edit, const QString& typed)
{
    edit->setFocus();
    // Select-all and Delete empty the edit by a keystroke, so clearing goes through the same input
    // path as the typing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : typed) {
        // Each character is sent with Qt::Key_unknown and carried only as event text, so the edit
        // inserts it from the text alone.
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void typeIntoCell(QTableWidget* grid, int row, int column, const QString& typed, const QString& editorName)
{
    // The previous editor was scheduled for deletion when it closed; flushing that first keeps
    // findChild from returning it instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last cell's editor
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = grid->findChild<QLineEdit*>(editorName);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    // Return makes the delegate commit the text and close the editor.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
}

app::MainWindowOptions pageWindowOptions(const QTemporaryDir& dir, const PageWindow& how)
{
    app::MainWindowOptions o;
    // Settings and the diagram folder live in the given temporary directory, which is removed with
    // it.
    o.settingsPath = dir.filePath(QStringLiteral("config.ini"));
    o.usbLister = [] { return QList<PortEntry>{}; };
    o.linkTimeScale = how.linkTimeScale;
    o.diagramEditorDir = dir.filePath(QStringLiteral("diagram"));
    return o;
}

} // namespace dm::testing
