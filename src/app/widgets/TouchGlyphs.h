// The pictures of the touch panel's widget types (0-41): simple line
// drawings of our own, drawn at any size, for the tile list, the type
// picker and the screen preview.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace dm::app {

// Draws type `type`'s picture into `box` in `color`; a type without a
// picture (none, or unknown) draws nothing.
void drawTouchGlyph(QPainter& p, const QRectF& box, int type, const QColor& color);
// The picture as an icon of `size` pixels (cached per type and size).
QIcon touchGlyphIcon(int type, int size = 32);

} // namespace dm::app
