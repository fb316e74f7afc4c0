#include "app/pages/MonitoringPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/Configuration.h"
#include "core/config/FieldRules.h"
#include "core/config/Layout.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

namespace dm::app {

using editors::MonitoringState;

namespace {

std::string monKey(std::string_view field) { return "monitoring." + std::string(field); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

QRegularExpressionValidator* pattern(const char* re, QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QLatin1String(re)), parent);
}

// A validator for the edit's current form; the old one goes. Nothing
// happens while the form stays the same.
void setForm(QLineEdit* edit, int form, QValidator* (*make)(QLineEdit*), int maxLength)
{
    if (edit->property("form").isValid() && edit->property("form").toInt() == form)
        return;
    edit->setProperty("form", form);
    const QValidator* old = edit->validator();
    edit->setValidator(make ? make(edit) : nullptr);
    if (old && old->parent() == edit)
        const_cast<QValidator*>(old)->deleteLater();
    edit->setMaxLength(maxLength);
}

} // namespace

MonitoringPage::MonitoringPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
    , config_(ctx.config)
{
    setObjectName(QStringLiteral("monitoringpage"));

    enabled_ = new QGroupBox;
    enabled_->setObjectName(QStringLiteral("gprsenabled"));
    enabled_->setCheckable(true);
    fills_.push_back([this] { enabled_->setChecked(state_.enabled); });
    connect(enabled_, &QGroupBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        state_.enabled = on;
        commit("enabled");
    });

    auto* top = new QHBoxLayout;
    top->addWidget(buildApn(), 1);
    top->addWidget(buildChoices(), 1);
    auto* inner = new QVBoxLayout(enabled_);
    inner->addLayout(top);
    inner->addWidget(buildSettings());
    inner->addWidget(buildInputGrid());
    inner->addWidget(buildSystemEvents());

    content_ = new QWidget;
    auto* v = new QVBoxLayout(content_);
    v->addWidget(enabled_);
    v->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(content_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    retranslate();
}

QLabel* MonitoringPage::label(const char* field)
{
    auto* l = new QLabel;
    labels_.emplace_back(l, monKey(field));
    return l;
}

QLineEdit* MonitoringPage::textEdit(const char* field, std::string MonitoringState::*member, const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    setups_.emplace_back(edit, monKey(field));
    fills_.push_back([this, edit, member] {
        // Left alone when equal, so the cursor stays where the user types.
        if (edit->text() != qs(state_.*member))
            edit->setText(qs(state_.*member));
    });
    connect(edit, &QLineEdit::textEdited, this, [this, member, field](const QString& t) {
        state_.*member = t.toStdString();
        commit(field, true);
    });
    return edit;
}

QLineEdit* MonitoringPage::checkedEdit(const char* field, std::string MonitoringState::*member, const char* objectName,
                                       std::function<bool(const QString&)> valid)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    edit->setProperty("checked", true);
    setups_.emplace_back(edit, monKey(field));
    fills_.push_back([this, edit, member] {
        markWrong(edit, false);
        if (edit->text() != qs(state_.*member))
            edit->setText(qs(state_.*member));
    });
    connect(edit, &QLineEdit::textEdited, this, [this, edit, member, field, valid](const QString& t) {
        // A half-typed address or key is not stored: the record keeps the
        // last one that was whole.
        const bool ok = valid(t);
        markWrong(edit, !ok);
        if (!ok)
            return;
        state_.*member = t.toStdString();
        commit(field, true);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member] {
        if (!edit->property("wrong").toBool())
            return;
        // Why it was not stored, in the core's words.
        WorkingRecords probe = editing_.records();
        MonitoringState s = state_;
        s.*member = edit->text().toStdString();
        const auto problems = editors::storeMonitoring(s, probe);
        if (!problems.empty())
            statusBar_.showError(qs(fields::describeProblem(problems.front(), language())));
    });
    return edit;
}

void MonitoringPage::markWrong(QLineEdit* edit, bool wrong)
{
    if (edit->property("wrong").toBool() == wrong)
        return;
    edit->setProperty("wrong", wrong);
    edit->setStyleSheet(wrong ? QStringLiteral("QLineEdit { background: #f6c9c9; color: black; }") : QString());
}

QCheckBox* MonitoringPage::yesNo(const char* field, bool MonitoringState::*member, const char* objectName)
{
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(objectName));
    setups_.emplace_back(box, monKey(field));
    fills_.push_back([this, box, member] { box->setChecked(state_.*member); });
    connect(box, &QCheckBox::toggled, this, [this, member, field](bool on) {
        if (filling_)
            return;
        state_.*member = on;
        commit(field);
    });
    return box;
}

QGroupBox* MonitoringPage::buildApn()
{
    apnBox_ = new QGroupBox;
    apnBox_->setObjectName(QStringLiteral("apngrid"));
    auto* g = new QGridLayout(apnBox_);
    g->addWidget(label("apn"), 0, 0);
    g->addWidget(textEdit("apn", &MonitoringState::apn, "apn"), 0, 1);
    g->addWidget(label("apn_user"), 1, 0);
    g->addWidget(textEdit("apn_user", &MonitoringState::apnUser, "apn_user"), 1, 1);
    g->addWidget(label("apn_password"), 2, 0);
    g->addWidget(textEdit("apn_password", &MonitoringState::apnPassword, "apn_password"), 2, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    return apnBox_;
}

QGroupBox* MonitoringPage::buildChoices()
{
    auto* box = new QGroupBox;
    box->setFlat(true);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto radios = [this](const char* field, const char* name, QButtonGroup*& group, int64_t MonitoringState::*member) {
        auto* b = new QGroupBox;
        b->setObjectName(QLatin1String(name));
        auto* grid = new QGridLayout(b);
        group = new QButtonGroup(b);
        int i = 0;
        for (const fields::EnumItem& item : fieldAt(monKey(field)).def->items) {
            auto* radio = new QRadioButton;
            radio->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(item.raw));
            group->addButton(radio, static_cast<int>(item.raw));
            grid->addWidget(radio, i, 0);
            ++i;
        }
        QButtonGroup* buttons = group;
        fills_.push_back([this, buttons, member] {
            // No button for a value the page does not know.
            buttons->setExclusive(false);
            for (QAbstractButton* r : buttons->buttons())
                r->setChecked(buttons->id(r) == state_.*member);
            buttons->setExclusive(true);
        });
        return b;
    };
    protocolBox_ = radios("protocol", "protocol", protocol_, &MonitoringState::protocol);
    formatBox_ = radios("event_format", "formatradio", format_, &MonitoringState::eventFormat);
    connect(protocol_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == state_.protocol)
            return;
        // The code typed stays and is kept the new protocol's way; coming
        // from the protocol that keeps none, the stored one is shown.
        if (state_.protocol == editors::kProtocolWithoutObjectCode)
            state_.objectCode = editors::monitoringObjectCodeText(editing_.records(), id);
        state_.protocol = id;
        commit("protocol");
        show();
    });
    connect(format_, &QButtonGroup::idClicked, this, [this](int id) {
        state_.eventFormat = id;
        commit("event_format");
    });
    v->addWidget(protocolBox_);
    v->addWidget(formatBox_);
    return box;
}

QGroupBox* MonitoringPage::buildSettings()
{
    settingsBox_ = new QGroupBox;
    settingsBox_->setObjectName(QStringLiteral("gprssettings"));
    auto* g = new QGridLayout(settingsBox_);

    // The edits' limits first: they decide what the text shown may be.
    fills_.push_back([this] { setupObjectCode(); });
    fills_.push_back([this] { setupKeyEdit(); });
    objectCode_ = checkedEdit("object_code", &MonitoringState::objectCode, "objectcode", [this](const QString& t) {
        return fields::objectCodeBytes(state_.protocol, t.toStdString()).has_value();
    });
    fills_.push_back([this] {
        if (state_.protocol == editors::kProtocolWithoutObjectCode)
            objectCode_->setText(qs(boardIdText(config_.boardId())));
    });
    key_ = checkedEdit("key", &MonitoringState::key, "gprskey", [this](const QString& t) {
        std::array<uint8_t, 16> bytes{};
        return !state_.keyHex || editors::parseHexKey(t.toStdString(), bytes);
    });
    keyHex_ = new QCheckBox;
    keyHex_->setObjectName(QStringLiteral("keyhex"));
    setups_.emplace_back(keyHex_, monKey("key_hex"));
    fills_.push_back([this] { keyHex_->setChecked(state_.keyHex); });
    connect(keyHex_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        // The same bytes, shown the other way.
        state_.keyHex = on;
        state_.key = editors::monitoringKeyText(editing_.records(), on);
        commit("key_hex");
        show();
    });

    auto ipValid = [](const QString& t) { return t.isEmpty() || editors::isDottedIpv4(t.toStdString()); };
    auto portValid = [](const QString& t) { return t.isEmpty() || editors::isPort(t.toStdString()); };
    QLineEdit* stationIp = checkedEdit("station_ip", &MonitoringState::stationIp, "stationip", ipValid);
    QLineEdit* backupIp = checkedEdit("backup_ip", &MonitoringState::backupIp, "backupip", ipValid);
    QLineEdit* port = checkedEdit("port", &MonitoringState::port, "port", portValid);
    QLineEdit* backupPort = checkedEdit("backup_port", &MonitoringState::backupPort, "backupport", portValid);
    for (QLineEdit* e : {stationIp, backupIp})
        e->setValidator(pattern("[0-9.]{0,15}", e));
    for (QLineEdit* e : {port, backupPort})
        e->setValidator(pattern("[0-9]{0,5}", e));

    auto* period = new QSpinBox;
    period->setObjectName(QStringLiteral("testperiod"));
    period->setKeyboardTracking(false);
    setups_.emplace_back(period, monKey("test_period_s"));
    fills_.push_back([this, period] { period->setValue(static_cast<int>(state_.testPeriodS)); });
    connect(period, &QSpinBox::valueChanged, this, [this](int v) {
        if (filling_)
            return;
        state_.testPeriodS = v;
        commit("test_period_s", true);
    });

    QLineEdit* testCode = textEdit("test_code", &MonitoringState::testCode, "testcode");
    QLineEdit* channels = textEdit("channels", &MonitoringState::channels, "priorilist");
    // Shown as kept once the user is done typing ("gWsx" becomes "gws").
    connect(channels, &QLineEdit::editingFinished, this, [this] { show(); });
    connect(testCode, &QLineEdit::editingFinished, this, [this] { show(); });

    struct Row {
        const char* field;
        QWidget* widget;
    };
    const Row rows[] = {
        {"object_code", objectCode_}, {"key", key_},           {nullptr, keyHex_},
        {"station_ip", stationIp},    {"port", port},          {"backup_ip", backupIp},
        {"backup_port", backupPort},  {"test_period_s", period}, {"test_code", testCode},
        {nullptr, yesNo("packet_encryption", &MonitoringState::packetEncryption, "packetencryption")},
        {nullptr, yesNo("no_session_monitoring", &MonitoringState::noSessionMonitoring, "nosession")},
        {"channels", channels},
    };
    int row = 0;
    for (const Row& r : rows) {
        if (r.field)
            g->addWidget(label(r.field), row, 0);
        g->addWidget(r.widget, row, 1);
        ++row;
    }
    g->setColumnStretch(1, 1);
    return settingsBox_;
}

void MonitoringPage::setupObjectCode()
{
    const Lang lang = language();
    const bool none = state_.protocol == editors::kProtocolWithoutObjectCode;
    objectCode_->setReadOnly(none);
    if (none) {
        setForm(objectCode_, 2, nullptr, 32767);
        objectCode_->setToolTip(ui("DM_UI_MON_BOARD_ID", lang));
        return;
    }
    // Four characters, or a number of up to six digits (a longer stored one
    // is shown whole, and marked wrong once edited).
    if (state_.protocol == 0)
        setForm(objectCode_, 0, [](QLineEdit* e) -> QValidator* { return pattern("[\\x20-\\x7E]{0,4}", e); }, 4);
    else
        setForm(objectCode_, 1, [](QLineEdit* e) -> QValidator* { return pattern("[0-9]{0,10}", e); }, 10);
    objectCode_->setToolTip(fieldToolTip(fieldAt(monKey("object_code")), lang));
}

void MonitoringPage::setupKeyEdit()
{
    const Lang lang = language();
    if (state_.keyHex)
        setForm(key_, 1, [](QLineEdit* e) -> QValidator* { return pattern("[0-9A-Fa-f]{0,32}", e); },
                static_cast<int>(editors::kMonitoringKeyHexDigits));
    else
        setForm(key_, 0, [](QLineEdit* e) { return makeCodePageValidator(false, e); },
                static_cast<int>(editors::kMonitoringKeyChars));
    addRevealToggle(key_, lang);
    key_->setToolTip(fieldToolTip(fieldAt(monKey("key")), lang));
}

QGroupBox* MonitoringPage::buildInputGrid()
{
    inputsBox_ = new QGroupBox;
    auto* v = new QVBoxLayout(inputsBox_);
    const int rows = static_cast<int>(editors::kMonitoredInputEvents.size());
    const int cols = static_cast<int>(layout::input::Count);
    inputGrid_ = new QTableWidget(rows, cols);
    inputGrid_->setObjectName(QStringLiteral("maskinputgrid"));
    inputGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    inputGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList numbers;
    for (int c = 0; c < cols; ++c)
        numbers << QString::number(c + 1);
    inputGrid_->setHorizontalHeaderLabels(numbers);
    inputGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    inputGrid_->horizontalHeader()->setDefaultSectionSize(24);
    inputGrid_->horizontalHeader()->setMinimumSectionSize(20);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            inputGrid_->setItem(r, c, item);
        }
    inputGrid_->resizeRowsToContents();
    inputGrid_->setMinimumHeight(inputGrid_->horizontalHeader()->sizeHint().height() +
                                 rows * inputGrid_->rowHeight(0) + 2 * inputGrid_->frameWidth() + 18);
    fills_.push_back([this, rows, cols] {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const bool on = (state_.inputEvents[static_cast<std::size_t>(r)] >> c & 1u) != 0;
                inputGrid_->item(r, c)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
    });
    connect(inputGrid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        const auto r = static_cast<std::size_t>(item->row());
        const uint32_t bit = 1u << item->column();
        uint32_t& mask = state_.inputEvents[r];
        const bool on = item->checkState() == Qt::Checked;
        if (((mask & bit) != 0) == on)
            return;
        mask = on ? mask | bit : mask & ~bit;
        commit(editors::kMonitoredInputEvents[r].data());
    });
    v->addWidget(inputGrid_);
    return inputsBox_;
}

QGroupBox* MonitoringPage::buildSystemEvents()
{
    systemBox_ = new QGroupBox;
    systemBox_->setObjectName(QStringLiteral("CIDsystemmask"));
    auto* g = new QGridLayout(systemBox_);
    const int n = static_cast<int>(systemEvents_.size());
    for (int i = 0; i < n; ++i) {
        auto* box = new QCheckBox;
        const std::string_view key = editors::kMonitoredSystemEvents[static_cast<std::size_t>(i)];
        box->setObjectName(QStringLiteral("cid_") + QLatin1String(key.data(), static_cast<int>(key.size())));
        setups_.emplace_back(box, monKey(key));
        systemEvents_[static_cast<std::size_t>(i)] = box;
        g->addWidget(box, i, 0);
        connect(box, &QCheckBox::toggled, this, [this, i, key](bool on) {
            if (filling_)
                return;
            state_.systemEvents = on ? state_.systemEvents | 1u << i : state_.systemEvents & ~(1u << i);
            commit(key.data());
        });
    }
    fills_.push_back([this, n] {
        for (int i = 0; i < n; ++i)
            systemEvents_[static_cast<std::size_t>(i)]->setChecked((state_.systemEvents >> i & 1u) != 0);
    });
    return systemBox_;
}

void MonitoringPage::commit(const char* field, bool merge)
{
    if (filling_)
        return;
    const fields::FieldRef ref = fieldAt(monKey(field));
    const QString label = qs(fields::fieldLabel(ref, language()));
    std::vector<fields::Problem> problems;
    editing_.apply(
        label, [&](WorkingRecords& r) { problems = editors::storeMonitoring(state_, r); }, this,
        merge ? typingMergeKey(ref.key) : QString());
    if (!problems.empty()) {
        // What the record refused is shown as it stands.
        statusBar_.showError(qs(fields::describeProblem(problems.front(), language())));
        show();
    }
}

void MonitoringPage::show()
{
    state_ = editors::showMonitoring(editing_.records());
    filling_ = true;
    for (const auto& fill : fills_)
        fill();
    filling_ = false;
}

void MonitoringPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // The groups nest deeply: settle their sizes now, so the scroll area
    // does not first lay the page out from sizes of before it was shown.
    QTimer::singleShot(0, this, [this] {
        content_->layout()->activate();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &request);
    });
}

void MonitoringPage::showConfiguration(const Configuration&) { show(); }

void MonitoringPage::retranslate()
{
    const Lang lang = language();
    filling_ = true;
    for (auto& [l, key] : labels_)
        l->setText(fieldLabelText(*fieldAt(key).def, lang));
    for (auto& [w, key] : setups_) {
        const fields::FieldRef f = fieldAt(key);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->property("checked").toBool())
            e->setToolTip(fieldToolTip(f, lang)); // limits of their own
        else if (e)
            setupLineEdit(e, f, lang);
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            setupSpinBox(s, f, lang);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            setupCheckBox(c, f, lang);
    }
    filling_ = false;
    enabled_->setTitle(fieldLabelText(*fieldAt(monKey("enabled")).def, lang));
    enabled_->setToolTip(fieldToolTip(fieldAt(monKey("enabled")), lang));
    apnBox_->setTitle(ui("DM_UI_MON_APN", lang));
    settingsBox_->setTitle(ui("DM_UI_MON_SETTINGS", lang));
    inputsBox_->setTitle(ui("DM_UI_MON_INPUT_EVENTS", lang));
    systemBox_->setTitle(ui("DM_UI_MON_SYSTEM_EVENTS", lang));
    auto radioTexts = [lang](QGroupBox* box, QButtonGroup* group, const char* field) {
        const fields::FieldRef f = fieldAt(monKey(field));
        box->setTitle(fieldLabelText(*f.def, lang));
        box->setToolTip(fieldToolTip(f, lang));
        for (const fields::EnumItem& item : f.def->items)
            group->button(static_cast<int>(item.raw))->setText(QString::fromStdString(trFallback(item.labelKey, lang)));
    };
    radioTexts(protocolBox_, protocol_, "protocol");
    radioTexts(formatBox_, format_, "event_format");
    QStringList rows;
    for (std::string_view key : editors::kMonitoredInputEvents)
        rows << fieldLabelText(*fieldAt(monKey(key)).def, lang);
    inputGrid_->setVerticalHeaderLabels(rows);
    show();
}

} // namespace dm::app
