// The connection page: how to reach the panel (mode, port, board ID, TCP/IP
// key, communication password) and the connect button. It only holds the
// controls; the window carries out the commands.
#pragma once

#include "app/shell/Page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QFormLayout;

namespace dm::app {

// Indexes of the mode list, in its order.
enum class Mode { Usb = 0, Lan = 1, Remote = 2, Demo = 3 };

class ConnectionPage : public Page {
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget* parent = nullptr);
    void retranslate() override;
    // The TCP/IP key field shows the configuration's key.
    void showConfiguration(const dm::Configuration& config) override;

    Mode mode() const;
    void setMode(Mode m);
    void setModeListEnabled(bool enabled);

    QComboBox* modeList() const { return mode_; }
    QComboBox* portList() const { return ports_; }
    QLineEdit* boardIdField() const { return boardId_; }
    QLineEdit* tcpKeyField() const { return tcpKey_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* connectButton() const { return connect_; }

    // The list of found ports, shown only when it holds two or more.
    void setPorts(const QStringList& names, const QString& current);
    void setConnectedLook(bool connected);
    // A line under the button: what the connection is doing.
    void setStateText(const QString& text);

signals:
    void connectClicked();
    void portChosen(const QString& name);

private:
    QLabel* modeLabel_;
    QComboBox* mode_;
    QLabel* portsLabel_;
    QComboBox* ports_;
    QLabel* boardIdLabel_;
    QLineEdit* boardId_;
    QLabel* tcpKeyLabel_;
    QLineEdit* tcpKey_;
    QCheckBox* showKey_;
    QLabel* passwordLabel_;
    QLineEdit* password_;
    QCheckBox* showPassword_;
    QPushButton* connect_;
    QLabel* state_;
    bool connected_ = false;
};

} // namespace dm::app
