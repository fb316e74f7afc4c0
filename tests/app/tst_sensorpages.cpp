// The temperature sensor and analog input pages driven through their
// widgets: what a change writes into the records, undo through the
// window's editing hub, the notification buttons, and the analog gauge.
#include "app/pages/AnalogInputPage.h"
#include "app/pages/TemperaturePage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/Fields.h"
#include "core/status/StatusRecord.h"

#include "PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

std::vector<uint8_t> bytes(MainWindow& w, Sec s)
{
    const auto b = w.config().records()[s];
    return {b.begin(), b.end()};
}

double floatValue(MainWindow& w, std::string_view key) { return std::get<double>(value(w, key)); }

// The offsets where the section differs from `before`.
QList<int> changedOffsets(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    QList<int> out;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            out.append(static_cast<int>(i));
    return out;
}

// A user picking an item of a combo box.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Types a number into a spin box and leaves it with Return.
void typeNumber(QAbstractSpinBox* box, const QString& typed)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestSensorPages : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<DiscardingWindow> makeWindow()
    {
        return makePageWindow<DiscardingWindow>(dir_, {.linkTimeScale = 0.1, .active = true});
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Sensor 2's fields through the widgets: values land on the window's
    // steps, sensor 1 stays as it was, undo brings all back and shows it.
    void temperatureSensorFieldsStepsAndUndo()
    {
        // Each test builds its own window, so no edit or undo step carries over from another test.
        auto w = makeWindow();
        auto* page = openPage<TemperaturePage>(*w, "modules.temperature");
        QVERIFY(page);
        choose(child<QComboBox>(page, "tempsensor_select"), 1);
        QCOMPARE(page->sensor(), 2);
        // This snapshot of the whole WIRE section serves two checks: the changed-offset check
        // below and the full undo at the end. Sensor 2's record begins at byte 228, so every
        // changed byte must lie in 228 plus 0 to 20, 24 to 27, 36 to 42, or 218 to 219.
        const std::vector<uint8_t> before = bytes(*w, Sec::WIRE);

        auto* thresholdA = child<QDoubleSpinBox>(page, "temp1_val");
        typeNumber(thresholdA, QStringLiteral("21.3"));
        // Typed 21.3 lands on 21.5 in both the record and the box, so the value is moved onto the
        // window's step before it is stored, not kept as typed.
        QCOMPARE(floatValue(*w, "temperature_sensors[2].threshold_a_c"), 21.5);
        QCOMPARE(thresholdA->value(), 21.5);
        child<QDoubleSpinBox>(page, "hister_val")->setValue(0.7); // steps of 0.2
        // Compared as float so that 0.7, set on a 0.2 step and stored as a double near 0.6,
        // matches without rounding noise.
        QCOMPARE(float(floatValue(*w, "temperature_sensors[2].hysteresis_c")), 0.6f);
        auto* correction = child<QDoubleSpinBox>(page, "t_offset");
        QVERIFY(correction->suffix().contains(QStringLiteral("°C")));
        typeNumber(correction, QStringLiteral("-1.5"));
        // The -1.5 shown is stored as -3, twice the shown value, and it fits one signed byte at
        // 228 + 218 of the section.
        QCOMPARE(number(*w, "temperature_sensors[2].correction_half_c"), -3);
        QCOMPARE(static_cast<int8_t>(w->config().records()[Sec::WIRE][228 + 218]), int8_t(-3));
        choose(child<QComboBox>(page, "sensor_radio"), 3);
        QCOMPARE(number(*w, "temperature_sensors[2].sensor"), 3);
        choose(child<QComboBox>(page, "temp2_type"), 1);
        QCOMPARE(number(*w, "temperature_sensors[2].alarm_b"), 1);
        child<QCheckBox>(page, "temp_options_1")->click();
        QVERIFY(flag(*w, "temperature_sensors[2].log_temperature"));
        auto* name = child<QLineEdit>(page, "temp_name");
        // A name with non-ASCII letters must come back from the record unchanged, so the page
        // stores it without losing those characters.
        typeInto(name, QStringLiteral("Kotłownia"));
        QCOMPARE(text(*w, "temperature_sensors[2].name"), std::string("Kotłownia"));

        // Only sensor 2's record changed, within the fields edited.
        for (int i : changedOffsets(before, bytes(*w, Sec::WIRE)))
            QVERIFY2(i >= 228 && (i < 21 + 228 || (i >= 24 + 228 && i < 28 + 228) || (i >= 36 + 228 && i <= 42 + 228) ||
                                  i == 218 + 228 || i == 219 + 228),
                     qPrintable(QStringLiteral("byte %1").arg(i)));

        // Sensor 1 shows its own values.
        choose(child<QComboBox>(page, "tempsensor_select"), 0);
        // Switching to sensor 1 must refill every widget from sensor 1's record. The 0.0
        // correction proves that sensor 2's -1.5 was not carried over.
        QCOMPARE(name->text(), QString::fromStdString(text(*w, "temperature_sensors[1].name")));
        QCOMPARE(correction->value(), 0.0);
        // Sensor 2 is selected again so that the checks after undo read the widgets of the record
        // being restored.
        choose(child<QComboBox>(page, "tempsensor_select"), 1);

        ConfigEditing& e = w->editing();
        // Each undo reverses one step. The loop runs until the history is empty, so the section
        // must end byte for byte equal to the snapshot.
        while (e.canUndo())
            e.undo();
        QCOMPARE(bytes(*w, Sec::WIRE), before);
        // The widgets must follow the restored record by themselves, without the sensor being
        // selected again.
        QCOMPARE(thresholdA->value(), floatValue(*w, "temperature_sensors[2].threshold_a_c"));
        QCOMPARE(correction->value(), 0.0);
        QCOMPARE(name->text(), QString::fromStdString(text(*w, "temperature_sensors[2].name")));
        QVERIFY(!child<QCheckBox>(page, "temp_options_1")->isChecked());
    }

    // Each notification button opens the one dialog on its own record; OK
    // changes that record and nothing else of the section.
    void temperatureNotificationButtonsEditOnlyTheirRecord()
    {
        auto w = makeWindow();
        auto* page = openPage<TemperaturePage>(*w, "modules.temperature");
        choose(child<QComboBox>(page, "tempsensor_select"), 1);
        struct Case {
            const char* button;
            const char* record;
            int offset;
        };
        // Each case gives a button, the record name the dialog must report, and the first byte of
        // that record. Each record spans 41 bytes, for example 228 + 43 up to 228 + 83.
        const Case cases[] = {{"tempnotify_a", "temperature_sensors[2].alarm_a_notification", 228 + 43},
                              {"tempnotify_gradient", "temperature_sensors[2].gradient_notification", 228 + 129},
                              {"tempnotify_failure", "temperature_sensors[2].failure_notification", 228 + 172}};
        for (const Case& c : cases) {
            // A fresh snapshot is taken for each case, since the previous case's change was undone
            // at the end of its turn.
            const std::vector<uint8_t> before = bytes(*w, Sec::WIRE);
            std::string record;
            onModal<NotificationDialog>([&](NotificationDialog* d) {
                record = d->record();
                // Ticking an SMS recipient and typing a text makes sure OK leaves the record
                // different, so the changed list cannot be empty.
                d->editor()->recipientBox(editors::Recipients::Sms, 2)->click();
                QTest::keyClicks(d->editor()->textEdit(), "Za zimno");
                d->accept();
            });
            child<QPushButton>(page, c.button)->click();
            QCOMPARE(record, std::string(c.record));
            const QList<int> changed = changedOffsets(before, bytes(*w, Sec::WIRE));
            QVERIFY(!changed.isEmpty());
            for (int i : changed)
                QVERIFY2(i >= c.offset && i < c.offset + 41, qPrintable(QStringLiteral("%1: byte %2").arg(c.button).arg(i)));
            // One OK makes exactly one step: a single undo must restore the section.
            w->editing().undo();
            QCOMPARE(bytes(*w, Sec::WIRE), before);
        }
    }

    void analogInputFieldsUnitDelayAndUndo()
    {
        auto w = makeWindow();
        auto* page = openPage<AnalogInputPage>(*w, "modules.analog");
        QVERIFY(page);
        const std::vector<uint8_t> before = bytes(*w, Sec::ANINP);
        // The unit of the factory configuration is "V", which the undo at the end must bring back.
        QCOMPARE(text(*w, "analog_input.unit"), std::string("V"));

        // Six letters: the sixth is refused, the scaling point after the unit stays.
        auto* unit = child<QLineEdit>(page, "jedn_U");
        // Typing "litres" keeps "litre": five characters are accepted and the sixth key is
        // refused. Byte 46, just after the unit, stays as it was.
        typeInto(unit, QStringLiteral("litres"));
        QCOMPARE(unit->text(), QStringLiteral("litre"));
        QCOMPARE(text(*w, "analog_input.unit"), std::string("litre"));
        QCOMPARE(bytes(*w, Sec::ANINP)[46], before[46]);
        typeInto(unit, QStringLiteral("m³/h"));
        QCOMPARE(text(*w, "analog_input.unit"), std::string("m³/h"));
        // The threshold box's suffix follows the unit with a leading space, and it updates as soon
        // as the unit changes.
        QCOMPARE(child<QDoubleSpinBox>(page, "analog1_val")->suffix(), QStringLiteral(" m³/h"));

        choose(child<QComboBox>(page, "analog_input_type"), 1);
        child<QCheckBox>(page, "opcje_U")->click();
        // Input type 1 and the option box together set the two low bits of byte 21. The other bits
        // of that byte keep their old values.
        QCOMPARE(bytes(*w, Sec::ANINP)[21], uint8_t(before[21] | 0x03));

        // A new configuration's delay of 0 shows as the window's least, 200,
        // and is kept until the delay is edited; less than 200 is refused.
        auto* delay = child<QSpinBox>(page, "delay_U");
        // A stored delay of 0 shows as the box's minimum, 200, without anything being written back
        // to the record.
        QCOMPARE(delay->minimum(), 200);
        QCOMPARE(delay->value(), 200);
        // 150 is below the minimum, so the box stays at 200, no edit reaches the record, and the
        // record keeps its 0.
        typeNumber(delay, QStringLiteral("150"));
        QCOMPARE(delay->value(), 200);
        QCOMPARE(number(*w, "analog_input.delay_ms"), 0);
        typeNumber(delay, QStringLiteral("1500"));
        QCOMPARE(number(*w, "analog_input.delay_ms"), 1500);
        // The spin box clamps setValue(0) to 200, and that clamped value, not 0, is what reaches
        // the record.
        delay->setValue(0);
        QCOMPARE(number(*w, "analog_input.delay_ms"), 200);

        typeNumber(child<QDoubleSpinBox>(page, "analog1_val"), QStringLiteral("2.5"));
        // A typed 2.5 is stored exactly, unlike the temperature thresholds, so this box's steps
        // contain 2.5.
        QCOMPARE(floatValue(*w, "analog_input.threshold_a"), 2.5);
        choose(child<QComboBox>(page, "analog1_type"), 0);
        QCOMPARE(number(*w, "analog_input.alarm_a"), 0);

        ConfigEditing& e = w->editing();
        while (e.canUndo())
            e.undo();
        // All steps undone: the section must equal the snapshot, and the widgets must follow it.
        QCOMPARE(bytes(*w, Sec::ANINP), before);
        QCOMPARE(unit->text(), QStringLiteral("V"));
        // The suffix returns together with the unit, so undo refreshes derived texts as well as
        // plain fields.
        QCOMPARE(child<QDoubleSpinBox>(page, "analog1_val")->suffix(), QStringLiteral(" V"));
        QCOMPARE(child<QComboBox>(page, "analog_input_type")->currentIndex(), 0);
    }

    // The gauge spans the two shown values and shows the panel's value
    // (the panel scales it) while connected.
    void analogGaugeFollowsTheScalingPointsAndTheLiveValue()
    {
        auto w = makeWindow();
        auto* page = openPage<AnalogInputPage>(*w, "modules.analog");
        auto* gauge = child<AnalogGauge>(page, "analog_gauge");
        QCOMPARE(gauge->low(), 0.0); // factory points (0, 0) and (10000, 10)
        QCOMPARE(gauge->high(), 10.0);
        // Before any status arrives the gauge has no value, only its span.
        QVERIFY(!gauge->value());

        typeNumber(child<QSpinBox>(page, "xa"), QStringLiteral("4000"));
        typeNumber(child<QDoubleSpinBox>(page, "ya"), QStringLiteral("100"));
        typeNumber(child<QDoubleSpinBox>(page, "yb"), QStringLiteral("-50"));
        QCOMPARE(number(*w, "analog_input.raw_a"), 4000);
        QCOMPARE(floatValue(*w, "analog_input.value_a"), 100.0);
        QCOMPARE(floatValue(*w, "analog_input.value_b"), -50.0);
        // The span runs from the smaller to the larger shown value: ya = 100 and yb = -50 give -50
        // to 100, whichever point holds which.
        QCOMPARE(gauge->low(), -50.0);
        QCOMPARE(gauge->high(), 100.0);

        PanelStatus status;
        status.analog = 25.5f;
        page->showStatus(status);
        QVERIFY(gauge->value());
        QCOMPARE(*gauge->value(), 25.5);
        // The gauge and the label append the current unit to the panel's value.
        QCOMPARE(gauge->valueText(), QStringLiteral("25.5 V"));
        QVERIFY(child<QLabel>(page, "analog_live")->text().contains(QStringLiteral("25.5 V")));
        status.analog = NAN; // nothing to draw
        page->showStatus(status);
        QVERIFY(!gauge->value());
        QVERIFY(child<QLabel>(page, "analog_live")->text().contains(QStringLiteral("---")));
        // A value is set before the undo, so the test can show that the undo leaves it in place.
        status.analog = 3.0f;
        page->showStatus(status);

        // Undo moves the scale; the value stays: (4000, 100) to (10000, 10).
        w->editing().undo();
        // Only the yb step is undone, so yb is 10 again and the span becomes 10 to 100.
        QCOMPARE(gauge->low(), 10.0);
        QCOMPARE(gauge->high(), 100.0);
        QCOMPARE(*gauge->value(), 3.0);

        // When the session ends, the live value is dropped and the gauge has nothing to draw.
        page->sessionChanged(false);
        QVERIFY(!gauge->value());
    }

    void analogNotificationButtonEditsOnlyItsRecord()
    {
        auto w = makeWindow();
        auto* page = openPage<AnalogInputPage>(*w, "modules.analog");
        auto* button = child<QPushButton>(page, "analognotify_b");
        QCOMPARE(button->text(), QStringLiteral("Powiadomienie (b)"));
        const std::vector<uint8_t> before = bytes(*w, Sec::ANINP);
        std::string record;
        onModal<NotificationDialog>([&](NotificationDialog* d) {
            record = d->record();
            // Ticking an e-mail recipient is enough to make OK change the record.
            d->editor()->recipientBox(editors::Recipients::Email, 1)->click();
            d->accept();
        });
        button->click();
        QCOMPARE(record, std::string("analog_input.alarm_b_notification"));
        const QList<int> changed = changedOffsets(before, bytes(*w, Sec::ANINP));
        QVERIFY(!changed.isEmpty());
        // The alarm_b notification occupies bytes 105 to 145 of ANINP, 41 bytes like the
        // temperature ones.
        for (int i : changed)
            QVERIFY2(i >= 105 && i < 146, qPrintable(QStringLiteral("byte %1").arg(i)));
    }
};

QTEST_MAIN(TestSensorPages)
#include "tst_sensorpages.moc"
