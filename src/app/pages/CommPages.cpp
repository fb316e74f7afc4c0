/*
 * Builds the communication pages for access, GSM, Wi-Fi, e-mail and the phone book, each a
 * FormPage whose controls are bound to a state_ struct from the editors. A control's change writes
 * state_ and calls commit with its field key to record an undo step. Callbacks registered with
 * onFill refresh widgets from state_. Those registered with onRetranslate reset texts, tooltips
 * and some validators. Helpers in the anonymous namespace provide a two-column layout that adapts
 * to width, the validators, numbered radio choices and the operator list read from smscenter.txt.
 */
#include "app/pages/CommPages.h"
#include "app/widgets/Scrolled.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/FactoryDefaults.h"
#include "core/text/Localisation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace dm::app {

namespace {

// Turns a text key into the current language's text through trFallback, as a QString.
QString txt(std::string_view key) { return QString::fromStdString(trFallback(key, language())); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Two columns of group boxes, side by side when the page is wide enough
// and one under the other when it is not, in a scroll area.
class TwoColumns : public QScrollArea {
public:
    // Builds one column widget for each list, stacking that list's widgets above a stretch, then
    // places the columns side by side until a resize measures the real width.
    TwoColumns(const std::vector<QWidget*>& left, const std::vector<QWidget*>& right)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        grid_ = new QGridLayout(content);
        // Pairs each column member with its list, so both columns are built by the same steps; the
        // new widget is stored through the pointer before its layout is made.
        for (auto [column, list] : {std::pair{&left_, &left}, std::pair{&right_, &right}}) {
            *column = new QWidget;
            auto* v = new QVBoxLayout(*column);
            v->setContentsMargins(0, 0, 0, 0);
            for (QWidget* w : *list)
                v->addWidget(w);
            v->addStretch(1);
        }
        setWidget(content);
        place(true);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        const QMargins m = grid_->contentsMargins();
        // The width needed side by side is the sum of both columns' minimum widths plus the grid's
        // spacing and margins. For example, 300 and 280 wide columns, spacing 6 and margins 9 and
        // 9 need 604.
        const int need = left_->minimumSizeHint().width() + right_->minimumSizeHint().width() +
                         grid_->horizontalSpacing() + m.left() + m.right();
        // Room kept for the vertical scroll bar either way.
        place(e->size().width() - verticalScrollBar()->sizeHint().width() >= need);
        // The base class still handles the event after the arrangement is chosen.
        QScrollArea::resizeEvent(e);
    }

private:
    void place(bool sideBySide)
    {
        // Skips the rebuild when the arrangement is unchanged and both columns already sit in the
        // grid, so ordinary resizes do not re-add the widgets.
        if (sideBySide == sideBySide_ && grid_->count() == 2)
            return;
        sideBySide_ = sideBySide;
        grid_->removeWidget(left_);
        grid_->removeWidget(right_);
        grid_->addWidget(left_, 0, 0);
        // The left column always stays at row 0, column 0. The right one goes to row 0, column 1
        // side by side, or to row 1, column 0 when stacked.
        grid_->addWidget(right_, sideBySide ? 0 : 1, sideBySide ? 1 : 0);
        grid_->setColumnStretch(0, 1);
        // When stacked, column 1 gets no stretch, so the single used column takes the full width.
        grid_->setColumnStretch(1, sideBySide ? 1 : 0);
    }

    QGridLayout* grid_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
    bool sideBySide_ = false;
};

// A validator of the page's own in place of the one the edit has.
void setOwnValidator(QLineEdit* edit, QValidator* validator)
{
    const QValidator* old = edit->validator();
    edit->setValidator(validator);
    // Only a validator whose parent is the edit is deleted. One owned by another object is left to
    // its owner. Deletion is deferred with deleteLater, after the edit has already switched to the
    // new validator.
    if (old && old->parent() == edit)
        const_cast<QValidator*>(old)->deleteLater();
}

// Letters and digits only, as the panel takes its passwords and keys.
QValidator* alphanumeric(QObject* parent)
{
    // The pattern ends in a star, so the empty text is accepted as well.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), parent);
}

// Dotted IPv4 text: a whole address is acceptable, a beginning of one is
// intermediate (typed on, shown as wrong, not stored), anything else refused.
class Ipv4Validator : public QValidator {
public:
    Ipv4Validator(fields::FieldRef field, QObject* parent)
        : QValidator(parent)
        , field_(std::move(field))
    {
    }
    State validate(QString& input, int&) const override
    {
        // The pattern allows up to four groups of at most three digits, joined by dots, and any
        // group may be empty. So "192.168." passes this step, while "1.2.3.4.5" and "a.1" are
        // Invalid.
        static const QRegularExpression partial(QStringLiteral("^\\d{0,3}(\\.\\d{0,3}){0,3}$"));
        if (!partial.match(input).hasMatch())
            return Invalid;
        // Each non-empty group above 255 makes the text Invalid at once. For example, "10.300" is
        // refused, while "10.30" goes on to the field check.
        for (const QString& part : input.split(QLatin1Char('.')))
            if (!part.isEmpty() && part.toInt() > 255)
                return Invalid;
        // A truthy result from fields::checkValue keeps the text Intermediate, so typing can go on
        // while hasAcceptableInput stays false. Otherwise the text is Acceptable.
        return fields::checkValue(field_, fields::Value{input.toStdString()}) ? Intermediate : Acceptable;
    }

private:
    fields::FieldRef field_;
};

// Choices 0..n-1 with these texts.
std::vector<FormBinding::Choice> numbered(const std::vector<std::string_view>& textKeys)
{
    // Each key's position becomes its value: {"A", "B"} gives choice 0 with text A and choice 1
    // with text B.
    std::vector<FormBinding::Choice> choices;
    for (std::size_t i = 0; i < textKeys.size(); ++i)
        choices.emplace_back(static_cast<int64_t>(i), textKeys[i]);
    return choices;
}

// The program's operator list: data/smscenter.txt, found where the language
// file is looked for.
std::vector<SmsCentre> loadSmsCentres()
{
    // Without an application instance, the executable's folder is left empty and the search relies
    // on the DRAVALON_DATA environment value.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // Tries each candidate in order. The first smscenter.txt that opens is parsed and returned,
    // and later candidates are not tried.
    for (const auto& lang :
         languageFileCandidates(qgetenv("DRAVALON_DATA").toStdString(), QFile::encodeName(exeDir).toStdString())) {
        // The language file is "lang/strings.tsv" in the data folder.
        QFile f(QFile::decodeName((lang.parent_path().parent_path() / "smscenter.txt").c_str()));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Reads at most 1 << 20 bytes (1 MiB), so only that much of a longer file is parsed.
        const QByteArray bytes = f.read(1 << 20);
        return parseSmsCentres(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
    }
    // When no candidate opens, the list is empty and the GSM page's operator combo gets no items.
    return {};
}

} // namespace

// ---------------------------------------------------------------- AccessPage

AccessPage::AccessPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "accesspage", {}, parent)
{
    // The options group holds two switches bound directly to state_.
    auto* options = form_.uiGroup("DM_UI_COMM_OPTIONS");
    auto* ov = new QVBoxLayout(options);
    ov->addWidget(form_.check("comm.sms_configuration", [this]() -> bool& { return state_.smsConfiguration; }));
    ov->addWidget(form_.check("comm.remote_tcp_access", [this]() -> bool& { return state_.remoteTcpAccess; }));

    auto* secrets = form_.uiGroup("DM_UI_ACCESS_PASSWORDS");
    auto* g = new QGridLayout(secrets);
    int row = 0;
    // Makes an edit bound through the member function, adds its label and edit on the current grid
    // row, advances row, and returns the edit so the caller can extend that row.
    auto secret = [&](const std::string& key, std::string& (*member)(editors::AccessState&)) {
        QLineEdit* edit = form_.line(key, [this, member]() -> std::string& { return member(state_); });
        // Set again on every retranslate through setOwnValidator, which frees the previous
        // validator owned by the edit.
        form_.onRetranslate([edit] { setOwnValidator(edit, alphanumeric(edit)); });
        g->addWidget(form_.label(key), row, 0);
        g->addWidget(edit, row, 1);
        ++row;
        return edit;
    };
    secret("comm.password", [](editors::AccessState& s) -> std::string& { return s.password; });
    secret("comm.service_password", [](editors::AccessState& s) -> std::string& { return s.servicePassword; });
    QLineEdit* key = secret("comm.tcp_key", [](editors::AccessState& s) -> std::string& { return s.tcpKey; });
    // Leaves room for 18 advances of the wide letter W in the key edit.
    key->setMinimumWidth(key->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 18);
    auto* generate = new QPushButton;
    generate->setObjectName(QStringLiteral("generatekey"));
    form_.onRetranslate([generate] {
        generate->setText(txt("DM_UI_ACCESS_GENERATE"));
        generate->setToolTip(txt("DM_UI_ACCESS_GENERATE_TIP"));
    });
    // Uses row - 1 because secret has already moved row past the key's row, so the button sits
    // beside the key.
    g->addWidget(generate, row - 1, 2);
    g->setColumnStretch(1, 1);
    connect(generate, &QPushButton::clicked, this, [this, key] {
        // The filler fills each requested byte from the system random generator; bounded(256)
        // gives values 0 to 255.
        state_.tcpKey = generateTcpIpKey([](std::span<uint8_t> bytes) {
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(QRandomGenerator::system()->bounded(256));
        });
        // Shows the new key in the edit by hand, since this change did not come from typing in it.
        key->setText(qs(state_.tcpKey));
        // A step of its own, not merged with typing in the key's edit.
        commit("comm.tcp_key");
    });

    auto* v = new QVBoxLayout(this);
    v->addWidget(options);
    v->addWidget(secrets);
    v->addStretch(1);
    retranslate();
}

// ---------------------------------------------------------------- GsmPage

GsmPage::GsmPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "gsmpage", {}, parent)
    , centres_(loadSmsCentres())
{
    // Puts the field's label in column 0 and its control in column 1 of the given row.
    auto labelled = [this](QGridLayout* g, int row, const std::string& key, QWidget* w) {
        g->addWidget(form_.label(key), row, 0);
        g->addWidget(w, row, 1);
    };
    // Both num and text prefix the key with "options." and bind the control to a GsmState member
    // through a pointer to member.
    auto num = [this](const char* key, int64_t editors::GsmState::*member) {
        return form_.spin(std::string("options.") + key, [this, member]() -> int64_t& { return state_.*member; });
    };
    auto text = [this](const char* key, std::string editors::GsmState::*member) {
        return form_.line(std::string("options.") + key, [this, member]() -> std::string& { return state_.*member; });
    };
    auto flag = [this](std::string_view key) {
        // The flag's index in state_.flags is looked up once, while the page is built; the bound
        // lambda then keeps that index.
        const std::size_t i = editors::gsmFlagIndex(key);
        return form_.check("options." + std::string(key), [this, i]() -> bool& { return state_.flags[i]; });
    };

    // The SIM card.
    auto* sim = form_.uiGroup("DM_UI_GSM_SIM");
    auto* sg = new QGridLayout(sim);
    labelled(sg, 0, "options.object_name", text("object_name", &editors::GsmState::objectName));
    QLineEdit* pin = text("sim_pin", &editors::GsmState::simPin);
    form_.onRetranslate([pin] {
        setOwnValidator(pin, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), pin));
    });
    labelled(sg, 1, "options.sim_pin", pin);
    pinHint_ = form_.uiLabel("DM_UI_GSM_PIN_EMPTY");
    pinHint_->setObjectName(QStringLiteral("pinhint"));
    pinHint_->setWordWrap(true);
    sg->addWidget(pinHint_, 2, 1);
    // Shows the hint only for a PIN of 1 to 3 characters. An empty PIN and a full 4-digit PIN both
    // hide it. This runs on every fill and every typed change.
    auto showHint = [this] {
        const std::size_t n = state_.simPin.size();
        pinHint_->setVisible(n > 0 && n < 4);
    };
    form_.onFill(showHint);
    connect(pin, &QLineEdit::textEdited, this, showHint);
    labelled(sg, 3, "options.sim_number", text("sim_number", &editors::GsmState::simNumber));

    // The number, and beside it the operators of data/smscenter.txt: choosing
    // one copies its number in; one without a number ("other operator")
    // leaves the number to be typed.
    QLineEdit* number = text("sms_centre", &editors::GsmState::smsCentre);
    centre_ = new QComboBox;
    centre_->setObjectName(QStringLiteral("centrum_combo"));
    // Each operator becomes an item with its name as the text and its number as the item data,
    // which the activated handler reads back.
    for (const SmsCentre& c : centres_)
        centre_->addItem(qs(c.name), qs(c.number));
    // The combo shares the tooltip of the sms_centre field.
    form_.onRetranslate([this] { centre_->setToolTip(fieldToolTip(fieldAt("options.sms_centre"), language())); });
    form_.onFill([this] { fillSmsCentre(); });
    connect(number, &QLineEdit::textEdited, this, [this] { fillSmsCentre(); });
    // activated fires only when the user picks an item. An item with an empty number moves focus
    // to the number edit and selects its text, without storing or committing anything.
    connect(centre_, &QComboBox::activated, this, [this, number](int i) {
        const QString chosen = centre_->itemData(i).toString();
        if (chosen.isEmpty()) {
            number->setFocus();
            number->selectAll();
            return;
        }
        // Copies the operator's number into the edit and the state, then commits it as one step
        // under the sms_centre key.
        number->setText(chosen);
        state_.smsCentre = chosen.toStdString();
        commit("options.sms_centre");
    });
    auto* centreRow = new QHBoxLayout;
    centreRow->addWidget(number, 1);
    centreRow->addWidget(centre_, 1);
    sg->addWidget(form_.label("options.sms_centre"), 4, 0);
    sg->addLayout(centreRow, 4, 1);
    sg->setColumnStretch(1, 1);

    // Calls.
    auto* calls = form_.uiGroup("DM_UI_GSM_CALLS");
    auto* cg = new QGridLayout(calls);
    cg->addWidget(form_.label("options.call_answering"), 0, 0, 1, 2);
    // The radio buttons are placed into cg from row 1 down, under the label that spans row 0.
    form_.radios("options.call_answering", numbered({"DM_UI_GSM_CALLS_REJECT", "DM_UI_GSM_CALLS_ANSWER"}),
                 [this] { return state_.callAnswering; }, [this](int64_t i) { state_.callAnswering = i; },
                 QStringLiteral("options.call_answering"), cg, 1);
    labelled(cg, 3, "options.call_answer_time", num("call_answer_time", &editors::GsmState::callAnswerTime));
    labelled(cg, 4, "options.call_time_s", num("call_time_s", &editors::GsmState::callTimeS));
    labelled(cg, 5, "options.clip_time_s", num("clip_time_s", &editors::GsmState::clipTimeS));
    labelled(cg, 6, "options.daily_call_limit", num("daily_call_limit", &editors::GsmState::dailyCallLimit));
    auto* noLimit = form_.uiLabel("DM_UI_GSM_NO_LIMIT");
    noLimit->setWordWrap(true);
    cg->addWidget(noLimit, 7, 0, 1, 2);
    cg->addWidget(flag("calling"), 8, 0, 1, 2);
    cg->addWidget(flag("reset_ends_notification"), 9, 0, 1, 2);
    cg->addWidget(flag("hash_ends_notification"), 10, 0, 1, 2);

    // SMS.
    auto* sms = form_.uiGroup("DM_UI_GSM_SMS");
    auto* mg = new QGridLayout(sms);
    labelled(mg, 0, "options.daily_sms_limit", num("daily_sms_limit", &editors::GsmState::dailySmsLimit));
    labelled(mg, 1, "options.sms_confirmation_wait_s", num("sms_confirmation_wait_s", &editors::GsmState::smsWaitS));
    int row = 2;
    for (std::string_view k : {"sms_sending", "sms_control", "sms_control_listed_only", "sms_command_confirmation",
                               "sms_echo", "no_output_sms_confirmation"})
        mg->addWidget(flag(k), row++, 0, 1, 2);

    // The prepaid account.
    auto* prepaid = form_.uiGroup("DM_UI_GSM_PREPAID");
    prepaid->setObjectName(QStringLiteral("prepaidgroup"));
    auto* pg = new QGridLayout(prepaid);
    pg->addWidget(flag("prepaid_check"), 0, 0, 1, 2);
    labelled(pg, 1, "options.ussd_code", text("ussd_code", &editors::GsmState::ussdCode));
    labelled(pg, 2, "options.low_balance", num("low_balance", &editors::GsmState::lowBalance));
    pg->addWidget(flag("balance_every_7_days"), 3, 0, 1, 2);

    // The modem and the troubles it reports.
    auto* modem = form_.uiGroup("DM_UI_GSM_MODEM");
    auto* dg = new QGridLayout(modem);
    row = 0;
    for (std::string_view k : {"no_sim_card", "no_jamming_monitoring", "no_low_gsm_signal_trouble", "no_gprs_trouble",
                               "modem_daily_restart", "no_gprs"})
        dg->addWidget(flag(k), row++, 0, 1, 2);
    labelled(dg, row++, "options.no_ac_delay", num("no_ac_delay", &editors::GsmState::noAcDelay));

    // The server connection and the mobile application.
    QGroupBox* server = form_.checkGroup("options.server_connection", [this]() -> bool& { return state_.serverEnabled; },
                                         {}, "DM_F_OPT_SERVER_CONNECTION");
    auto* vg = new QGridLayout(server);
    form_.radios("options.server_connection", numbered({"DM_E_SERVER_PERMANENT", "DM_E_SERVER_ON_REQUEST"}),
                 [this] { return int64_t{state_.serverType}; },
                 [this](int64_t i) { state_.serverType = static_cast<int>(i); },
                 QStringLiteral("options.server_connection"), vg, 0);
    auto* app = form_.uiGroup("DM_UI_GSM_APP");
    auto* ag = new QVBoxLayout(app);
    for (std::string_view k : {"push", "no_server_trouble", "local_app_connections"})
        ag->addWidget(flag(k));

    // Lost radio detectors.
    auto* lost = form_.uiGroup("DM_UI_GSM_DETECTOR_LOST");
    auto* lg = new QGridLayout(lost);
    // Both lost-detector choices use this one field's item texts, so the two radio sets show the
    // same options, numbered by their position.
    const fields::FieldRef lostField = fieldAt("options.detector_lost_disarmed");
    std::vector<std::string_view> lostItems;
    for (const fields::EnumItem& item : lostField.def->items)
        lostItems.push_back(item.labelKey);
    lg->addWidget(form_.label("options.detector_lost_disarmed"), 0, 0, 1, 2);
    // The first radio set goes from row 1 of lg and the second from row 4, each below its own
    // label.
    form_.radios("options.detector_lost_disarmed", numbered(lostItems), [this] { return state_.detectorLost; },
                 [this](int64_t i) { state_.detectorLost = i; }, QStringLiteral("options.detector_lost_disarmed"), lg, 1);
    lg->addWidget(form_.label("options.detector_lost_choice"), 3, 0, 1, 2);
    form_.radios("options.detector_lost_choice", numbered(lostItems), [this] { return state_.detectorLostSecond; },
                 [this](int64_t i) { state_.detectorLostSecond = i; }, QStringLiteral("options.detector_lost_choice"),
                 lg, 4);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The SIM, calls, SMS and prepaid groups form the left column. The modem, server, app and
    // lost-detector groups form the right one.
    v->addWidget(new TwoColumns({sim, calls, sms, prepaid}, {modem, server, app, lost}));
    retranslate();
}

// Selects the combo item that matches the stored number.
void GsmPage::fillSmsCentre()
{
    // The first operator whose number is the field's, exactly.
    int index = -1;
    // Only an exact match counts. A typed number that no operator has leaves index at -1, which
    // clears the combo's selection.
    for (std::size_t i = 0; i < centres_.size(); ++i) {
        if (centres_[i].number == state_.smsCentre) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Blocks the combo's signals while the index changes, then restores the blocking state it had
    // before, whatever that was.
    const bool blocked = centre_->blockSignals(true);
    centre_->setCurrentIndex(index);
    centre_->blockSignals(blocked);
}

// ---------------------------------------------------------------- WifiPage

WifiPage::WifiPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "wifipage", {}, parent)
{
    QGroupBox* active = form_.checkGroup("wifi.mode", [this]() -> bool& { return state_.active; },
                                         {}, "DM_UI_WIFI_ACTIVE");
    auto* ag = new QGridLayout(active);
    QGroupBox* mode = form_.group("wifi.mode");
    auto* mg = new QGridLayout(mode);
    std::vector<std::string_view> modes;
    // Only items with a raw value above 0 become radio choices, and numbered renumbers them from
    // 0. So a radio's index is its position among those items, not the raw value.
    for (const fields::EnumItem& item : fieldAt("wifi.mode").def->items)
        if (item.raw > 0)
            modes.push_back(item.labelKey);
    form_.radios("wifi.mode", numbered(modes), [this] { return int64_t{state_.mode}; },
                 [this](int64_t i) { state_.mode = static_cast<int>(i); }, QStringLiteral("wifi.mode"), mg, 0);
    ag->addWidget(mode, 0, 0, 1, 2);
    ag->addWidget(form_.label("wifi.ssid"), 1, 0);
    ag->addWidget(form_.line("wifi.ssid", [this]() -> std::string& { return state_.ssid; }), 1, 1);
    ag->addWidget(form_.label("wifi.wpa_key"), 2, 0);
    ag->addWidget(form_.line("wifi.wpa_key", [this]() -> std::string& { return state_.wpaKey; }), 2, 1);
    ag->addWidget(form_.label("wifi.channel"), 3, 0);
    ag->addWidget(form_.spin("wifi.channel", [this]() -> int64_t& { return state_.channel; }), 3, 1);
    ag->setColumnStretch(1, 1);

    QGroupBox* fixed = form_.checkGroup("wifi.static_ip", [this]() -> bool& { return state_.staticIp; },
                                        {}, "DM_F_WIFI_STATIC_IP");
    auto* fg = new QGridLayout(fixed);
    // Each address gets a plain edit with an Ipv4Validator and is bound by hand through onFill and
    // textEdited, rather than through form_.line.
    for (std::size_t i = 0; i < editors::kWifiAddresses.size(); ++i) {
        const std::string key = "wifi." + std::string(editors::kWifiAddresses[i]);
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromStdString(key));
        edit->setValidator(new Ipv4Validator(fieldAt(key), edit));
        form_.onRetranslate([edit, key] { edit->setToolTip(fieldToolTip(fieldAt(key), language())); });
        form_.onFill([this, edit, i] {
            edit->setText(qs(state_.addresses[i]));
            // Filling clears the wrong-input mark left by earlier typing, because the text now
            // comes from the state.
            markWrongInput(edit, false);
        });
        connect(edit, &QLineEdit::textEdited, this, [this, edit, key, i](const QString& t) {
            // Half an address is not stored; the edit shows it is wrong.
            markWrongInput(edit, !edit->hasAcceptableInput());
            if (!edit->hasAcceptableInput())
                return;
            state_.addresses[i] = t.toStdString();
            // Unlike the key button's plain commit, this passes typingMergeKey(key) along with the
            // key.
            commit(key, typingMergeKey(key));
        });
        fg->addWidget(form_.label(key), static_cast<int>(i), 0);
        fg->addWidget(edit, static_cast<int>(i), 1);
    }
    fg->setColumnStretch(1, 1);

    auto* troubles = form_.uiGroup("DM_UI_WIFI_TROUBLES");
    troubles->setObjectName(QStringLiteral("wififaillist"));
    auto* tv = new QVBoxLayout(troubles);
    // Each trouble switch is an options field, bound to state_.options by its position in
    // kWifiOptions.
    for (std::size_t i = 0; i < editors::kWifiOptions.size(); ++i)
        tv->addWidget(form_.check("options." + std::string(editors::kWifiOptions[i]),
                            [this, i]() -> bool& { return state_.options[i]; }));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new TwoColumns({active, fixed}, {troubles}));
    retranslate();
}

// ---------------------------------------------------------------- EmailPage

EmailPage::EmailPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "emailpage", {}, parent)
{
    QGroupBox* active = form_.checkGroup("smtp.active", [this]() -> bool& { return state_.active; },
                                         {}, "DM_F_SMTP_ACTIVE");
    auto* g = new QGridLayout(active);

    // The table holds the field names in column 0 and the bound controls, as cell widgets, in
    // column 1, one row for each Row constant.
    grid_ = new QTableWidget(RowCount, 2);
    grid_->setObjectName(QStringLiteral("smtpgrid"));
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto text = [this](const char* key, std::string editors::EmailState::*member) {
        return form_.line(std::string("smtp.") + key, [this, member]() -> std::string& { return state_.*member; });
    };
    grid_->setCellWidget(RowServer, 1, text("server", &editors::EmailState::server));
    grid_->setCellWidget(RowPort, 1, form_.spin("smtp.port", [this]() -> int64_t& { return state_.port; }));
    grid_->setCellWidget(RowUser, 1, text("user", &editors::EmailState::user));
    grid_->setCellWidget(RowPassword, 1, text("password", &editors::EmailState::password));
    grid_->setCellWidget(RowSenderAddress, 1, text("sender_address", &editors::EmailState::senderAddress));
    grid_->setCellWidget(RowSenderName, 1, text("sender_name", &editors::EmailState::senderName));
    QCheckBox* sms = form_.check("smtp.sms_on_failure", [this]() -> bool& { return state_.smsOnFailure; });
    form_.onRetranslate([sms] { sms->setText(QString()); }); // the row says what it is
    grid_->setCellWidget(RowSmsOnFailure, 1, sms);
    // Column 0 items are enabled but neither selectable nor editable; retranslateOwn gives them
    // their texts and tooltips.
    for (int r = 0; r < RowCount; ++r) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        grid_->setItem(r, 0, item);
    }
    grid_->resizeRowsToContents();
    // The height adds the header, the frame on both sides and every row. For example, a 24-pixel
    // header, a frame width of 1 and three 30-pixel rows would give 24 + 2 + 90 = 116.
    int height = grid_->horizontalHeader()->sizeHint().height() + 2 * grid_->frameWidth();
    for (int r = 0; r < RowCount; ++r)
        height += grid_->rowHeight(r);
    // As tall as its rows: the group's other controls follow right under it.
    grid_->setFixedHeight(height);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->addWidget(grid_, 0, 0, 1, 2);

    g->addWidget(form_.check("smtp.via_server_account", [this]() -> bool& { return state_.viaServerAccount; }), 1, 0, 1, 2);
    g->addWidget(form_.label("smtp.security"), 2, 0);
    g->addWidget(form_.combo("smtp.security", [this]() -> int64_t& { return state_.security; }), 2, 1);
    g->addWidget(form_.label("smtp.email_counter"), 3, 0);
    g->addWidget(form_.spin("smtp.email_counter", [this]() -> int64_t& { return state_.counter; }), 3, 1);
    g->setColumnStretch(1, 1);

    auto* content = new QWidget;
    auto* cv = new QVBoxLayout(content);
    cv->addWidget(active);
    cv->addStretch(1);
    setScrolledContent(this, content);
    retranslate();
}

void EmailPage::retranslateOwn()
{
    // The order of the names must follow the Row constants, since rows[r] labels table row r.
    static const char* const rows[] = {"smtp.server",         "smtp.port",        "smtp.user",
                                       "smtp.password",       "smtp.sender_address", "smtp.sender_name",
                                       "smtp.sms_on_failure"};
    for (int r = 0; r < RowCount; ++r) {
        const fields::FieldRef f = fieldAt(rows[r]);
        grid_->item(r, 0)->setText(fieldLabelText(*f.def, language()));
        grid_->item(r, 0)->setToolTip(fieldToolTip(f, language()));
    }
    grid_->setHorizontalHeaderLabels({txt("DM_UI_EMAIL_PARAMETER"), txt("DM_UI_EMAIL_VALUE")});
    // Resizes column 0 to fit the labels again, because translated names differ in length.
    grid_->resizeColumnToContents(0);
}

// ---------------------------------------------------------------- PhoneBookPage

namespace {

std::string phoneBookKey(int k, int column)
{
    switch (column) {
    case PhoneBookPage::ColName: return fields::itemKey("texts.phone_book", k, "name");
    case PhoneBookPage::ColPhone: return fields::itemKey("phones", k, "number");
    default: return fields::itemKey("emails", k, "address");
    }
}

// The cell editor: the field's length, and what the panel can take.
class PhoneBookDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("phonebookeditor"));
        // Adds 1 to the row because table rows count from 0 and entries from 1. The length limit
        // is the field definition's max.
        edit->setMaxLength(static_cast<int>(fieldAt(phoneBookKey(index.row() + 1, index.column())).def->max));
        // Phone cells accept only digits and the plus sign. Name and e-mail cells use the
        // code-page validator.
        if (index.column() == PhoneBookPage::ColPhone)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+]*")), edit));
        else
            edit->setValidator(makeCodePageValidator(false, edit));
        return edit;
    }
};

} // namespace

PhoneBookPage::PhoneBookPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "phonebookpage", {}, parent)
{
    // Each row is one entry. Column ColNumber shows its fixed number, enabled but not editable,
    // and the other columns start as empty items for onFill to fill.
    grid_ = new QTableWidget(editors::kPhoneBookEntries, ColCount);
    grid_->setObjectName(QStringLiteral("telefony"));
    grid_->verticalHeader()->hide();
    grid_->setItemDelegate(new PhoneBookDelegate(grid_));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < editors::kPhoneBookEntries; ++r) {
        auto* no = new QTableWidgetItem(QString::number(r + 1));
        no->setFlags(Qt::ItemIsEnabled);
        no->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(r, ColNumber, no);
        for (int c = ColName; c < ColCount; ++c)
            grid_->setItem(r, c, new QTableWidgetItem);
    }
    // Writes every entry's three texts into the items. Each write emits itemChanged, which the
    // handler below ignores while filling() is true.
    form_.onFill([this] {
        for (int r = 0; r < editors::kPhoneBookEntries; ++r) {
            const editors::PhoneBookEntry& e = state_[static_cast<std::size_t>(r)];
            grid_->item(r, ColName)->setText(qs(e.name));
            grid_->item(r, ColPhone)->setText(qs(e.number));
            grid_->item(r, ColEmail)->setText(qs(e.email));
        }
    });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Changes made while filling and changes to the number column are not treated as edits.
        if (!filling() && item->column() != ColNumber)
            cellEdited(item->row(), item->column());
    });
    auto* v = new QVBoxLayout(this);
    v->addWidget(grid_);
    retranslate();
}

void PhoneBookPage::cellEdited(int row, int column)
{
    // Returns at once when hub_ is null, leaving state_ unchanged.
    if (!hub_)
        return;
    editors::PhoneBookEntry& e = state_[static_cast<std::size_t>(row)];
    const std::string text = grid_->item(row, column)->text().toStdString();
    (column == ColName ? e.name : column == ColPhone ? e.number : e.email) = text;
    // Each cell edited is an undo step of its own.
    commit(phoneBookKey(row + 1, column));
}

void PhoneBookPage::retranslateOwn()
{
    const Lang lang = language();
    // The headers use the first entry's field labels, and the number column uses a text of its
    // own.
    grid_->setHorizontalHeaderLabels({txt("DM_UI_PHONEBOOK_NO"), fieldLabelText(*fieldAt("texts.phone_book[1].name").def, lang),
                                      fieldLabelText(*fieldAt("phones[1].number").def, lang),
                                      fieldLabelText(*fieldAt("emails[1].address").def, lang)});
    for (int c = ColName; c < ColCount; ++c)
        grid_->horizontalHeaderItem(c)->setToolTip(fieldToolTip(fieldAt(phoneBookKey(1, c)), lang));
    grid_->resizeColumnToContents(ColNumber);
    // The widths are counted in advances of the letter m: 14 for names and 12 for phone numbers,
    // while the e-mail column stretches to the rest.
    const int chars = grid_->fontMetrics().horizontalAdvance(QLatin1Char('m'));
    grid_->setColumnWidth(ColName, chars * 14);
    grid_->setColumnWidth(ColPhone, chars * 12);
}

} // namespace dm::app
