/*
 * Builds the connection form and keeps its texts and look current. It only holds controls and
 * emits connectClicked and portChosen, leaving the work to whoever listens. The constructor
 * creates every widget, lays them out in one group box and wires the signals. It then calls
 * setPorts with an empty list and retranslate, so the page starts with the port row hidden and all
 * texts set. retranslate ends with setConnectedLook, so the button follows both the language and
 * the last state kept in connected_.
 */
#include "app/pages/ConnectionPage.h"

#include "core/config/Configuration.h"
#include "core/config/FactoryDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace dm::app {

namespace {

// A secret field with its own "show" toggle.
QWidget* secretRow(QLineEdit* field, QCheckBox* show)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field, 1);
    h->addWidget(show);
    // The field starts hidden. The toggle switches between normal and password echo, and with the
    // field as context object the connection ends when the field is destroyed.
    field->setEchoMode(QLineEdit::Password);
    QObject::connect(show, &QCheckBox::toggled, field,
                     [field](bool on) { field->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    return w;
}

} // namespace

ConnectionPage::ConnectionPage(QWidget* parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("connectionpage"));
    modeLabel_ = new QLabel;
    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("connectionMode"));
    // Four empty items, one per Mode value in index order. retranslate fills their texts from its
    // four-entry table, so the two counts must stay equal.
    for (int i = 0; i < 4; ++i)
        mode_->addItem(QString());
    portsLabel_ = new QLabel;
    ports_ = new QComboBox;
    ports_->setObjectName(QStringLiteral("commsCombo"));
    boardIdLabel_ = new QLabel;
    boardId_ = new QLineEdit;
    boardId_->setObjectName(QStringLiteral("boardID"));
    boardId_->setMaxLength(16);
    // Letters and digits only, up to 16; an empty field is also accepted.
    boardId_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,16}")), boardId_));
    tcpKeyLabel_ = new QLabel;
    tcpKey_ = new QLineEdit;
    tcpKey_->setObjectName(QStringLiteral("tcpippassword"));
    tcpKey_->setMaxLength(16);
    showKey_ = new QCheckBox;
    passwordLabel_ = new QLabel;
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("commpassword"));
    password_->setMaxLength(6);
    showPassword_ = new QCheckBox;
    connect_ = new QPushButton;
    connect_->setObjectName(QStringLiteral("connectButton"));
    // One and a half times the usual height, in integer pixels: a 30-pixel hint gives 45.
    connect_->setMinimumHeight(connect_->sizeHint().height() * 3 / 2);
    connect_->setDefault(true);
    state_ = new QLabel;
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);

    auto* box = new QGroupBox;
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(modeLabel_, mode_);
    form->addRow(portsLabel_, ports_);
    form->addRow(boardIdLabel_, boardId_);
    form->addRow(tcpKeyLabel_, secretRow(tcpKey_, showKey_));
    form->addRow(passwordLabel_, secretRow(password_, showPassword_));
    // Empty labels put the button and the state line in the field column, under the inputs.
    form->addRow(QString(), connect_);
    form->addRow(QString(), state_);
    box->setMaximumWidth(560);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(box);
    outer->addStretch(1);

    connect(connect_, &QPushButton::clicked, this, &ConnectionPage::connectClicked);
    // activated fires only on a user's choice, not on setCurrentIndex in setPorts, so refreshing
    // the list never emits portChosen.
    connect(ports_, &QComboBox::activated, this, [this](int i) { emit portChosen(ports_->itemText(i)); });
    // An empty list hides the port row until a scan reports two or more ports.
    setPorts({}, {});
    retranslate();
}

void ConnectionPage::showConfiguration(const Configuration& config)
{
    // Only the TCP/IP key comes from the configuration; the other fields keep what the user typed.
    tcpKey_->setText(QString::fromStdString(tcpIpKey(config.records())));
}

void ConnectionPage::retranslate()
{
    modeLabel_->setText(ui("DM_UI_MODE"));
    static const char* const modes[] = {"DM_UI_MODE_USB", "DM_UI_MODE_LAN", "DM_UI_MODE_REMOTE", "DM_UI_MODE_DEMO"};
    for (int i = 0; i < 4; ++i)
        mode_->setItemText(i, ui(modes[i]));
    portsLabel_->setText(ui("DM_UI_PORTS"));
    ports_->setToolTip(ui("DM_UI_PORTS_HINT"));
    boardIdLabel_->setText(ui("DM_UI_BOARD_ID"));
    tcpKeyLabel_->setText(ui("DM_UI_TCP_KEY"));
    passwordLabel_->setText(ui("DM_UI_COMM_PASSWORD"));
    showKey_->setText(ui("DM_UI_SHOW_SECRET"));
    showPassword_->setText(ui("DM_UI_SHOW_SECRET"));
    setConnectedLook(connected_);
}

// currentIndex is -1 when nothing is selected; clamping to 0 turns that into Usb.
Mode ConnectionPage::mode() const { return static_cast<Mode>(std::max(0, mode_->currentIndex())); }
void ConnectionPage::setMode(Mode m) { mode_->setCurrentIndex(static_cast<int>(m)); }
void ConnectionPage::setModeListEnabled(bool enabled) { mode_->setEnabled(enabled); }

void ConnectionPage::setPorts(const QStringList& names, const QString& current)
{
    // The list is rebuilt only when the names differ in count or at any position, so an unchanged
    // scan leaves the combo and its selection untouched.
    if (ports_->count() != names.size() || [&] {
            for (int i = 0; i < names.size(); ++i)
                if (ports_->itemText(i) != names[i])
                    return true;
            return false;
        }()) {
        ports_->clear();
        ports_->addItems(names);
    }
    // A current name not in the list gives -1, and the selection stays as it was.
    const auto i = names.indexOf(current);
    if (i >= 0)
        ports_->setCurrentIndex(static_cast<int>(i));
    // With one port or none there is nothing to choose, so the label and the list are hidden.
    const bool visible = names.size() >= 2;
    ports_->setVisible(visible);
    portsLabel_->setVisible(visible);
}

void ConnectionPage::setConnectedLook(bool connected)
{
    // Kept so that retranslate can redraw the button for the same state in a new language.
    connected_ = connected;
    connect_->setText(ui(connected ? "DM_UI_DISCONNECT" : "DM_UI_CONNECT"));
    connect_->setIcon(style()->standardIcon(connected ? QStyle::SP_DialogCloseButton : QStyle::SP_MediaPlay));
}

void ConnectionPage::setStateText(const QString& text) { state_->setText(text); }

} // namespace dm::app
