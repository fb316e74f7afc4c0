// What the window tests share: a window set up for driving its pages, the
// pages' widgets found by object name, the fields read through the tables,
// and typing as a user does.
#pragma once

#include "app/shell/MainWindow.h"

#include "core/config/Fields.h"

#include <QApplication>
#include <QDebug>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QLineEdit;
class QTableWidget;

namespace dm::testing {

// A field of the tables; the test program stops when the key names none.
fields::FieldRef field(std::string_view key);

// A field's value in the window's working records.
fields::Value value(app::MainWindow& w, const fields::FieldRef& f);
fields::Value value(app::MainWindow& w, std::string_view key);
// A number field; a flag counts as 0 or 1.
int64_t number(app::MainWindow& w, std::string_view key);
bool flag(app::MainWindow& w, std::string_view key);
std::string text(app::MainWindow& w, std::string_view key);
QString qtext(app::MainWindow& w, std::string_view key);

// The page's widget of that object name; none is said before the test trips on it.
template <class T>
T* child(QWidget* page, const QString& name)
{
    T* w = page->findChild<T*>(name);
    if (!w)
        qWarning() << "no widget" << name;
    return w;
}
template <class T>
T* child(QWidget* page, const char* name)
{
    return child<T>(page, QString::fromLatin1(name));
}

// The page registered as `id`, shown; null when there is none of that type.
template <class P>
P* openPage(app::MainWindow& w, std::string_view id)
{
    auto* page = qobject_cast<P*>(w.page(id));
    if (page)
        w.showPage(page->objectName());
    else
        qWarning() << "no page" << QString::fromUtf8(id.data(), qsizetype(id.size()));
    return page;
}

// Hands the modal dialog of type D to `act` once it is up: call this, then
// what opens the dialog; `act` must close it.
template <class D>
void onModal(std::function<void(D*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        QVERIFY(d);
        act(d);
    });
}

// Brings the window to the front and waits for it: typing merges into one
// undo step only in the focused field.
bool activate(QWidget& w);

// Replaces the edit's text by typing it key by key, Polish letters too
// (QTest::keyClicks takes Latin-1 only).
void typeInto(QLineEdit* edit, const QString& typed);

// Types `typed` into a grid cell through its item editor (found by
// `editorName`) and presses Return, as a user would.
void typeIntoCell(QTableWidget* grid, int row, int column, const QString& typed, const QString& editorName);

// The window with its unsaved-changes question answered "discard".
class DiscardingWindow : public app::MainWindow {
public:
    using MainWindow::MainWindow;
    int unsavedQuestions = 0;

protected:
    Unsaved askUnsaved(const QString&) override
    {
        ++unsavedQuestions;
        return Unsaved::Discard;
    }
};

// How a test wants its window.
struct PageWindow {
    double linkTimeScale = 1.0;
    QSize size{1000, 700}; // invalid: the window's own
    bool active = false;   // for typing: see activate()
};

// The options of a window whose settings live in `dir` and that sees no USB port.
app::MainWindowOptions pageWindowOptions(const QTemporaryDir& dir, const PageWindow& how);
// Fails the running test when the window does not become active.
void requireActive(QWidget& w);

// A window for driving its pages: shown, closing without asking.
template <class W = app::MainWindow>
std::unique_ptr<W> makePageWindow(const QTemporaryDir& dir, const PageWindow& how = {})
{
    auto w = std::make_unique<W>(pageWindowOptions(dir, how));
    w->setCloseWithoutAsking(true);
    if (how.size.isValid())
        w->resize(how.size);
    w->show();
    if (how.active)
        requireActive(*w);
    return w;
}

} // namespace dm::testing
