// The main window's status bar: the message line (passing messages go after
// a while, an error stands), the progress bar of the panel operation, the
// connection ball, the marks for a panel on USB, one found on the LAN and the
// service mode, and the panel's facts (ID, versions, language, modem), left
// out from the least important when there is no room for them.
#pragma once

#include "link/session/LinkTask.h"

#include <QIcon>
#include <QStatusBar>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;

namespace dm::app {

// The connection lamp (the connect action's icon and the blinking ball):
// green only once the panel has been identified.
enum class Lamp { Off, Waiting, Connected };

// The lamp's icon, bright or dimmed (the ball blinks between the two).
QIcon lampIcon(Lamp lamp, bool bright = true);
// A round icon of this colour (the window's own icon is one).
QIcon dotIcon(const QColor& color);
// The system's sound for a report (none for Beep::None).
void beep(Beep kind);

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(int messageClearMs, QWidget* parent = nullptr);

    QString text() const;
    // A passing message (`transient`) goes after the clear time; another stays
    // until replaced.
    void setText(const QString& text, bool transient = false);
    // Stands (in red) until the next message of the user's or another report
    // replaces it, or a click puts it away.
    void showError(const QString& text);
    bool isError() const { return error_; }
    // A new command: its own reports take the line from an old error.
    void clearErrorState() { error_ = false; }
    // A report of the task: an error stands; a plain notice leaves a standing
    // error in place; anything else passes.
    void showReport(const QString& text, Beep beep);

    // Where the bar reads the running operation's share (polled while shown).
    void setProgressSource(std::function<int()> percent) { percent_ = std::move(percent); }
    void setProgressMode(ProgressMode mode);
    void setLamp(Lamp lamp);
    void setPanelFacts(const QString& versions, const QString& boardId, const QString& modem, const QString& language);
    void setServiceShown(bool shown);
    void setUsbMark(bool shown, const QString& toolTip = {});
    void setLanMark(const QString& address, const QString& answer);
    void retranslate();

    QProgressBar* progressBar() const { return progress_; }
    QLabel* versionsLabel() const { return versionsLabel_; }
    QLabel* boardIdLabel() const { return boardLabel_; }
    QLabel* modemLabel() const { return modemLabel_; }
    QLabel* languageLabel() const { return languageLabel_; }
    QLabel* lanLabel() const { return lanLabel_; }
    QLabel* usbLabel() const { return usbLabel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ballTick();
    void fitFields();

    QLabel* messageLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* ballLabel_ = nullptr;
    QLabel* versionsLabel_ = nullptr;
    QLabel* boardLabel_ = nullptr;
    QLabel* modemLabel_ = nullptr;
    QLabel* languageLabel_ = nullptr;
    QLabel* serviceLabel_ = nullptr;
    QLabel* lanLabel_ = nullptr;
    QLabel* usbLabel_ = nullptr;
    bool error_ = false;
    Lamp lamp_ = Lamp::Off;
    int ballPhase_ = 0;
    std::function<int()> percent_;
    QTimer clearTimer_;
    QTimer progressTimer_;
    QTimer ballTimer_;
};

} // namespace dm::app
