/*
 * Draws the status marks for inputs, lamps and troubles, and a signal strength bar widget.
 * drawMark paints one mark into a square in logical units. MarkEngine wraps it as a QIconEngine,
 * so each icon is redrawn at whatever size and device scale it is asked for. The public functions
 * return static icons built once. SignalBars turns a value out of a maximum into a count of lit
 * bars and repaints only when that count changes.
 */
#include "app/widgets/StatusIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <functional>

namespace dm::app {
namespace {

enum class Mark { Ok, Violated, Blocked, Tamper, Failure, NoReading, LampOn, LampOff };

// Draws a mark into the square `r` (logical units; the painter carries the
// device scale).
void drawMark(QPainter& p, const QRectF& r, Mark mark)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(r.width(), r.height());
    // The mark is drawn in the largest square centred in r, so a wide rectangle does not stretch
    // it.
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    const qreal inset = side * 0.07;
    const QRectF disk = box.adjusted(inset, inset, -inset, -inset);
    // at maps fractions of the disk to points: at(0.5, 0.5) is its centre.
    auto at = [&](qreal x, qreal y) { return QPointF(disk.left() + x * disk.width(), disk.top() + y * disk.height()); };
    // The stroke is never thinner than one unit. At side 16 it is 2.08, at side 6 it is 1.
    const qreal stroke = std::max<qreal>(1.0, side * 0.13);
    QPen white(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    auto filledDisk = [&](const QColor& fill) {
        p.setPen(QPen(fill.darker(130), std::max<qreal>(0.8, side * 0.05)));
        p.setBrush(fill);
        p.drawEllipse(disk);
    };

    switch (mark) {
    case Mark::Ok:
        filledDisk(QColor(0x2f, 0x9e, 0x44));
        p.setPen(white);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({at(0.28, 0.52), at(0.44, 0.68), at(0.73, 0.35)}));
        break;
    case Mark::Violated:
        filledDisk(QColor(0xf0, 0x8c, 0x00));
        p.setPen(white);
        p.drawLine(at(0.5, 0.25), at(0.5, 0.56));
        p.drawPoint(at(0.5, 0.75));
        break;
    case Mark::Blocked:
        filledDisk(QColor(0x5c, 0x6b, 0x7a));
        p.setPen(white);
        p.drawLine(at(0.27, 0.5), at(0.73, 0.5));
        break;
    case Mark::Tamper:
        filledDisk(QColor(0xc9, 0x2a, 0x2a));
        p.setPen(white);
        p.drawLine(at(0.32, 0.32), at(0.68, 0.68));
        p.drawLine(at(0.68, 0.32), at(0.32, 0.68));
        break;
    // The triangle nearly fills the disk's square, with its apex at 4% and its base at 92% of the
    // height.
    case Mark::Failure: {
        // A triangle, so a failure reads differently from a tamper at a glance.
        const QColor fill(0xe0, 0x31, 0x31);
        QPainterPath tri;
        tri.moveTo(at(0.5, 0.04));
        tri.lineTo(at(0.98, 0.92));
        tri.lineTo(at(0.02, 0.92));
        tri.closeSubpath();
        p.setPen(QPen(fill.darker(130), std::max<qreal>(0.8, side * 0.05), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(tri);
        // The exclamation stroke is a little thinner here than on the disks, at least one unit.
        white.setWidthF(std::max<qreal>(1.0, side * 0.11));
        p.setPen(white);
        p.drawLine(at(0.5, 0.36), at(0.5, 0.6));
        p.drawPoint(at(0.5, 0.77));
        break;
    }
    case Mark::NoReading:
        // No fill, only a grey ring set further in than the disks.
        p.setPen(QPen(QColor(0xad, 0xb5, 0xbd), std::max<qreal>(1.0, side * 0.08)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disk.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08));
        break;
    case Mark::LampOn:
    case Mark::LampOff: {
        const bool on = mark == Mark::LampOn;
        // The gradient's centre is shifted up and left of the disk's centre, so the lamp shows a
        // highlight. On and off differ only in their colours.
        QRadialGradient g(disk.center() - QPointF(disk.width() * 0.15, disk.height() * 0.15), disk.width() * 0.6);
        g.setColorAt(0, on ? QColor(0xff, 0xf9, 0xdb) : QColor(0xdf, 0xe3, 0xe8));
        g.setColorAt(0.5, on ? QColor(0xff, 0xd4, 0x3b) : QColor(0xad, 0xb5, 0xbd));
        g.setColorAt(1, on ? QColor(0xf5, 0x9f, 0x00) : QColor(0x86, 0x8e, 0x96));
        p.setPen(QPen(on ? QColor(0xe6, 0x77, 0x00) : QColor(0x6c, 0x75, 0x7d), std::max<qreal>(0.8, side * 0.06)));
        p.setBrush(g);
        p.drawEllipse(disk);
        break;
    }
    }
}

class MarkEngine : public QIconEngine {
public:
    explicit MarkEngine(Mark mark) : mark_(mark) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        // Disabled icons are drawn at 40% opacity; the other modes are drawn alike, and the state
        // is ignored.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        drawMark(*painter, rect, mark_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The plain pixmap request is the scaled one at scale 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap has size * scale device pixels, and its device pixel ratio lets paint work in
        // logical units with the logical rect.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // QIcon copies its engine through clone, so the copy needs only the mark.
    QIconEngine* clone() const override { return new MarkEngine(mark_); }

private:
    Mark mark_;
};

QIcon markIcon(Mark mark)
{
    return QIcon(new MarkEngine(mark));
}

} // namespace

QIcon inputStateIcon(int state)
{
    // States 0-4 are, in order, ok, violated, blocked, tamper and failure. Any other state,
    // negative or 5 and up, gets the no-reading ring.
    static const QIcon icons[] = {markIcon(Mark::Ok), markIcon(Mark::Violated), markIcon(Mark::Blocked),
                                  markIcon(Mark::Tamper), markIcon(Mark::Failure)};
    static const QIcon none = markIcon(Mark::NoReading);
    return state >= 0 && state < 5 ? icons[state] : none;
}

QIcon lampIcon(bool on)
{
    static const QIcon lit = markIcon(Mark::LampOn);
    static const QIcon dark = markIcon(Mark::LampOff);
    return on ? lit : dark;
}

QIcon troubleIcon()
{
    // Uses the same mark as input state 4 (failure).
    static const QIcon icon = markIcon(Mark::Failure);
    return icon;
}

// At least one bar, so later divisions by bars_ never divide by zero.
SignalBars::SignalBars(int bars, QWidget* parent) : QWidget(parent), bars_(std::max(1, bars))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SignalBars::setValue(int value, int maximum)
{
    int lit = 0;
    // A maximum of 0 or less lights no bars.
    if (maximum > 0) {
        // The value is clamped to 0..maximum and widened so that v * bars_ cannot overflow int.
        const long long v = std::clamp(value, 0, maximum);
        // Rounds up, so any value above 0 lights a bar. With 5 bars and a maximum of 31: 1 lights
        // 1 bar, 30 lights 5 bars, 0 lights none.
        lit = static_cast<int>((v * bars_ + maximum - 1) / maximum);
    }
    // Repaints only when the number of lit bars changes.
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

QSize SignalBars::sizeHint() const
{
    const int h = std::max(12, fontMetrics().height());
    // Each bar is a third of the height plus 2 wide: a height of 15 gives 7 per bar, so 5 bars are
    // 35 wide.
    return {bars_ * (h / 3 + 2), h};
}

void SignalBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edges inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal step = area.width() / bars_;
    const qreal gap = std::max<qreal>(1.0, step * 0.25);
    const QColor litColor = isEnabled() ? QColor(0x2f, 0x9e, 0x44) : palette().color(QPalette::Disabled, QPalette::Text);
    const QColor darkColor = palette().color(QPalette::Mid);
    for (int i = 0; i < bars_; ++i) {
        // Bar i is (i + 1) / bars_ of the height, so the last bar is full height.
        const qreal h = area.height() * (i + 1) / bars_;
        // Each bar takes its step minus a gap of at least one unit, and stands on the bottom edge.
        const QRectF bar(area.left() + i * step, area.bottom() - h, step - gap, h);
        p.setPen(Qt::NoPen);
        p.setBrush(i < lit_ ? litColor : darkColor);
        p.drawRoundedRect(bar, 1.0, 1.0);
    }
}

} // namespace dm::app
