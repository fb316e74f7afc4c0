// Painted status marks of the live views: input state icons, output lamps,
// the trouble mark and a signal-bar meter. All drawn with QPainter in
// device-independent units, so they stay sharp at any screen scale.
#pragma once

#include <QIcon>
#include <QWidget>

namespace dm::app {

// The icon of an input state as the status view numbers it: 0 ok,
// 1 violated, 2 blocked, 3 tamper, 4 failure; any other value: no reading.
QIcon inputStateIcon(int state);
// An output lamp, lit or dark.
QIcon lampIcon(bool on);
// The mark beside a listed trouble.
QIcon troubleIcon();

// A row of rising bars, as many lit as the value earns.
class SignalBars : public QWidget {
    Q_OBJECT
public:
    explicit SignalBars(int bars = 5, QWidget* parent = nullptr);

    // `value` of `maximum` lights that share of the bars (rounded up, so any
    // signal at all shows one bar); values outside 0..maximum are clamped.
    void setValue(int value, int maximum);
    int litBars() const { return lit_; }
    int bars() const { return bars_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int bars_;
    int lit_ = 0;
};

} // namespace dm::app
