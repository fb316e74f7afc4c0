/*
 * Builds the monitoring page as a form over one MonitoringState copy, state_, which `load` fills
 * from the working records and `save` hands to storeMonitoring. Each widget is bound to one member
 * of state_ through form_ callbacks that fill it and retranslate it. A user change first writes
 * state_ and then calls commitField under a "monitoring."-prefixed key. Edits with a check (object
 * code, key, addresses, ports) write state_ only once the check passes, and the protocol and
 * hex-key choices swap those edits' validators on the next fill, so a choice is followed by
 * refresh().
 */
#include "app/pages/MonitoringPage.h"
#include "app/widgets/Scrolled.h"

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

// Turns a page field into its record key, e.g. "apn" gives "monitoring.apn"; FormPage gets it too,
// and every fieldAt lookup here goes through it.
std::string monKey(std::string_view field) { return "monitoring." + std::string(field); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The validator is parented to `parent`, so Qt deletes it with its owner unless setForm removes it
// first.
QRegularExpressionValidator* pattern(const char* re, QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QLatin1String(re)), parent);
}

// A validator for the edit's current form; the old one goes. Nothing
// happens while the form stays the same.
void setForm(QLineEdit* edit, int form, QValidator* (*make)(QLineEdit*), int maxLength)
{
    // The "form" property remembers which validator kind is installed. It is invalid before the
    // first call, so the first call always installs. Returning early keeps the current validator
    // and length untouched on every fill that changes nothing.
    if (edit->property("form").isValid() && edit->property("form").toInt() == form)
        return;
    edit->setProperty("form", form);
    const QValidator* old = edit->validator();
    // A null `make` leaves the edit without a validator, as the read-only board id form needs.
    edit->setValidator(make ? make(edit) : nullptr);
    // Only a validator the edit owns is removed, and deleteLater defers that to the event loop;
    // one parented elsewhere is left to its owner.
    if (old && old->parent() == edit)
        const_cast<QValidator*>(old)->deleteLater();
    // Set after the validator. QLineEdit cuts text that is longer than the new limit, which is why
    // the limits are set up before the text is filled.
    edit->setMaxLength(maxLength);
}

} // namespace

// FormPage gets the page's object name and monKey for its key lookups; config_ is kept only to
// read the board id shown for the protocol without an object code.
MonitoringPage::MonitoringPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "monitoringpage", monKey, parent)
    , config_(ctx.config)
{
    enabled_ = form_.checkGroup("enabled", [this]() -> bool& { return state_.enabled; }, QStringLiteral("gprsenabled"));

    // APN and the protocol/format choices share one row at equal stretch; all groups are laid
    // inside the enabled group.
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
    // scroll_ is kept for the layout request sent in showEvent.
    scroll_ = setScrolledContent(this, content_);
    // Runs after all widgets exist, so every onRetranslate callback registered above sets its
    // texts.
    retranslate();
}

// The lambda returns a reference into state_, so form_ can both read and write the member; no
// check is applied to this text.
QLineEdit* MonitoringPage::textEdit(const char* field, std::string MonitoringState::*member, const char* objectName)
{
    return form_.line(field, [this, member]() -> std::string& { return state_.*member; }, QLatin1String(objectName));
}

QLineEdit* MonitoringPage::checkedEdit(const char* field, std::string MonitoringState::*member, const char* objectName,
                                       std::function<bool(const QString&)> valid)
{
    // Built by hand rather than through form_.line, so that `valid` can stand between the typed
    // text and state_.
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    // Limits of their own: only the tooltip comes from the table.
    form_.onRetranslate([edit, field] { edit->setToolTip(fieldToolTip(fieldAt(monKey(field)), language())); });
    // A filled text is a stored one, so any wrong mark is cleared; setText runs only on a
    // difference, which keeps the cursor where the user types.
    form_.onFill([this, edit, member] {
        markWrongInput(edit, false);
        if (edit->text() != qs(state_.*member))
            edit->setText(qs(state_.*member));
    });
    // textEdited is emitted only for user typing, not for setText during a fill, so no filling()
    // guard is needed here.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, member, field, valid](const QString& t) {
        // A half-typed address or key is not stored: the record keeps the
        // last one that was whole.
        const bool ok = valid(t);
        markWrongInput(edit, !ok);
        if (!ok)
            return;
        state_.*member = t.toStdString();
        // merge=true makes the keystrokes of one field a single undo step.
        commitField(field, true);
    });
    // Runs storeMonitoring on copies of the records and state with the typed text, so nothing is
    // stored; if the core finds no problem, nothing is shown.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member] {
        if (!isMarkedWrong(edit))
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

// A check box bound to a bool member of state_ through the same reference pattern as textEdit.
QCheckBox* MonitoringPage::yesNo(const char* field, bool MonitoringState::*member, const char* objectName)
{
    return form_.check(field, [this, member]() -> bool& { return state_.*member; }, QLatin1String(objectName));
}

QGroupBox* MonitoringPage::buildApn()
{
    // The group's title comes from the UI text key; the APN edits take no check of their own.
    apnBox_ = form_.uiGroup("DM_UI_MON_APN", QStringLiteral("apngrid"));
    auto* g = new QGridLayout(apnBox_);
    g->addWidget(form_.label("apn"), 0, 0);
    g->addWidget(textEdit("apn", &MonitoringState::apn, "apn"), 0, 1);
    g->addWidget(form_.label("apn_user"), 1, 0);
    g->addWidget(textEdit("apn_user", &MonitoringState::apnUser, "apn_user"), 1, 1);
    g->addWidget(form_.label("apn_password"), 2, 0);
    g->addWidget(textEdit("apn_password", &MonitoringState::apnPassword, "apn_password"), 2, 1);
    // Column 1 takes the spare width, and the empty row 3 takes the spare height, so the rows stay
    // at the top.
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    return apnBox_;
}

QGroupBox* MonitoringPage::buildChoices()
{
    // A flat, margin-free box only stacks the two radio groups, so they line up with the APN group
    // beside them.
    auto* box = new QGroupBox;
    box->setFlat(true);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    // The protocol group gets no setter, and its button group is handed out through protocol_,
    // because a protocol change also has to adjust the object code and the edits' limits below.
    QGroupBox* protocol =
        form_.radioGroup("protocol", QStringLiteral("protocol"), [this] { return state_.protocol; }, {}, &protocol_);
    QGroupBox* format =
        form_.radioGroup("event_format", QStringLiteral("formatradio"), [this] { return state_.eventFormat; },
                         [this](int64_t id) { state_.eventFormat = id; });
    // Clicking the protocol already chosen does nothing. Otherwise the object code is adjusted,
    // state_ is committed and refresh() reruns the fills, so setupObjectCode installs the new
    // protocol's validator and length.
    connect(protocol_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == state_.protocol)
            return;
        // The code typed stays and is kept the new protocol's way; coming
        // from the protocol that keeps none, the stored one is shown.
        if (state_.protocol == editors::kProtocolWithoutObjectCode)
            state_.objectCode = editors::monitoringObjectCodeText(editing_.records(), id);
        state_.protocol = id;
        commitField("protocol");
        refresh();
    });
    v->addWidget(protocol);
    v->addWidget(format);
    return box;
}

QGroupBox* MonitoringPage::buildSettings()
{
    settingsBox_ = form_.uiGroup("DM_UI_MON_SETTINGS", QStringLiteral("gprssettings"));
    auto* g = new QGridLayout(settingsBox_);

    // The edits' limits first: they decide what the text shown may be.
    form_.onFill([this] { setupObjectCode(); });
    form_.onFill([this] { setupKeyEdit(); });
    // A code is accepted when objectCodeBytes, under the current protocol, yields bytes for it.
    objectCode_ = checkedEdit("object_code", &MonitoringState::objectCode, "objectcode", [this](const QString& t) {
        return fields::objectCodeBytes(state_.protocol, t.toStdString()).has_value();
    });
    // Registered after the edit's own fill, so for the protocol without a code the board id
    // replaces the state text in the read-only edit.
    form_.onFill([this] {
        if (state_.protocol == editors::kProtocolWithoutObjectCode)
            objectCode_->setText(qs(boardIdText(config_.boardId())));
    });
    // In text mode every text passes here, and only the code-page validator and length limit it;
    // in hex mode parseHexKey must succeed into a 16-byte buffer.
    key_ = checkedEdit("key", &MonitoringState::key, "gprskey", [this](const QString& t) {
        std::array<uint8_t, 16> bytes{};
        return !state_.keyHex || editors::parseHexKey(t.toStdString(), bytes);
    });
    keyHex_ = new QCheckBox;
    keyHex_->setObjectName(QStringLiteral("keyhex"));
    form_.onRetranslate([this] { setupCheckBox(keyHex_, fieldAt(monKey("key_hex")), language()); });
    form_.onFill([this] { keyHex_->setChecked(state_.keyHex); });
    // toggled also fires on setChecked during a fill, hence the filling() guard.
    connect(keyHex_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling())
            return;
        // The same bytes, shown the other way.
        state_.keyHex = on;
        // The key is read back from the records in the new form, so a half-typed key that was
        // never stored is dropped.
        state_.key = editors::monitoringKeyText(editing_.records(), on);
        commitField("key_hex");
        refresh();
    });

    // An empty address or port is accepted, so a field can be cleared.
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

    // The spin box is bound to the int64_t test period through a reference into state_.
    QSpinBox* period = form_.spin("test_period_s", [this]() -> int64_t& { return state_.testPeriodS; },
                                  QStringLiteral("testperiod"));

    QLineEdit* testCode = textEdit("test_code", &MonitoringState::testCode, "testcode");
    QLineEdit* channels = textEdit("channels", &MonitoringState::channels, "priorilist");
    // Shown as kept once the user is done typing ("gWsx" becomes "gws").
    connect(channels, &QLineEdit::editingFinished, this, [this] { refresh(); });
    connect(testCode, &QLineEdit::editingFinished, this, [this] { refresh(); });

    // A row without a field is a check box that carries its own text, so it gets no label.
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
    // Widgets go in column 1 and labels in column 0, one row each, in the order of `rows`.
    int row = 0;
    for (const Row& r : rows) {
        if (r.field)
            g->addWidget(form_.label(r.field), row, 0);
        g->addWidget(r.widget, row, 1);
        ++row;
    }
    g->setColumnStretch(1, 1);
    return settingsBox_;
}

// The form ids 0, 1 and 2 stand for the three validator setups, so setForm swaps the validator
// only when the protocol's kind changes.
void MonitoringPage::setupObjectCode()
{
    const Lang lang = language();
    const bool none = state_.protocol == editors::kProtocolWithoutObjectCode;
    // Read-only while the protocol keeps no code, since the edit then shows the board id.
    objectCode_->setReadOnly(none);
    if (none) {
        // No validator, and 32767, QLineEdit's default limit, so a board id of any length shows
        // whole.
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
    // The board id tooltip is replaced by the field's own tooltip.
    objectCode_->setToolTip(fieldToolTip(fieldAt(monKey("object_code")), lang));
}

// Hex mode allows up to 32 hex digits, which is 16 bytes; text mode uses the code-page validator.
// Each mode has its own length constant.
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

// One row per monitored input event, one column per input; cell (r, c) mirrors bit c of
// state_.inputEvents[r], e.g. checking row 0, column 3 sets bit 8 of that mask.
QGroupBox* MonitoringPage::buildInputGrid()
{
    inputsBox_ = form_.uiGroup("DM_UI_MON_INPUT_EVENTS");
    auto* v = new QVBoxLayout(inputsBox_);
    const int rows = static_cast<int>(editors::kMonitoredInputEvents.size());
    const int cols = static_cast<int>(layout::input::Count);
    inputGrid_ = new QTableWidget(rows, cols);
    inputGrid_->setObjectName(QStringLiteral("maskinputgrid"));
    // No selection and no editing, so clicking a cell only toggles its check state.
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
    // The minimum height leaves room for the header and every row, so the grid does not scroll on
    // its own.
    inputGrid_->setMinimumHeight(inputGrid_->horizontalHeader()->sizeHint().height() +
                                 rows * inputGrid_->rowHeight(0) + 2 * inputGrid_->frameWidth() + 18);
    form_.onFill([this, rows, cols] {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Shift binds tighter than &, so this reads (mask >> c) & 1.
                const bool on = (state_.inputEvents[static_cast<std::size_t>(r)] >> c & 1u) != 0;
                inputGrid_->item(r, c)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
    });
    // itemChanged also fires for setCheckState during a fill, hence the guard.
    connect(inputGrid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling())
            return;
        const auto r = static_cast<std::size_t>(item->row());
        const uint32_t bit = 1u << item->column();
        uint32_t& mask = state_.inputEvents[r];
        const bool on = item->checkState() == Qt::Checked;
        // A cell already matching its bit makes no undo step.
        if (((mask & bit) != 0) == on)
            return;
        mask = on ? mask | bit : mask & ~bit;
        // Committed under the key of the row's event.
        commitField(editors::kMonitoredInputEvents[r].data());
    });
    v->addWidget(inputGrid_);
    return inputsBox_;
}

// One check box per system event, stacked in column 0; event i owns bit 1 << i of
// state_.systemEvents, e.g. i = 3 is bit 8.
QGroupBox* MonitoringPage::buildSystemEvents()
{
    systemBox_ = form_.uiGroup("DM_UI_MON_SYSTEM_EVENTS", QStringLiteral("CIDsystemmask"));
    auto* g = new QGridLayout(systemBox_);
    for (std::size_t i = 0; i < editors::kMonitoredSystemEvents.size(); ++i) {
        const std::string_view key = editors::kMonitoredSystemEvents[i];
        const uint32_t bit = 1u << i;
        g->addWidget(form_.check(key, [this, bit] { return (state_.systemEvents & bit) != 0; },
                                 [this, bit](bool on) {
                                     state_.systemEvents = on ? state_.systemEvents | bit : state_.systemEvents & ~bit;
                                 },
                                 QStringLiteral("cid_") + QLatin1String(key.data(), static_cast<int>(key.size()))),
                     static_cast<int>(i), 0);
    }
    return systemBox_;
}

// With merge, typingMergeKey lets successive edits of the same field join one undo step; an empty
// merge key makes a step of its own.
void MonitoringPage::commitField(const char* field, bool merge)
{
    const std::string key = monKey(field);
    commit(key, merge ? typingMergeKey(key) : QString());
}

void MonitoringPage::showEvent(QShowEvent* event)
{
    // A zero-delay timer runs after the show event has been handled, when the widgets have their
    // shown sizes.
    Page::showEvent(event);
    // The groups nest deeply: settle their sizes now, so the scroll area
    // does not first lay the page out from sizes of before it was shown.
    QTimer::singleShot(0, this, [this] {
        content_->layout()->activate();
        QEvent request(QEvent::LayoutRequest);
        // The layout request makes the scroll area recompute its sizes from the settled content.
        QCoreApplication::sendEvent(scroll_, &request);
    });
}

// The row headers are the event fields' labels in the current language; the column headers are
// plain input numbers and need no translation.
void MonitoringPage::retranslateOwn()
{
    const Lang lang = language();
    QStringList rows;
    for (std::string_view key : editors::kMonitoredInputEvents)
        rows << fieldLabelText(*fieldAt(monKey(key)).def, lang);
    inputGrid_->setVerticalHeaderLabels(rows);
}

} // namespace dm::app
