// The mobile application's screen page: tiles, type picker, caption and
// property pages edit the SCREEN section at once, one undo step each.
#include "app/pages/AppScreenPage.h"
#include "app/shell/ConfigEditing.h"

#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/screens/Screens.h"

#include "PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>

#include <functional>
#include <vector>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// Copies the whole SCREEN section, so a test can compare it before and after an edit or undo;
// later edits do not change the copy.
std::vector<uint8_t> section(MainWindow& w)
{
    const auto s = w.config().records()[Sec::SCREEN];
    return {s.begin(), s.end()};
}

// A copy of one widget's record; the tests read byte 0 as the type, bytes 1 and 2 as the position
// and byte 3 as the page.
std::vector<uint8_t> widgetBytes(MainWindow& w, int index)
{
    const auto s = screens::appWidget(w.config().records(), index);
    return {s.begin(), s.end()};
}

std::string caption(MainWindow& w, int index)
{
    return screens::captionOf(screens::appWidget(w.config().records(), index).subspan(4, screens::kCaptionBytes));
}

void clickTile(AppScreenPage* page, int index)
{
    AppTileList* tiles = page->tiles();
    // Tiles of other pages are hidden in the list, so the tab bar first moves to page index /
    // kAppTilesPerPage.
    if (tiles->item(index)->isHidden())
        page->findChild<QTabBar*>(QStringLiteral("tilepages"))->setCurrentIndex(index / screens::kAppTilesPerPage);
    // A real mouse click on the item's centre, so selection goes through the view as it does for a
    // user.
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualItemRect(tiles->item(index)).center());
    QCOMPARE(page->currentTile(), index);
}

void choose(QComboBox* box, int data)
{
    const int i = box->findData(data);
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted here to run the handlers tied to it.
    emit box->activated(i);
}

// A tile dropped onto another, as the list receives it at the end of a drag.
void dropTile(AppTileList* tiles, int from, int to)
{
    std::unique_ptr<QMimeData> mime(tiles->tileMime(from));
    const QPoint at = tiles->visualItemRect(tiles->item(to)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tiles->viewport(), &enter);
    // The list must accept the enter event before it takes the drop; the same mime data then goes
    // with the drop at the target's centre.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tiles->viewport(), &drop);
}

QWidget* shownProperties(AppScreenPage* page)
{
    // Controls are looked up only in the property page now shown, so a control of the same name on
    // a hidden page is not found.
    return page->findChild<QStackedWidget*>(QStringLiteral("widget_prop_tabs"))->currentWidget();
}

} // namespace

class TestAppScreen : public QObject {
    Q_OBJECT
private slots:
    // One temporary directory serves every test in this class, so settings written by one test are
    // there for the next.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The program starts with the default layout, "Przywróć default" brings
    // it back; the tiles stand where their stored x and y say.
    void defaultLayout()
    {
        auto w = makePageWindow(dir_);
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        QVERIFY(page);
        struct Default {
            int type, p35, p36;
        };
        // Type and bytes 35 and 36 for the first eleven tiles; every later tile must be zero in
        // these bytes. Each tile has an empty caption and sits at appTilePlace.
        const Default defaults[] = {{1, 1, 1}, {3, 1, 1}, {40, 0, 0}, {7, 255, 0}, {9, 0, 0}, {13, 0, 0},
                                    {17, 3, 0}, {6, 0, 0}, {11, 0, 0}, {15, 4, 0}, {12, 0, 0}};
        const auto check = [&] {
            for (int i = 0; i < screens::kAppWidgets; ++i) {
                const auto b = widgetBytes(*w, i);
                const Default d = i < 11 ? defaults[i] : Default{0, 0, 0};
                QCOMPARE(b[0], d.type);
                QCOMPARE(b[35], d.p35);
                QCOMPARE(b[36], d.p36);
                QCOMPARE(caption(*w, i), std::string());
                const screens::AppPlace place = screens::appTilePlace(i);
                QCOMPARE(b[1], place.x);
                QCOMPARE(b[2], place.y);
            }
        };
        check();
        // Second page: byte 3 set unless x reads negative as a signed byte.
        struct Place {
            int index, x, y, page;
        };
        // 170 is above 127, so it reads as −86 when signed: tiles 14 and 23 keep page byte 0,
        // while tiles 12 and 13, at x 2 and 86, get 1.
        for (const Place p : {Place{0, 2, 2, 0}, Place{3, 2, 86, 0}, Place{11, 170, 254, 0}, Place{12, 2, 2, 1},
                              Place{13, 86, 2, 1}, Place{14, 170, 2, 0}, Place{23, 170, 254, 0}}) {
            const auto b = widgetBytes(*w, p.index);
            QCOMPARE(b[1], p.x);
            QCOMPARE(b[2], p.y);
            QCOMPARE(b[3], p.page);
        }

        // Each tile shows in the column and row its position names.
        AppTileList* tiles = page->tiles();
        for (int i = 0; i < screens::kAppWidgets; ++i) {
            clickTile(page, i);
            const QRect r = tiles->visualItemRect(tiles->item(i));
            const screens::AppPlace place = screens::appTilePlace(i);
            // The item's centre must fall in the same pitch-sized cell as the stored position once
            // the 2-pixel offset is removed.
            QCOMPARE(r.center().x() / screens::kAppTilePitch, (place.x - 2) / screens::kAppTilePitch);
            QCOMPARE(r.center().y() / screens::kAppTilePitch, (place.y - 2) / screens::kAppTilePitch);
            QCOMPARE(page->shownPage(), place.page);
        }

        // Two edits, a type on tile 0 and a caption on tile 20, move the layout off the default;
        // one undo after the restore must bring that exact section back.
        clickTile(page, 0);
        choose(child<QComboBox>(page, "widget_type"), 5);
        clickTile(page, 20);
        typeInto(child<QLineEdit>(page, "widget_text"), QStringLiteral("Kuchnia"));
        const auto changed = section(*w);
        QTest::mouseClick(child<QPushButton>(page, "defaultscreens"), Qt::LeftButton);
        check();
        QCOMPARE(child<QLineEdit>(page, "widget_text")->text(), QString());
        w->editing().undo();
        QCOMPARE(section(*w), changed);
        QCOMPARE(child<QLineEdit>(page, "widget_text")->text(), QStringLiteral("Kuchnia"));
    }

    // The new type's page stores its parameters, and leaving the tile keeps them.
    void typeChangeStoresTheNewTypesParameters()
    {
        auto w = makePageWindow(dir_);
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        // Written straight into the records, bypassing editing, so byte 39 holds a stale value
        // that the new type must not keep.
        screens::appWidget(w->config().records(), 0)[39] = 7; // left over from an earlier type
        clickTile(page, 0);
        QCOMPARE(child<QLabel>(page, "widgetlabel")->text(), QStringLiteral("Uzbrojenie pełne"));
        QCOMPARE(shownProperties(page)->findChild<QCheckBox*>(QStringLiteral("s1_check"))->isChecked(), true);

        choose(child<QComboBox>(page, "widget_type"), 20);
        QCOMPARE(child<QLabel>(page, "widgetlabel")->text(), QStringLiteral("Wyjście"));
        QVERIFY(child<QGroupBox>(page, "outgroupapk")->isVisibleTo(page));
        QVERIFY(!child<QGroupBox>(page, "shuttersterapk")->isVisibleTo(page));
        // The bytes are checked after leaving the tile: type 20 has left byte 39 at 0 and byte 35
        // at 1.
        clickTile(page, 1);
        auto b = widgetBytes(*w, 0);
        QCOMPARE(b[0], 20);
        QCOMPARE(b[39], 0); // output control
        QCOMPARE(b[35], 1); // output 1, as the page showed it
        QCOMPARE(page->tiles()->item(0)->text(), QStringLiteral("Wyjście"));

        clickTile(page, 0);
        choose(child<QComboBox>(page, "outfunctionapk"), 1);
        QVERIFY(!child<QGroupBox>(page, "outgroupapk")->isVisibleTo(page));
        QVERIFY(child<QGroupBox>(page, "shuttersterapk")->isVisibleTo(page));
        QCOMPARE(widgetBytes(*w, 0)[39], 1);
        // Two steps: the type, the function.
        w->editing().undo();
        w->editing().undo();
        QCOMPARE(widgetBytes(*w, 0)[0], 1);
        // After both undos the stale 7 is back, so undo restores the earlier bytes and not a
        // default.
        QCOMPARE(widgetBytes(*w, 0)[39], 7);
        QCOMPARE(child<QLabel>(page, "widgetlabel")->text(), QStringLiteral("Uzbrojenie pełne"));
    }

    // Each property control writes its bytes of the widget and nothing else.
    void propertyControls()
    {
        struct Case {
            int type;
            const char* name;
            std::function<void(QWidget*)> act;
            std::function<void(std::span<const uint8_t>)> expect;
        };
        // tick checks a list row, click toggles a check box, and pick picks a combo item by its
        // data through choose, so activated fires.
        const auto tick = [](int row) {
            return [row](QWidget* c) { static_cast<QListWidget*>(c)->item(row)->setCheckState(Qt::Checked); };
        };
        const auto click = [](QWidget* c) { static_cast<QCheckBox*>(c)->click(); };
        const auto pick = [](int data) { return [data](QWidget* c) { choose(static_cast<QComboBox*>(c), data); }; };
        // Each case gives tile 13 a type, acts on one named control and checks the bytes it should
        // write; the loop then confirms the type byte is untouched and that undo restores the
        // whole section.
        const std::vector<Case> cases = {
            {2, "s2_check", click, [](auto b) { QCOMPARE(b[35], 0x02); }},
            {3, "need_code_check", click, [](auto b) { QCOMPARE(b[35], 0x08); }},
            // Outputs 1-24 in the list; the bits above stay.
            {4, "showoutlist", tick(2), [](auto b) { QCOMPARE(b[35], 0x04); QCOMPARE(b[38], 0x80); }},
            {5, "inputid", pick(7), [](auto b) { QCOMPARE(b[35], 7); }},
            {5, "lock_input", click, [](auto b) { QCOMPARE(b[36], 1); }},
            {6, "tempsensorid", pick(5), [](auto b) { QCOMPARE(b[35], 5); }},
            {9, "termostatmode", pick(6), [](auto b) { QCOMPARE(b[35], 6); }},
            {34, "grouponcheckist", tick(0), [](auto b) { QCOMPARE(b[36], 1); QCOMPARE(b[35], 0); }},
            {35, "steering_need_code_offgroup", click, [](auto b) { QCOMPARE(b[35], 1); }},
            {36, "tempchecklist", tick(5), [](auto b) { QCOMPARE(b[35], 0x20); }},
            {47, "humgroup", pick(4), [](auto b) { QCOMPARE(b[35], 4); }},
            {33, "showinput_id", pick(32), [](auto b) { QCOMPARE(b[38], 32); QCOMPARE(b[39], 0); }},
        };
        auto w = makePageWindow(dir_);
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        for (const Case& c : cases) {
            const int tile = 13;
            {
                const auto b = screens::appWidget(w->config().records(), tile);
                std::fill(b.begin(), b.end(), uint8_t{0});
                b[0] = static_cast<uint8_t>(c.type);
                b[38] = 0x80; // output 32 of a 32-bit mask, outside the list
            }
            // The record was changed behind the page, so the history is reset to make it the base
            // and the page is reloaded from it.
            w->editing().reset();
            page->showConfiguration(w->config());
            clickTile(page, tile);
            QWidget* control = shownProperties(page)->findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(control, c.name);
            const auto before = section(*w);
            c.act(control);
            const auto b = widgetBytes(*w, tile);
            c.expect(b);
            // A QCOMPARE inside the expect lambda returns only from the lambda, so the failure is
            // caught here and reported with the control's name.
            if (QTest::currentTestFailed())
                QFAIL(c.name);
            QCOMPARE(b[0], c.type);
            w->editing().undo();
            QCOMPARE(section(*w), before);
        }

        // The shutter state input: none is 0.
        clickTile(page, 13);
        choose(child<QComboBox>(page, "widget_type"), 16);
        choose(child<QComboBox>(page, "outfunctionapk"), 1);
        auto* withInput = child<QCheckBox>(page, "shtinputs");
        withInput->click();
        QCOMPARE(widgetBytes(*w, 13)[42], 1);
        choose(child<QComboBox>(page, "sht_input_id"), 12);
        QCOMPARE(widgetBytes(*w, 13)[42], 12);
        withInput->click();
        QCOMPARE(widgetBytes(*w, 13)[42], 0);
        QVERIFY(!child<QComboBox>(page, "sht_input_id")->isEnabled());
        // A group target names three groups.
        choose(child<QComboBox>(page, "shutterfuntionradioapk"), 1);
        auto* shutters = child<QListWidget>(page, "checkshuttergroup");
        QVERIFY(!shutters->item(2)->isHidden());
        QVERIFY(shutters->item(3)->isHidden());
    }

    // Typed captions are in the section at once, cut to 30 bytes of UTF-8.
    void captionAtOnce()
    {
        // .active lets the caption's keystrokes merge, which the single undo below depends on.
        auto w = makePageWindow(dir_, {.active = true});
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        clickTile(page, 2);
        auto* edit = child<QLineEdit>(page, "widget_text");
        typeInto(edit, QStringLiteral("Brama żółta"));
        QCOMPARE(caption(*w, 2), std::string("Brama żółta"));
        QCOMPARE(page->tiles()->item(2)->text(), QStringLiteral("Brama żółta"));
        // Typing is one step.
        w->editing().undo();
        QCOMPARE(caption(*w, 2), std::string());
        QCOMPARE(edit->text(), QString());

        // Each ą is two UTF-8 bytes, so 16 of them make 32; the cut to 30 keeps 15 whole
        // characters without splitting one, and byte 34 stays 0.
        typeInto(edit, QString(16, QChar(0x0105))); // 16 × "ą": 32 bytes
        QCOMPARE(caption(*w, 2).size(), std::size_t{30});
        QCOMPARE(QString::fromStdString(caption(*w, 2)), QString(15, QChar(0x0105)));
        QCOMPARE(widgetBytes(*w, 2)[34], 0);
    }

    void dragMovesTheWidget()
    {
        auto w = makePageWindow(dir_);
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        const auto before = section(*w);
        const auto record = [&before](int i) {
            return std::vector<uint8_t>(before.begin() + i * screens::kAppWidgetSize,
                                        before.begin() + (i + 1) * screens::kAppWidgetSize);
        };
        // Without positions, to compare the records that moved.
        const auto body = [](std::vector<uint8_t> r) {
            r[1] = r[2] = r[3] = 0;
            return r;
        };
        clickTile(page, 0);
        // Dropping 0 onto 5 puts record 0 at index 5 and shifts records 1 to 5 down by one, as a
        // remove and insert in a list would; the selection follows the moved tile.
        dropTile(page->tiles(), 0, 5);
        QCOMPARE(page->currentTile(), 5);
        QCOMPARE(body(widgetBytes(*w, 5)), body(record(0)));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(body(widgetBytes(*w, i)), body(record(i + 1)));
        for (int i = 0; i < screens::kAppWidgets; ++i) {
            const screens::AppPlace p = screens::appTilePlace(i);
            QCOMPARE(widgetBytes(*w, i)[1], p.x);
            QCOMPARE(widgetBytes(*w, i)[2], p.y);
        }
        QCOMPARE(child<QLabel>(page, "widgetlabel")->text(), QStringLiteral("Uzbrojenie pełne"));

        // Onto the second page: it lands there, with the page byte.
        page->showTilePage(1);
        // On page 1, the record now at 5, which was tile 0 at the start, is dropped onto 13.
        dropTile(page->tiles(), 5, 13);
        QCOMPARE(body(widgetBytes(*w, 13)), body(record(0)));
        QCOMPARE(widgetBytes(*w, 13)[3], 1);
        QCOMPARE(page->shownPage(), 1);

        // A drop of something else does nothing.
        QMimeData other;
        // Plain text is not tile data, so this drop must leave the section as it was.
        other.setText(QStringLiteral("3"));
        const QPoint at = page->tiles()->visualItemRect(page->tiles()->item(15)).center();
        QDropEvent drop(QPointF(at), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
        const auto moved = section(*w);
        QApplication::sendEvent(page->tiles()->viewport(), &drop);
        QCOMPARE(section(*w), moved);

        // One undo for each drag restores the starting section.
        w->editing().undo();
        w->editing().undo();
        QCOMPARE(section(*w), before);
    }

    void deleteEmptiesTheTile()
    {
        auto w = makePageWindow(dir_, {.active = true});
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        clickTile(page, 6);
        typeInto(child<QLineEdit>(page, "widget_text"), QStringLiteral("Brama"));
        const auto before = section(*w);
        page->tiles()->setFocus();
        // Delete on the focused list clears the type and caption of tile 6 but keeps byte 35.
        QTest::keyClick(page->tiles(), Qt::Key_Delete);
        const auto b = widgetBytes(*w, 6);
        QCOMPARE(b[0], 0);
        QCOMPARE(caption(*w, 6), std::string());
        QCOMPARE(b[35], 3); // the parameters stay for a later type
        QCOMPARE(child<QLineEdit>(page, "widget_text")->text(), QString());
        QCOMPARE(page->tiles()->item(6)->text(), QString());
        QVERIFY(shownProperties(page)->findChild<QLabel*>(QStringLiteral("pusta")));
        w->editing().undo();
        QCOMPARE(section(*w), before);
        QCOMPARE(page->tiles()->item(6)->text(), QStringLiteral("Brama"));
    }

    // A type the program does not know, from a file: shown as such, its
    // bytes kept through other edits.
    void unknownTypeFromFile()
    {
        Configuration c;
        ::dm::newConfiguration(c, {});
        // The file is built without the window; tile 4 gets type 60 and bytes 35 to 42 set to
        // their own indices, so any overwrite of them shows.
        screens::defaultAppScreen(c.records()[Sec::SCREEN]);
        const auto odd = screens::appWidget(c.records(), 4);
        odd[0] = 60;
        for (int i = 35; i < 43; ++i)
            odd[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
        const QString path = dir_.filePath(QStringLiteral("unknown.rpn"));
        QVERIFY(saveConfigurationFile(c, path.toStdString(), FileCrypto::builtin()).ok());

        auto w = makePageWindow(dir_, {.active = true});
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        w->openPath(path);
        clickTile(page, 4);
        // The unknown type matches no combo item, so the index is -1, and the label shows the
        // number instead.
        QCOMPARE(child<QComboBox>(page, "widget_type")->currentIndex(), -1);
        QVERIFY(child<QLabel>(page, "widgetlabel")->text().contains(QLatin1String("60")));
        QVERIFY(shownProperties(page)->findChild<QLabel*>(QStringLiteral("pusta")));
        typeInto(child<QLineEdit>(page, "widget_text"), QStringLiteral("Nowy"));
        // Leaving tile 4 and coming back reloads it, checking that the caption edit left its other
        // bytes alone.
        clickTile(page, 5);
        clickTile(page, 4);
        const auto b = widgetBytes(*w, 4);
        QCOMPARE(b[0], 60);
        for (int i = 35; i < 43; ++i)
            QCOMPARE(b[static_cast<std::size_t>(i)], i);
        QCOMPARE(caption(*w, 4), std::string("Nowy"));
    }

    void mayEditFlag()
    {
        auto w = makePageWindow(dir_);
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        auto* box = child<QCheckBox>(page, "apk_can_editcheck");
        QCOMPARE(box->text(), QStringLiteral("Edycja ekranu możliwa z aplikacji"));
        const uint8_t before = w->config().records()[Sec::OPT][96];
        box->click();
        // The click must flip only bit 0x08 of byte 96 in OPT; undo must restore both the byte and
        // the box.
        QCOMPARE(w->config().records()[Sec::OPT][96], static_cast<uint8_t>(before ^ 0x08));
        w->editing().undo();
        QCOMPARE(w->config().records()[Sec::OPT][96], before);
        QCOMPARE(box->isChecked(), (before & 0x08) != 0);
    }

    // The fullest property page, the shutter control, needs no sideways
    // scrolling at 800 × 600 in any language.
    void shutterPageFitsAt800x600()
    {
        auto w = makePageWindow(dir_, {.size = QSize(800, 600)});
        auto* page = openPage<AppScreenPage>(*w, "screens.app");
        clickTile(page, 6);
        choose(child<QComboBox>(page, "outfunctionapk"), 1);
        auto* area = page->findChild<QScrollArea*>();
        QVERIFY(area);
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            w->switchLanguage(lang);
            // Waits up to QTRY_COMPARE's timeout for the window to be 800 × 600 again after the
            // switch, then lets pending layout events run before measuring.
            QTRY_COMPARE(w->size(), QSize(800, 600));
            QCoreApplication::processEvents();
            // The content's minimum width must fit the viewport, or a horizontal scroll bar would
            // be needed; the message names the language number and both widths.
            QVERIFY2(area->widget()->minimumSizeHint().width() <= area->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(int(lang))
                                    .arg(area->widget()->minimumSizeHint().width())
                                    .arg(area->viewport()->width())));
            QVERIFY(child<QGroupBox>(page, "shuttersterapk")->isVisible());
        }
    }

private:
    QTemporaryDir dir_;
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TestAppScreen)
#include "tst_appscreen.moc"
