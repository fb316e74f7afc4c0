#include "app/pages/TestTransmissionPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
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

std::string testKey(std::string_view field) { return "test." + std::string(field); }

// The report's check boxes, bit by bit of byte 30.
constexpr const char* kReport[] = {"report_system_state", "report_temperature_1", "report_temperature_2",
                                   "report_analog_input", "report_inputs",        "report_outputs",
                                   "report_zone_1",       "report_zone_2"};

} // namespace

TestTransmissionPage::TestTransmissionPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
{
    setObjectName(QStringLiteral("testpage"));
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);

    // Type and sending side by side.
    auto* top = new QHBoxLayout;
    typeBox_ = radios("type", "radiotest", type_, &TestState::type);
    top->addWidget(typeBox_, 1);

    sendingBox_ = radios("sending", "testinterval", sending_, &TestState::sending);
    auto* sendGrid = static_cast<QGridLayout*>(sendingBox_->layout());
    period_ = new QWidget;
    auto* p = new QHBoxLayout(period_);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(label("hours"));
    p->addWidget(spin("hours", &TestState::hours, "testhour"));
    p->addWidget(label("minutes"));
    p->addWidget(spin("minutes", &TestState::minutes, "testminute"));
    p->addStretch(1);
    time_ = new QTimeEdit;
    time_->setObjectName(QStringLiteral("testtime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_->setKeyboardTracking(false);
    fills_.push_back([this] {
        // A stored time no clock has shows as the nearest one; the record
        // keeps it until it is edited.
        time_->setTime(QTime(static_cast<int>(std::clamp<int64_t>(state_.timeHour, 0, 23)),
                             static_cast<int>(std::clamp<int64_t>(state_.timeMinute, 0, 59))));
        period_->setVisible(state_.sending == fields::kTestSendingEvery);
        time_->setVisible(state_.sending == 1);
    });
    connect(time_, &QTimeEdit::timeChanged, this, [this](QTime t) {
        if (filling_)
            return;
        state_.timeHour = t.hour();
        state_.timeMinute = t.minute();
        commit("hours", true);
    });
    const int rows = sendGrid->rowCount();
    sendGrid->addWidget(period_, rows, 0, 1, 2);
    sendGrid->addWidget(time_, rows + 1, 0, 1, 1);
    connect(sending_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == state_.sending)
            return;
        state_.sending = id;
        // Modes 1 and 2 keep the time the picker shows.
        state_.timeHour = time_->time().hour();
        state_.timeMinute = time_->time().minute();
        commit("sending");
        show();
    });
    top->addWidget(sendingBox_, 1);
    v->addLayout(top);

    // Recipients: phone-book entries 1-8.
    recipientsBox_ = new QGroupBox;
    recipientsBox_->setObjectName(QStringLiteral("testmask"));
    auto* rg = new QGridLayout(recipientsBox_);
    recipientsLabel_ = new QLabel;
    rg->addWidget(recipientsLabel_, 1, 0);
    for (int k = 1; k <= 8; ++k) {
        auto* number = new QLabel(QString::number(k));
        number->setAlignment(Qt::AlignCenter);
        rg->addWidget(number, 0, k);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("testmask_%1").arg(k));
        rg->addWidget(box, 1, k, Qt::AlignCenter);
        fills_.push_back([this, box, k] { box->setChecked((state_.recipients >> (k - 1) & 1u) != 0); });
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) {
            if (filling_)
                return;
            const auto bit = static_cast<uint8_t>(1u << (k - 1));
            state_.recipients = static_cast<uint8_t>(on ? state_.recipients | bit : state_.recipients & ~bit);
            commit("recipients");
        });
    }
    auto* text = new QLineEdit;
    text->setObjectName(QStringLiteral("testsms"));
    setups_.emplace_back(text, testKey("text"));
    fills_.push_back([this, text] {
        if (text->text() != QString::fromStdString(state_.text))
            text->setText(QString::fromStdString(state_.text));
    });
    connect(text, &QLineEdit::textEdited, this, [this](const QString& t) {
        state_.text = t.toStdString();
        commit("text", true);
    });
    rg->addWidget(label("text"), 2, 0, 1, 9);
    rg->addWidget(text, 3, 0, 1, 9);
    rg->setColumnStretch(9, 1);
    v->addWidget(recipientsBox_);

    // The state report: ranges and parts.
    reportBox_ = new QGroupBox;
    reportBox_->setObjectName(QStringLiteral("testreport"));
    auto* report = new QGridLayout(reportBox_);
    report->addWidget(label("first_input"), 0, 0);
    report->addWidget(spin("first_input", &TestState::firstInput, "inp_start"), 0, 1);
    report->addWidget(label("last_input"), 0, 2);
    report->addWidget(spin("last_input", &TestState::lastInput, "inp_end"), 0, 3);
    report->addWidget(label("first_output"), 1, 0);
    report->addWidget(spin("first_output", &TestState::firstOutput, "out_start"), 1, 1);
    report->addWidget(label("last_output"), 1, 2);
    report->addWidget(spin("last_output", &TestState::lastOutput, "out_end"), 1, 3);
    int at = 0;
    auto addPart = [&](const char* field, std::function<bool()> get, std::function<void(bool)> set) {
        auto* box = new QCheckBox;
        box->setObjectName(QLatin1String(field));
        setups_.emplace_back(box, testKey(field));
        fills_.push_back([box, get] { box->setChecked(get()); });
        connect(box, &QCheckBox::toggled, this, [this, field, set](bool on) {
            if (filling_)
                return;
            set(on);
            commit(field);
        });
        report->addWidget(box, 2 + at / 2, (at % 2) * 2, 1, 2);
        ++at;
    };
    for (int i = 0; i < 8; ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        addPart(kReport[i], [this, bit] { return (state_.report & bit) != 0; },
                [this, bit](bool on) {
                    state_.report = static_cast<uint8_t>(on ? state_.report | bit : state_.report & ~bit);
                });
    }
    addPart("report_humidity_1", [this] { return state_.humidity1; }, [this](bool on) { state_.humidity1 = on; });
    addPart("report_humidity_2", [this] { return state_.humidity2; }, [this](bool on) { state_.humidity2 = on; });
    report->setColumnStretch(4, 1);
    v->addWidget(reportBox_);
    v->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    retranslate();
}

QGroupBox* TestTransmissionPage::radios(const char* field, const char* name, QButtonGroup*& group,
                                        int64_t TestState::*member)
{
    auto* box = new QGroupBox;
    box->setObjectName(QLatin1String(name));
    auto* grid = new QGridLayout(box);
    group = new QButtonGroup(box);
    int row = 0;
    for (const fields::EnumItem& item : fieldAt(testKey(field)).def->items) {
        auto* radio = new QRadioButton;
        radio->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(item.raw));
        group->addButton(radio, static_cast<int>(item.raw));
        grid->addWidget(radio, row++, 0, 1, 2);
    }
    QButtonGroup* buttons = group;
    fills_.push_back([this, buttons, member] {
        buttons->setExclusive(false);
        for (QAbstractButton* r : buttons->buttons())
            r->setChecked(buttons->id(r) == state_.*member);
        buttons->setExclusive(true);
    });
    if (member == &TestState::type)
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            state_.type = id;
            commit("type");
        });
    return box;
}

QSpinBox* TestTransmissionPage::spin(const char* field, int64_t TestState::*member, const char* objectName)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(objectName));
    box->setKeyboardTracking(false);
    setups_.emplace_back(box, testKey(field));
    fills_.push_back([this, box, member] { box->setValue(static_cast<int>(state_.*member)); });
    connect(box, &QSpinBox::valueChanged, this, [this, member, field](int value) {
        if (filling_)
            return;
        state_.*member = value;
        commit(field, true);
        // A last input or output below the first was raised to it.
        if (state_ != editors::showTest(editing_.records()))
            show();
    });
    return box;
}

QLabel* TestTransmissionPage::label(const char* field)
{
    auto* l = new QLabel;
    labels_.emplace_back(l, testKey(field));
    return l;
}

void TestTransmissionPage::commit(const char* field, bool merge)
{
    if (filling_)
        return;
    const fields::FieldRef ref = fieldAt(testKey(field));
    const QString label = QString::fromStdString(fields::fieldLabel(ref, language()));
    std::vector<fields::Problem> problems;
    editing_.apply(
        label, [&](WorkingRecords& r) { problems = editors::storeTest(state_, r); }, this,
        merge ? typingMergeKey(ref.key) : QString());
    if (!problems.empty()) {
        statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
        show();
    }
}

void TestTransmissionPage::show()
{
    state_ = editors::showTest(editing_.records());
    filling_ = true;
    for (const auto& fill : fills_)
        fill();
    filling_ = false;
}

void TestTransmissionPage::showConfiguration(const Configuration&) { show(); }

void TestTransmissionPage::retranslate()
{
    const Lang lang = language();
    filling_ = true;
    for (auto& [l, key] : labels_)
        l->setText(fieldLabelText(*fieldAt(key).def, lang));
    for (auto& [w, key] : setups_) {
        const fields::FieldRef f = fieldAt(key);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            setupLineEdit(e, f, lang);
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            setupSpinBox(s, f, lang);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            setupCheckBox(c, f, lang);
    }
    filling_ = false;
    auto radioTexts = [lang](QGroupBox* box, QButtonGroup* group, const char* field) {
        const fields::FieldRef f = fieldAt(testKey(field));
        box->setTitle(fieldLabelText(*f.def, lang));
        box->setToolTip(fieldToolTip(f, lang));
        for (const fields::EnumItem& item : f.def->items)
            group->button(static_cast<int>(item.raw))->setText(QString::fromStdString(trFallback(item.labelKey, lang)));
    };
    radioTexts(typeBox_, type_, "type");
    radioTexts(sendingBox_, sending_, "sending");
    time_->setToolTip(fieldToolTip(fieldAt(testKey("hours")), lang));
    recipientsBox_->setTitle(ui("DM_UI_TEST_RECIPIENTS", lang));
    recipientsLabel_->setText(fieldLabelText(*fieldAt(testKey("recipients")).def, lang));
    recipientsLabel_->setToolTip(fieldToolTip(fieldAt(testKey("recipients")), lang));
    reportBox_->setTitle(ui("DM_UI_TEST_REPORT", lang));
    show();
}

} // namespace dm::app
