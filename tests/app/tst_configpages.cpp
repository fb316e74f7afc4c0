// The output and timer editors driven through their widgets: what a change
// writes into the records, undo through the window's editing hub, the page
// showing again afterwards, and the pages in every language at 800x600.
#include "app/pages/OutputConfigPage.h"
#include "app/pages/TimersPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationEditor.h"

#include "core/config/Fields.h"

#include "PageTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;


class TestConfigPages : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<DiscardingWindow> makeWindow() { return makePageWindow<DiscardingWindow>(dir_, {.linkTimeScale = 0.1}); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void outputEditsReachTheRecordsAndUndoPutsThemBack()
    {
        auto w = makeWindow();
        auto* page = openPage<OutputConfigPage>(*w, "config.outputs");
        QVERIFY(page);
        auto* list = child<QListWidget>(page, QStringLiteral("outputlist"));
        QCOMPARE(list->count(), 24); // a new configuration lists them all
        list->setCurrentRow(11);
        QCOMPARE(page->output(), 12);

        // The on-time of output 12, as the spin box is left.
        ConfigEditing& e = w->editing();
        auto* onTime = child<QSpinBox>(page, QStringLiteral("out_time"));
        QVERIFY(onTime->isEnabled()); // "MONO"
        const int64_t before = number(*w, "outputs[12].on_time_s");
        onTime->setValue(4321);
        QCOMPARE(number(*w, "outputs[12].on_time_s"), 4321);
        const auto out = w->config().records()[Sec::OUT];
        QCOMPARE(int(out[11 * 200 + 36]), 4321 & 0xFF);
        QCOMPARE(int(out[11 * 200 + 37]), 4321 >> 8);
        QCOMPARE(number(*w, "outputs[11].on_time_s"), before);
        QVERIFY(w->editing().modified());

        // The delay lands on its step of 5.
        auto* delay = child<QSpinBox>(page, QStringLiteral("delay_on_time"));
        delay->setValue(13);
        QCOMPARE(number(*w, "outputs[12].delay_on_s"), 15);
        QCOMPARE(delay->value(), 15);

        // Typing a name is one step; the list follows it.
        auto* name = child<QLineEdit>(page, QStringLiteral("out_name"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Brama"));
        QCOMPARE(text(*w, "outputs[12].name"), std::string("Brama"));
        QCOMPARE(list->item(11)->text(), QStringLiteral("12. Brama"));

        // "Dowolny" lives in its source's group, greyed out while CLIP is off.
        auto* clip = child<QGroupBox>(page, QStringLiteral("out_clip_control"));
        auto* any = child<QCheckBox>(page, QStringLiteral("clip_any"));
        QVERIFY(!clip->isChecked() && !any->isEnabled());
        clip->setChecked(true);
        any->setChecked(true);
        QCOMPARE(flag(*w, "outputs[12].clip_control"), true);
        QCOMPARE(int(out[11 * 200 + 101]), 1);

        // Zones: both off is allowed for an output.
        auto* zone1 = child<QCheckBox>(page, QStringLiteral("s1"));
        QVERIFY(zone1->isChecked());
        QTest::mouseClick(zone1, Qt::LeftButton);
        QCOMPARE(number(*w, "outputs[12].zone_1"), 0);
        QCOMPARE(number(*w, "outputs[12].zone_2"), 0);

        // The notification of switching on: a recipient and the text.
        NotificationEditor* on = page->switchedOnEditor();
        child<QTabWidget>(page, QStringLiteral("outputtabs"))->setCurrentIndex(3);
        on->findChild<QCheckBox*>(QStringLiteral("sms_to_2"))->setChecked(true);
        QCOMPARE(number(*w, "outputs[12].switched_on.sms_to"), 0x02);
        QTest::keyClicks(on->textEdit(), QStringLiteral("Brama 1"));
        QCOMPARE(text(*w, "outputs[12].switched_on.text"), std::string("Brama 1"));
        QCOMPARE(int(out[11 * 200 + 108 + 4]), int('B'));
        e.undo(); // the whole text at once
        QCOMPARE(text(*w, "outputs[12].switched_on.text"), std::string());
        QCOMPARE(on->textEdit()->text(), QString());
        e.undo();
        QVERIFY(!on->findChild<QCheckBox*>(QStringLiteral("sms_to_2"))->isChecked());
        child<QTabWidget>(page, QStringLiteral("outputtabs"))->setCurrentIndex(0);

        // "BI" greys the on-time out.
        auto* action = child<QComboBox>(page, QStringLiteral("out_type"));
        action->setCurrentIndex(1);
        emit action->activated(1);
        QCOMPARE(number(*w, "outputs[12].action"), 1);
        QVERIFY(!onTime->isEnabled());

        // Undo, step by step, and the page shows each state again.
        e.undo(); // action
        QVERIFY(onTime->isEnabled());
        e.undo(); // zone 1
        QVERIFY(zone1->isChecked());
        e.undo(); // any caller
        e.undo(); // CLIP
        QVERIFY(!clip->isChecked());
        QCOMPARE(int(out[11 * 200 + 101]), 0);
        e.undo(); // the name, all of it
        QVERIFY(text(*w, "outputs[12].name") != "Brama");
        QCOMPARE(name->text(), qtext(*w, "outputs[12].name"));
        e.undo(); // delay
        e.undo(); // on-time
        QCOMPARE(number(*w, "outputs[12].on_time_s"), before);
        QCOMPARE(onTime->value(), int(before));
        QVERIFY(!e.modified());
        e.redo();
        QCOMPARE(onTime->value(), 4321);

        // The chosen output stays chosen when the configuration is shown again.
        w->newConfiguration();
        QCOMPARE(w->unsavedQuestions, 1);
        QCOMPARE(page->output(), 12);
        QCOMPARE(list->currentRow(), 11);
        // A list of 5 outputs (OPT 87) shows the last one; back at 24, the chosen one again.
        for (int shown : {5, 24}) {
            e.apply(QStringLiteral("outputs shown"), [shown](WorkingRecords& r) { r[Sec::OPT][87] = uint8_t(shown); });
            QCOMPARE(list->count(), shown);
            QCOMPARE(page->output(), std::min(shown, 12));
        }
    }

    void timerGridAddsAndRemovesMomentsAndUndoRestores()
    {
        auto w = makeWindow();
        auto* page = openPage<TimersPage>(*w, "config.timers");
        QVERIFY(page);
        child<QTabWidget>(page, QStringLiteral("timertabs"))->setCurrentIndex(1);
        QTableWidget* grid = page->grid(2);
        QCOMPARE(number(*w, "timers[2].mode"), 5); // off from the factory
        QCOMPARE(grid->item(0, TimersPage::ColTime)->text(), QStringLiteral("--"));

        // Daily: one moment "1 ON"; only the time can be edited.
        auto* daily = child<QRadioButton>(page, QStringLiteral("timermode2_3"));
        daily->click();
        QCOMPARE(number(*w, "timers[2].mode"), 3);
        QCOMPARE(number(*w, "timers[2].moment_count"), 1);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, TimersPage::ColYear)->text(), QStringLiteral("--"));
        QVERIFY(!(grid->item(0, TimersPage::ColYear)->flags() & Qt::ItemIsEditable));
        auto* time = qobject_cast<QTimeEdit*>(grid->cellWidget(0, TimersPage::ColTime));
        QVERIFY(time);
        time->setTime(QTime(6, 30, 0));
        QCOMPARE(number(*w, "timers[2].moments[1].hour"), 6);
        QCOMPARE(number(*w, "timers[2].moments[1].minute"), 30);
        QCOMPARE(number(*w, "timers[2].moments[1].state"), 1);

        // "+" adds a moment "0 OFF" after the first; "−" is refused for the last one.
        auto* removeFirst = qobject_cast<QToolButton*>(grid->cellWidget(0, TimersPage::ColRemove));
        QVERIFY(!removeFirst->isEnabled());
        QTest::mouseClick(qobject_cast<QToolButton*>(grid->cellWidget(0, TimersPage::ColAdd)), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(number(*w, "timers[2].moment_count"), 2);
        QCOMPARE(number(*w, "timers[2].moments[2].state"), 0);
        QCOMPARE(number(*w, "timers[2].moments[2].hour"), 6);
        auto* state2 = qobject_cast<QComboBox*>(grid->cellWidget(1, TimersPage::ColState));
        QVERIFY(state2);
        QCOMPARE(state2->currentData().toLongLong(), 0);

        QTest::mouseClick(qobject_cast<QToolButton*>(grid->cellWidget(1, TimersPage::ColRemove)), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(number(*w, "timers[2].moment_count"), 1);
        QCOMPARE(number(*w, "timers[2].moments[2].hour"), 0); // the record is written whole

        // Up to 20 moments, then "+" is greyed out.
        for (int i = 1; i < 20; ++i)
            qobject_cast<QToolButton*>(grid->cellWidget(grid->rowCount() - 1, TimersPage::ColAdd))->click();
        QCOMPARE(grid->rowCount(), 20);
        for (int r = 0; r < 20; ++r)
            QVERIFY(!grid->cellWidget(r, TimersPage::ColAdd)->isEnabled());
        QCOMPARE(number(*w, "timers[2].moment_count"), 20);

        // Undo goes back step by step, and the grid follows.
        ConfigEditing& e = w->editing();
        for (int i = 1; i < 20; ++i)
            e.undo();
        QCOMPARE(grid->rowCount(), 1);
        e.undo(); // the removal
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(number(*w, "timers[2].moment_count"), 2);
        e.undo(); // the addition
        e.undo(); // the time
        QCOMPARE(qobject_cast<QTimeEdit*>(grid->cellWidget(0, TimersPage::ColTime))->time(), QTime(0, 0, 0));
        e.undo(); // the mode
        QCOMPARE(number(*w, "timers[2].mode"), 5);
        QVERIFY(!daily->isChecked());
        QCOMPARE(grid->item(0, TimersPage::ColTime)->text(), QStringLiteral("--"));
        QVERIFY(!e.modified());

        // A fixed date: the year cell edits the year, stored less 1900.
        child<QRadioButton>(page, QStringLiteral("timermode2_4"))->click();
        auto* year = qobject_cast<QSpinBox*>(grid->cellWidget(0, TimersPage::ColYear));
        QVERIFY(year);
        QCOMPARE(year->minimum(), 1900);
        QCOMPARE(year->maximum(), 2155);
        year->setValue(2025);
        QCOMPARE(int(w->config().records()[Sec::TIMR][162 + 2 + 1]), 125);
    }

    // Every text in each language, and at 800x600 nothing is cut: the pages
    // scroll instead.
    void pagesSpeakEachLanguageAndFitAt800x600()
    {
        auto w = makeWindow();
        w->resize(800, 600);
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            w->switchLanguage(lang);
            for (const char* id : {"config.outputs", "config.timers"}) {
                Page* page = w->page(id);
                w->showPage(page->objectName());
                auto* tabs = page->findChild<QTabWidget*>();
                for (int t = 0; t < tabs->count(); ++t) {
                    tabs->setCurrentIndex(t);
                    QCoreApplication::processEvents();
                    for (QWidget* c : page->findChildren<QWidget*>()) {
                        if (!c->isVisible())
                            continue;
                        if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c)) {
                            const QSize need = c->minimumSizeHint();
                            QVERIFY2(c->width() >= need.width() && c->height() >= need.height(),
                                     qPrintable(QStringLiteral("%1 %2 tab %3: %4 is cut")
                                                    .arg(int(lang)).arg(QLatin1String(id)).arg(t).arg(c->objectName())));
                        }
                    }
                }
            }
        }
        // The texts follow the language: the page's own and the tables'.
        w->switchLanguage(Lang::English);
        auto* outputs = w->page("config.outputs");
        QCOMPARE(outputs->findChild<QCheckBox*>(QStringLiteral("out_pulse"))->text(),
                 fieldLabelText(*fieldAt("outputs[1].pulse").def, Lang::English));
        QCOMPARE(outputs->findChild<QTabWidget*>()->tabText(0), QStringLiteral("General"));
        auto* timers = w->page("config.timers");
        QCOMPARE(qobject_cast<TimersPage*>(timers)->grid(1)->horizontalHeaderItem(TimersPage::ColWeekday)->text(),
                 QStringLiteral("Weekday"));
        w->switchLanguage(Lang::Polish);
        QCOMPARE(qobject_cast<TimersPage*>(timers)->grid(1)->horizontalHeaderItem(TimersPage::ColWeekday)->text(),
                 QStringLiteral("Dzień tyg."));
    }
};

QTEST_MAIN(TestConfigPages)
#include "tst_configpages.moc"
