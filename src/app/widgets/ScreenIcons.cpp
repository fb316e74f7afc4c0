/*
 * Draws the tile icons for the mobile application's widget types. appLook maps a type number to a
 * kind and a glyph, colourOf maps the kind to a fill colour, and draw paints a 64-pixel rounded
 * square with the glyph in white. appWidgetIcon caches each drawn icon per type number.
 */
#include "app/widgets/ScreenIcons.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dm::app {

namespace {

// What a type is about; the colour follows from it.
enum class Kind { Empty, Unknown, Arm, Disarm, List, Input, Climate, Plan, Output, Group, System, Alarm };

// A null glyph means the type number itself is drawn instead.
struct Look {
    Kind kind;
    const char* glyph; // UTF-8, drawn in the font of the window (DejaVu has every one of these)
};

QColor colourOf(Kind k)
{
    switch (k) {
    case Kind::Empty: return QColor(0xE6, 0xE8, 0xEB);
    case Kind::Unknown: return QColor(0x9A, 0x9E, 0xA3);
    case Kind::Arm: return QColor(0xC6, 0x28, 0x28);
    case Kind::Disarm: return QColor(0x2E, 0x7D, 0x32);
    case Kind::List: return QColor(0x15, 0x65, 0xC0);
    case Kind::Input: return QColor(0x00, 0x83, 0x8F);
    case Kind::Climate: return QColor(0xEF, 0x6C, 0x00);
    case Kind::Plan: return QColor(0x45, 0x5A, 0x64);
    case Kind::Output: return QColor(0xF9, 0xA8, 0x25);
    case Kind::Group: return QColor(0xAD, 0x7A, 0x00);
    case Kind::System: return QColor(0x5E, 0x35, 0xB1);
    case Kind::Alarm: return QColor(0xD8, 0x1B, 0x60);
    }
    // Reached only if k holds a value outside the enum's listed cases.
    return Qt::gray;
}

Look appLook(int type)
{
    static const Look looks[] = {
        {Kind::Empty, ""},          // 0
        {Kind::Arm, "\u25A0"},      // 1 arm full
        {Kind::Arm, "\u263E"},      // 2 night
        {Kind::Disarm, "\u25A1"},   // 3 disarm
        {Kind::List, "O\u2630"},    // 4 outputs list
        {Kind::Input, "I"},         // 5 input
        {Kind::Climate, "\u00B0C"}, // 6 temperature
        {Kind::List, "I\u2630"},    // 7 inputs list
        {Kind::Plan, "\u2302"},     // 8 plan
        {Kind::Climate, "\u2668"},  // 9 room thermostat
        {Kind::System, "\u263A"},   // 10 user
        {Kind::System, "\u2699"},   // 11 settings
        {Kind::System, "\u21BA"},   // 12 event history
        {Kind::Alarm, "!"},         // 13 troubles
        {Kind::Input, "~"},         // 14 analog input
    };
    // Types 0-14 come straight from the table, in its order.
    if (type >= 0 && type < static_cast<int>(std::size(looks)))
        return looks[type];
    // Every type from 15 to 33 shares one output look.
    if (type >= 15 && type <= 33)
        return {Kind::Output, "O"};
    switch (type) {
    case 34: return {Kind::Group, "O+"};
    case 35: return {Kind::Group, "O\u2212"};
    case 36: return {Kind::Climate, "%\u00B0"};
    case 37: return {Kind::System, "i"};
    case 38: return {Kind::Alarm, "SOS"};
    case 39: return {Kind::Alarm, "\u2668"};
    case 40: return {Kind::System, "\u2713"};
    // These have no glyph, so draw writes the number: type 43 shows "43".
    case 41: case 42: case 43: case 44: case 45: return {Kind::Plan, nullptr};
    case 46: return {Kind::Climate, "%"};
    case 47: return {Kind::Climate, "%\u2195"};
    // Any other number, negative ones included, gets the grey "?" look.
    default: return {Kind::Unknown, "?"};
    }
}

QIcon draw(const Look& look, const QString& fallback)
{
    constexpr int side = 64;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(3, 3, side - 6, side - 6);
    // An empty slot is only a dashed grey outline with no fill and no glyph, and it returns before
    // any text is drawn.
    if (look.kind == Kind::Empty) {
        p.setPen(QPen(QColor(0xA0, 0xA4, 0xA8), 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 10, 10);
        return QIcon(pm);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colourOf(look.kind));
    p.drawRoundedRect(box, 10, 10);
    // A null glyph takes the fallback text passed in by appWidgetIcon.
    const QString glyph = look.glyph ? QString::fromUtf8(look.glyph) : fallback;
    QFont f = p.font();
    f.setBold(true);
    // The size goes by UTF-16 length: "I" is drawn at 34 px, "O+" at 26 px and "SOS" at 18 px, so
    // longer glyphs still fit the 58-pixel box.
    f.setPixelSize(glyph.size() <= 1 ? 34 : glyph.size() == 2 ? 26 : 18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, glyph);
    return QIcon(pm);
}

} // namespace

QIcon appWidgetIcon(int type)
{
    // A type is drawn once and the icon is reused on later calls.
    static QHash<int, QIcon> cache;
    auto it = cache.find(type);
    if (it != cache.end())
        return *it;
    // Widgets without a picture of their own carry their number.
    const QIcon icon = draw(appLook(type), QString::number(type));
    cache.insert(type, icon);
    return icon;
}

} // namespace dm::app
