/*
 * Draws simple line pictures for touch-panel widget types 1 to 41, each on a 100 × 100 grid.
 * drawTouchGlyph fits that grid, as a centred square, into a caller's box and sets a round-capped
 * pen before the type switch in draw100 draws the picture. The small shape helpers (padlock, bulb,
 * thermometer, drop, arrow, digit) are shared between several types. touchGlyphIcon paints the
 * same pictures, or a dashed placeholder for type 0, into transparent pixmaps and keeps each icon
 * in a cache keyed by type and size.
 */
#include "app/widgets/TouchGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace dm::app {

namespace {

// Every picture is drawn on a 100 × 100 grid.
void padlock(QPainter& p, bool open)
{
    // The body spans x 24..76 and y 46..86; the shackle below rises from its top edge at y 46.
    p.drawRoundedRect(QRectF(24, 46, 52, 40), 6, 6);
    QPainterPath shackle;
    shackle.moveTo(34, 46);
    shackle.lineTo(34, 32);
    // The half-circle of diameter 32 runs from 180° to 0°, over the top, joining the left leg at x
    // 34 to the right leg at x 66.
    shackle.arcTo(QRectF(34, 14, 32, 32), 180, -180);
    shackle.lineTo(66, open ? 36 : 46);
    // The open shackle is rebuilt 4 units higher, and its right leg stops at y 32, short of the
    // body's top at 46, so the lock reads as lifted; closed, that leg reaches y 46.
    if (open) {
        shackle = QPainterPath();
        shackle.moveTo(34, 46);
        shackle.lineTo(34, 28);
        shackle.arcTo(QRectF(34, 10, 32, 32), 180, -180);
        shackle.lineTo(66, 32);
    }
    p.drawPath(shackle);
    // The keyhole, a short vertical stroke in the middle of the body.
    p.drawLine(QPointF(50, 60), QPointF(50, 72));
}

void listLines(QPainter& p, bool dots)
{
    for (int i = 0; i < 4; ++i) {
        // Four rows, 17 apart: y = 24, 41, 58 and 75.
        const double y = 24 + 17 * i;
        if (dots)
            p.drawEllipse(QPointF(22, y), 4, 4);
        else
            p.drawLine(QPointF(18, y), QPointF(26, y));
        p.drawLine(QPointF(36, y), QPointF(82, y));
    }
}

void bulb(QPainter& p, QPointF c, double r)
{
    p.drawEllipse(c, r, r);
    // Two base strokes under the glass, at 1.25·r and 1.6·r below the centre, the lower one
    // shorter; with r = 13 they sit about 16 and 21 units down.
    p.drawLine(QPointF(c.x() - r * 0.5, c.y() + r * 1.25), QPointF(c.x() + r * 0.5, c.y() + r * 1.25));
    p.drawLine(QPointF(c.x() - r * 0.35, c.y() + r * 1.6), QPointF(c.x() + r * 0.35, c.y() + r * 1.6));
}

void thermometer(QPainter& p, double x)
{
    p.drawEllipse(QPointF(x, 74), 10, 10);
    // Two tube walls 12 apart run from just above the bulb (y 66) up to y 22; the arc below closes
    // them with a half-circle centred at y 22.
    p.drawLine(QPointF(x - 6, 66), QPointF(x - 6, 22));
    p.drawLine(QPointF(x + 6, 66), QPointF(x + 6, 22));
    p.drawArc(QRectF(x - 6, 16, 12, 12), 0, 180 * 16);
    // The column stops at y 40, so the tube reads as partly filled.
    p.drawLine(QPointF(x, 70), QPointF(x, 40));
}

void drop(QPainter& p, QPointF c, double s)
{
    QPainterPath d;
    // The tip sits 30·s above c; the curves widen to the sides at 10·s below c, and the arc of
    // radius 20·s takes the bottom half from 0° round to 180°.
    d.moveTo(c.x(), c.y() - 30 * s);
    d.cubicTo(c.x() + 6 * s, c.y() - 14 * s, c.x() + 20 * s, c.y() - 2 * s, c.x() + 20 * s, c.y() + 10 * s);
    d.arcTo(QRectF(c.x() - 20 * s, c.y() - 10 * s, 40 * s, 40 * s), 0, -180);
    d.cubicTo(c.x() - 20 * s, c.y() - 2 * s, c.x() - 6 * s, c.y() - 14 * s, c.x(), c.y() - 30 * s);
    p.drawPath(d);
}

void arrow(QPainter& p, double angleDegrees)
{
    // save/restore keep the translate and rotate from leaking into later drawing on the same
    // painter.
    p.save();
    p.translate(50, 50);
    p.rotate(angleDegrees);
    // The shaft and head point along +x, so angle 0 points right, 180 left, -90 up and 90 down
    // (Qt's y axis points down).
    p.drawLine(QPointF(-30, 0), QPointF(30, 0));
    p.drawLine(QPointF(30, 0), QPointF(12, -18));
    p.drawLine(QPointF(30, 0), QPointF(12, 18));
    p.restore();
}

void digit(QPainter& p, const QString& text, QRectF box)
{
    QFont f = p.font();
    // The font's pixel height is the box height, so the number fills the box, e.g. 36 units for
    // the outputs' digits.
    f.setPixelSize(static_cast<int>(box.height()));
    f.setBold(true);
    p.save();
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// Each case draws one type's picture in grid units; the pen and scaling come from drawTouchGlyph,
// and types outside 1..41 draw nothing.
void draw100(QPainter& p, int type)
{
    switch (type) {
    case 1: padlock(p, false); break;
    case 2: // padlock and moon
        p.save();
        // The padlock is scaled to 85% and moved left and down, leaving the top right corner free
        // for the moon's two arcs.
        p.translate(-10, 6);
        p.scale(0.85, 0.85);
        padlock(p, false);
        p.restore();
        // Qt arc angles count in sixteenths of a degree, which is why every angle is multiplied by
        // 16.
        p.drawArc(QRectF(62, 8, 28, 28), 90 * 16, 200 * 16);
        p.drawArc(QRectF(70, 8, 22, 22), 110 * 16, 160 * 16);
        break;
    case 3: padlock(p, true); break;
    case 4: // outputs list: lines and a bulb
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(14, 28 + 20 * i), QPointF(52, 28 + 20 * i));
        bulb(p, QPointF(74, 40), 13);
        break;
    case 5: // a door contact: door and sensor
        p.drawRect(QRectF(26, 14, 36, 72));
        p.drawEllipse(QPointF(54, 52), 3, 3);
        p.drawRect(QRectF(68, 30, 10, 22));
        break;
    case 6: thermometer(p, 50); break;
    case 7: listLines(p, true); break;
    case 8: // plan: rooms
        p.drawRect(QRectF(12, 18, 76, 64));
        p.drawLine(QPointF(48, 18), QPointF(48, 56));
        p.drawLine(QPointF(12, 56), QPointF(70, 56));
        p.drawEllipse(QPointF(30, 36), 4, 4);
        p.drawEllipse(QPointF(68, 70), 4, 4);
        break;
    case 9: // thermostat dial
        p.drawEllipse(QPointF(50, 50), 34, 34);
        p.drawEllipse(QPointF(50, 50), 18, 18);
        p.drawLine(QPointF(50, 50), QPointF(62, 38));
        break;
    case 10: // key
        p.drawEllipse(QPointF(32, 50), 16, 16);
        p.drawLine(QPointF(48, 50), QPointF(88, 50));
        p.drawLine(QPointF(76, 50), QPointF(76, 64));
        p.drawLine(QPointF(86, 50), QPointF(86, 62));
        break;
    case 11: // gear
        p.drawEllipse(QPointF(50, 50), 14, 14);
        // Eight teeth, one every 45°, each a stroke from radius 22 out to radius 36.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(50 + 22 * std::cos(a), 50 + 22 * std::sin(a)), QPointF(50 + 36 * std::cos(a), 50 + 36 * std::sin(a)));
        }
        p.drawEllipse(QPointF(50, 50), 24, 24);
        break;
    case 12: // a blocked input: door contact struck out
        p.drawRect(QRectF(30, 18, 32, 64));
        p.drawEllipse(QPointF(50, 50), 36, 36);
        p.drawLine(QPointF(24, 76), QPointF(76, 24));
        break;
    case 13: // history: clock with an arrow back
        // The dial starts at 120° and sweeps 300°, leaving a 60° gap at upper left for the
        // back-arrow strokes drawn below.
        p.drawArc(QRectF(16, 16, 68, 68), 120 * 16, 300 * 16);
        p.drawLine(QPointF(50, 50), QPointF(50, 28));
        p.drawLine(QPointF(50, 50), QPointF(66, 58));
        p.drawLine(QPointF(22, 24), QPointF(22, 38));
        p.drawLine(QPointF(22, 38), QPointF(36, 38));
        break;
    case 14: // troubles: warning triangle
        p.drawPolygon(QPolygonF({QPointF(50, 12), QPointF(90, 84), QPointF(10, 84)}));
        p.drawLine(QPointF(50, 36), QPointF(50, 62));
        p.drawPoint(QPointF(50, 73));
        break;
    case 15: // analog: gauge
        p.drawArc(QRectF(14, 24, 72, 72), 0, 180 * 16);
        p.drawLine(QPointF(14, 60), QPointF(86, 60));
        p.drawLine(QPointF(50, 60), QPointF(70, 36));
        break;
    case 16: // relay: switch contact
        p.drawLine(QPointF(10, 64), QPointF(34, 64));
        p.drawLine(QPointF(34, 64), QPointF(70, 40));
        p.drawLine(QPointF(66, 64), QPointF(90, 64));
        p.drawEllipse(QPointF(34, 64), 3, 3);
        p.drawEllipse(QPointF(66, 64), 3, 3);
        p.drawRect(QRectF(38, 16, 24, 14));
        break;
    case 17: case 18: case 19: case 20: case 21: case 22: // outputs: bulb with a number
        bulb(p, QPointF(42, 40), 20);
        // The number is the type minus 16, so types 17..22 show 1..6 beside the bulb.
        digit(p, QString::number(type - 16), QRectF(62, 54, 34, 36));
        break;
    case 23: case 24: // group on / off: three bulbs, an arrow
        bulb(p, QPointF(22, 40), 10);
        bulb(p, QPointF(50, 40), 10);
        bulb(p, QPointF(78, 40), 10);
        // Type 23 adds a ground line and a ray above the middle bulb; type 24 strikes all three
        // bulbs through.
        if (type == 23) {
            p.drawLine(QPointF(20, 86), QPointF(80, 86));
            p.drawLine(QPointF(50, 12), QPointF(50, 24));
        } else {
            p.drawLine(QPointF(14, 14), QPointF(86, 86));
        }
        break;
    case 25: drop(p, QPointF(50, 54), 1.1); break;
    case 26:
        drop(p, QPointF(34, 56), 0.9);
        p.save();
        // thermometer() places its tube at the given x; with this translate of 36 it lands at x
        // 72, right of the drop.
        p.translate(36, 0);
        thermometer(p, 36);
        p.restore();
        break;
    case 27: // information
        p.drawEllipse(QPointF(50, 50), 36, 36);
        p.drawLine(QPointF(50, 44), QPointF(50, 72));
        p.drawPoint(QPointF(50, 31));
        break;
    case 28: // panic: bell with strokes
        p.drawArc(QRectF(28, 18, 44, 44), 0, 180 * 16);
        p.drawLine(QPointF(28, 40), QPointF(24, 70));
        p.drawLine(QPointF(72, 40), QPointF(76, 70));
        p.drawLine(QPointF(18, 70), QPointF(82, 70));
        p.drawArc(QRectF(42, 70, 16, 14), 180 * 16, 180 * 16);
        p.drawLine(QPointF(10, 24), QPointF(18, 32));
        p.drawLine(QPointF(90, 24), QPointF(82, 32));
        break;
    case 29: { // fire: flame
        QPainterPath f;
        f.moveTo(50, 90);
        f.cubicTo(20, 88, 18, 60, 34, 44);
        f.cubicTo(36, 56, 44, 58, 46, 52);
        f.cubicTo(40, 36, 50, 20, 58, 10);
        f.cubicTo(60, 30, 84, 44, 80, 66);
        f.cubicTo(78, 82, 66, 90, 50, 90);
        p.drawPath(f);
        break;
    }
    case 30: // fan: three blades
        p.drawEllipse(QPointF(50, 50), 6, 6);
        for (int i = 0; i < 3; ++i) {
            p.save();
            p.translate(50, 50);
            // Three identical blades, turned 0°, 120° and 240° about the hub.
            p.rotate(120 * i);
            p.drawEllipse(QRectF(-10, -40, 20, 32));
            p.restore();
        }
        break;
    case 31: // heater: radiator and heat
        p.drawRoundedRect(QRectF(16, 46, 68, 38), 4, 4);
        // The fins stand at x = 30, 44 and 58; the next step, 72, is past 70 and ends the loop.
        for (int x = 30; x <= 70; x += 14)
            p.drawLine(QPointF(x, 50), QPointF(x, 80));
        for (int x = 30; x <= 70; x += 20) {
            QPainterPath w;
            w.moveTo(x, 38);
            w.cubicTo(x - 8, 30, x + 8, 22, x, 12);
            p.drawPath(w);
        }
        break;
    case 32: // on/off: power symbol
        // A negative span runs clockwise on screen, from 120° round to -120°, leaving a gap at the
        // top where the vertical stroke goes.
        p.drawArc(QRectF(18, 20, 64, 64), 120 * 16, -240 * 16);
        p.drawLine(QPointF(50, 12), QPointF(50, 50));
        break;
    case 33: // sprinkler: head and drops
        p.drawLine(QPointF(50, 90), QPointF(50, 60));
        p.drawRect(QRectF(40, 50, 20, 10));
        for (int i = -2; i <= 2; ++i)
            p.drawLine(QPointF(50 + 8 * i, 42), QPointF(50 + 18 * i, 18));
        break;
    case 34: // wicket: gate
        p.drawLine(QPointF(14, 86), QPointF(14, 20));
        p.drawLine(QPointF(86, 86), QPointF(86, 20));
        p.drawRect(QRectF(24, 36, 52, 44));
        for (int x = 37; x <= 63; x += 13)
            p.drawLine(QPointF(x, 36), QPointF(x, 80));
        break;
    case 35: // garden lamp: post and lantern
        p.drawLine(QPointF(50, 90), QPointF(50, 48));
        p.drawLine(QPointF(36, 90), QPointF(64, 90));
        p.drawPolygon(QPolygonF({QPointF(36, 48), QPointF(64, 48), QPointF(70, 22), QPointF(30, 22)}));
        p.drawLine(QPointF(26, 22), QPointF(74, 22));
        p.drawLine(QPointF(50, 22), QPointF(50, 12));
        break;
    case 36: // plug
        p.drawRoundedRect(QRectF(26, 34, 48, 36), 8, 8);
        p.drawLine(QPointF(40, 34), QPointF(40, 14));
        p.drawLine(QPointF(60, 34), QPointF(60, 14));
        p.drawLine(QPointF(50, 70), QPointF(50, 90));
        break;
    case 37: arrow(p, 180); break;
    case 38: arrow(p, 0); break;
    case 39: arrow(p, -90); break;
    case 40: arrow(p, 90); break;
    case 41: // shutters list: a window with slats
        p.drawRect(QRectF(16, 12, 68, 76));
        for (int y = 24; y <= 60; y += 12)
            p.drawLine(QPointF(16, y), QPointF(84, y));
        p.drawLine(QPointF(50, 60), QPointF(50, 80));
        break;
    default: break;
    }
}

} // namespace

void drawTouchGlyph(QPainter& p, const QRectF& box, int type, const QColor& color)
{
    // Types outside 1..41 have no picture, and an empty box gives no scale, so both return before
    // the painter is touched.
    if (type <= 0 || type > 41 || box.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The picture is a square of the box's shorter side, centred in the box. Example: a box at
    // (1,1) of 30 × 20 gives side 20, origin (6,1) and scale 0.2.
    const double side = std::min(box.width(), box.height());
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 100.0, side / 100.0);
    // The width of 7 is in grid units, so it scales with the picture: 2.1 pixels in a 30-unit
    // square.
    QPen pen(color, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw100(p, type);
    p.restore();
}

QIcon touchGlyphIcon(int type, int size)
{
    // The cache lives for the whole program and is filled only by this function.
    static QHash<quint64, QIcon> cache;
    // Type goes in the upper 32 bits and size in the lower, so each (type, size) pair has its own
    // key; type 5 at size 32 gives (5 << 32) | 32.
    const quint64 key = (static_cast<quint64>(static_cast<quint32>(type)) << 32) | static_cast<quint32>(size);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        if (type == 0) {
            // An empty tile: a faint outline, so the grid of tiles shows.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x1f, 0x4e, 0x79, 90), 1, Qt::DashLine));
            p.drawRoundedRect(QRectF(size * 0.15, size * 0.15, size * 0.7, size * 0.7), size * 0.1, size * 0.1);
        } else {
            // A one-pixel margin on each side keeps the round caps of strokes at the grid's edge
            // inside the pixmap.
            drawTouchGlyph(p, QRectF(1, 1, size - 2, size - 2), type, QColor(0x1f, 0x4e, 0x79));
        }
    }
    const QIcon icon(pm);
    cache.insert(key, icon);
    return icon;
}

} // namespace dm::app
