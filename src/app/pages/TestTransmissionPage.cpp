/*
 * Builds the test transmission form: a type choice and a sending mode side by side, the recipients
 * and message text, and a state report grid of input and output ranges and parts. Widgets are
 * bound to state_ through form_ with keys made by testKey. Where one byte backs several boxes, the
 * bits are handled by hand: state_.recipients for phone-book entries 1 to 8 and state_.report for
 * the eight report parts. The sending mode, the time picker and the range spins commit themselves,
 * and the mode and range handlers call refresh() when what is shown must change.
 */
#include "app/pages/TestTransmissionPage.h"
#include "app/widgets/Scrolled.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/FieldRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

using editors::TestState;

namespace {

// Prefixes the field with the test record, e.g. "first_input" gives "test.first_input"; it is also
// the page's key function.
std::string testKey(std::string_view field) { return "test." + std::string(field); }

// The report's check boxes, bit by bit of byte 30.
constexpr const char* kReport[] = {"report_system_state", "report_temperature_1", "report_temperature_2",
                                   "report_analog_input", "report_inputs",        "report_outputs",
                                   "report_zone_1",       "report_zone_2"};

} // namespace

TestTransmissionPage::TestTransmissionPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "testpage", testKey, parent)
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);

    // Type and sending side by side.
    auto* top = new QHBoxLayout;
    top->addWidget(form_.radioGroup("type", QStringLiteral("radiotest"), [this] { return state_.type; },
                                    [this](int64_t id) { state_.type = id; }),
                   1);

    QButtonGroup* sending = nullptr;
    // No setter is given for sending, because the idClicked handler below stores the mode itself
    // and also copies the picker's time and refreshes.
    QGroupBox* sendingBox =
        form_.radioGroup("sending", QStringLiteral("testinterval"), [this] { return state_.sending; }, {}, &sending);
    // The box's layout must be a QGridLayout so that period_ and time_ can be added in rows below
    // the radio buttons.
    auto* sendGrid = static_cast<QGridLayout*>(sendingBox->layout());
    period_ = new QWidget;
    auto* p = new QHBoxLayout(period_);
    p->setContentsMargins(0, 0, 0, 0);
    QSpinBox* hours = spin("hours", &TestState::hours, "testhour");
    p->addWidget(form_.label("hours", hours));
    p->addWidget(hours);
    QSpinBox* minutes = spin("minutes", &TestState::minutes, "testminute");
    p->addWidget(form_.label("minutes", minutes));
    p->addWidget(minutes);
    p->addStretch(1);
    time_ = new QTimeEdit;
    time_->setObjectName(QStringLiteral("testtime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    // Keyboard tracking off: timeChanged fires once typing ends, not on each digit.
    time_->setKeyboardTracking(false);
    // The time has no field of its own; its tooltip and its commits use the hours field's key.
    form_.onRetranslate([this] { time_->setToolTip(fieldToolTip(fieldAt(testKey("hours")), language())); });
    form_.onFill([this] {
        // A stored time no clock has shows as the nearest one; the record
        // keeps it until it is edited.
        time_->setTime(QTime(static_cast<int>(std::clamp<int64_t>(state_.timeHour, 0, 23)),
                             static_cast<int>(std::clamp<int64_t>(state_.timeMinute, 0, 59))));
        // Only mode kTestSendingEvery shows the hours and minutes, and only mode 1 shows the
        // picker. This is set only here in the fill hook, so a mode change shows after the next
        // fill.
        period_->setVisible(state_.sending == fields::kTestSendingEvery);
        time_->setVisible(state_.sending == 1);
    });
    connect(time_, &QTimeEdit::timeChanged, this, [this](QTime t) {
        // Setting the time during fill emits timeChanged; the guard keeps that from committing.
        if (filling())
            return;
        state_.timeHour = t.hour();
        state_.timeMinute = t.minute();
        const std::string k = testKey("hours");
        commit(k, typingMergeKey(k));
    });
    const int rows = sendGrid->rowCount();
    sendGrid->addWidget(period_, rows, 0, 1, 2);
    sendGrid->addWidget(time_, rows + 1, 0, 1, 1);
    // Clicking the already checked mode returns early, so nothing is committed or refreshed.
    connect(sending, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == state_.sending)
            return;
        state_.sending = id;
        // Modes 1 and 2 keep the time the picker shows.
        state_.timeHour = time_->time().hour();
        state_.timeMinute = time_->time().minute();
        commit(testKey("sending"));
        // refresh() follows the commit so the page is shown again for the new mode, including the
        // period and picker visibility set in the fill hook.
        refresh();
    });
    top->addWidget(sendingBox, 1);
    v->addLayout(top);

    // Recipients: phone-book entries 1-8.
    QGroupBox* recipients = form_.uiGroup("DM_UI_TEST_RECIPIENTS", QStringLiteral("testmask"));
    auto* rg = new QGridLayout(recipients);
    rg->addWidget(form_.label("recipients"), 1, 0);
    // Entry k uses column k and bit k - 1: k = 3 is bit 0x04, so recipients 0x05 checks entries 1
    // and 3.
    for (int k = 1; k <= 8; ++k) {
        auto* number = new QLabel(QString::number(k));
        number->setAlignment(Qt::AlignCenter);
        rg->addWidget(number, 0, k);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("testmask_%1").arg(k));
        rg->addWidget(box, 1, k, Qt::AlignCenter);
        form_.onFill([this, box, k] { box->setChecked((state_.recipients >> (k - 1) & 1u) != 0); });
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) {
            if (filling())
                return;
            // Only this entry's bit is set or cleared; each toggle commits test.recipients without
            // a merge key.
            const auto bit = static_cast<uint8_t>(1u << (k - 1));
            state_.recipients = static_cast<uint8_t>(on ? state_.recipients | bit : state_.recipients & ~bit);
            commit(testKey("recipients"));
        });
    }
    QLineEdit* text = form_.line("text", [this]() -> std::string& { return state_.text; }, QStringLiteral("testsms"));
    rg->addWidget(form_.label("text", text), 2, 0, 1, 9);
    rg->addWidget(text, 3, 0, 1, 9);
    // The text spans columns 0 to 8; column 9 takes the spare width so the eight boxes stay
    // narrow.
    rg->setColumnStretch(9, 1);
    v->addWidget(recipients);

    // The state report: ranges and parts.
    QGroupBox* reportBox = form_.uiGroup("DM_UI_TEST_REPORT", QStringLiteral("testreport"));
    auto* report = new QGridLayout(reportBox);
    // Each range puts its label and spin box in two adjacent columns, with first values at column
    // 0 and last values at column 2.
    auto range = [&](int row, int column, const char* field, int64_t TestState::*member, const char* name) {
        QSpinBox* box = spin(field, member, name);
        report->addWidget(form_.label(field, box), row, column);
        report->addWidget(box, row, column + 1);
    };
    range(0, 0, "first_input", &TestState::firstInput, "inp_start");
    range(0, 2, "last_input", &TestState::lastInput, "inp_end");
    range(1, 0, "first_output", &TestState::firstOutput, "out_start");
    range(1, 2, "last_output", &TestState::lastOutput, "out_end");
    int at = 0;
    // Parts go two per row from row 2, each spanning two columns, at row 2 + at / 2 and column (at
    // % 2) * 2, so the tenth part (at = 9) lands at row 6, column 2. Each check's object name is
    // its field name.
    auto addPart = [&](const char* field, std::function<bool()> get, std::function<void(bool)> set) {
        report->addWidget(form_.check(field, std::move(get), std::move(set), QLatin1String(field)), 2 + at / 2,
                          (at % 2) * 2, 1, 2);
        ++at;
    };
    for (int i = 0; i < 8; ++i) {
        // Part i is bit i of state_.report, in the order of kReport; the setter changes only that
        // bit.
        const auto bit = static_cast<uint8_t>(1u << i);
        addPart(kReport[i], [this, bit] { return (state_.report & bit) != 0; },
                [this, bit](bool on) {
                    state_.report = static_cast<uint8_t>(on ? state_.report | bit : state_.report & ~bit);
                });
    }
    // The humidity parts are plain bools, not bits of the report byte.
    addPart("report_humidity_1", [this] { return state_.humidity1; }, [this](bool on) { state_.humidity1 = on; });
    addPart("report_humidity_2", [this] { return state_.humidity2; }, [this](bool on) { state_.humidity2 = on; });
    // Column 4, past the two label-and-box pairs, takes the spare width.
    report->setColumnStretch(4, 1);
    v->addWidget(reportBox);
    v->addStretch(1);

    setScrolledContent(this, content);
    retranslate();
}

// The member pointer lets one helper bind any int64_t field of TestState.
QSpinBox* TestTransmissionPage::spin(const char* field, int64_t TestState::*member, const char* objectName)
{
    QSpinBox* box = form_.spin(field, [this, member]() -> int64_t& { return state_.*member; },
                               QLatin1String(objectName));
    // Stored first (the binding's own connection): a last input or output
    // below the first was raised to it.
    connect(box, &QSpinBox::valueChanged, this, [this] {
        // If storing changed what the records show, the page refreshes. With first input 5, typing
        // 3 as last input stores 5, state_ still holds 3, and the comparison with showTest sees
        // the difference.
        if (!filling() && state_ != editors::showTest(editing_.records()))
            refresh();
    });
    return box;
}

} // namespace dm::app
