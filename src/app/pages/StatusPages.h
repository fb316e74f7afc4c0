// The pages of the live status views. Each page holds its widgets for the
// program's life and only changes cells whose text changed, so the five or so
// status records a second cost little and do not flicker. LiveViews feeds them.
#pragma once

#include "app/shell/Page.h"

#include "core/status/StatusRecord.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QListWidget;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace dm::app {

class SignalBars;

// Inputs 1..32: number, name, state (icon and text), line resistance.
class InputsPage : public Page {
    Q_OBJECT
public:
    explicit InputsPage(QWidget* parent = nullptr);
    void retranslate() override;

    void setNames(const std::array<QString, 32>& names);
    void showStatus(const StatusView& view);
    void clearLive();

private:
    QTableWidget* grid_;
    std::array<int, 32> icons_;
};

// The on-line outputs grid `online_wyjscia`: number, location, name, lamp and
// the two switch buttons.
class OutputsPage : public Page {
    Q_OBJECT
public:
    explicit OutputsPage(QWidget* parent = nullptr);
    void retranslate() override;

    void setLabels(const std::array<QString, 24>& locations, const std::array<QString, 24>& names);
    // Redraws the lamps whose bit is set in `changed`.
    void showLamps(const std::array<bool, 24>& on, uint32_t changed);
    void clearLive();
    // The switch buttons work only while the panel's state is live.
    void setSwitchesEnabled(bool enabled);

signals:
    void switchRequested(int index, bool on);

private:
    QTableWidget* grid_;
    std::array<QPushButton*, 24> onButtons_{};
    std::array<QPushButton*, 24> offButtons_{};
    bool switchesEnabled_ = false;
};

// Zones (name and state) and the power table `online_status`.
class ZonesPowerPage : public Page {
    Q_OBJECT
public:
    explicit ZonesPowerPage(QWidget* parent = nullptr);
    void retranslate() override;

    void setZoneNames(const std::array<QString, 2>& names);
    void showStatus(const StatusView& view);
    void clearLive();

private:
    QGroupBox* zonesBox_;
    QGroupBox* powerBox_;
    QTableWidget* zones_;
    QTableWidget* power_;
};

// Modem table `modem_stat` with its signal bars, network module table
// `wifi_status` with the Wi-Fi level bar, remote connections table
// `remoteconnections`, and the modem report memo.
class ModemNetworkPage : public Page {
    Q_OBJECT
public:
    explicit ModemNetworkPage(QWidget* parent = nullptr);
    void retranslate() override;

    void showStatus(const StatusView& view);
    void clearLive();
    // Adds a modem report; the memo is emptied first when it has grown past
    // its limit.
    void appendReport(const std::string& text);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);
    int sideBySideWidth() const;

    QGridLayout* grid_;
    bool sideBySide_ = true;
    QGroupBox* modemBox_;
    QGroupBox* networkBox_;
    QGroupBox* remoteBox_;
    QGroupBox* monitorBox_;
    QTableWidget* modem_;
    QTableWidget* network_;
    QTableWidget* remote_;
    QLabel* signalLabel_;
    QLabel* wifiLabel_;
    SignalBars* signal_;
    SignalBars* wifi_;
    QPlainTextEdit* memo_;
    std::vector<std::string> memoLines_;
};

// The three lists of "Aktualne awarie".
class TroublesPage : public Page {
    Q_OBJECT
public:
    explicit TroublesPage(QWidget* parent = nullptr);
    void retranslate() override;

    void setBoard(const std::vector<std::string>& texts);
    void setModem(const std::vector<std::string>& texts);
    void setModules(const std::vector<std::string>& texts);
    void clearLive();

private:
    QLabel* boardLabel_;
    QLabel* modemLabel_;
    QLabel* modulesLabel_;
    QListWidget* board_;
    QListWidget* modem_;
    QListWidget* modules_;
};

} // namespace dm::app
