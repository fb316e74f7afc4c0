// Drawing of the QR codes the mobile application scans; shared by the window
// and the command-line tool.
#pragma once

#include "core/mobile/QrCode.h"

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace dm::app {

// Module size in pixels and the light border around the symbol, in modules.
inline constexpr int kQrModulePx = 5;
inline constexpr int kQrQuietModules = 10;

// Paints the rectangle white and the symbol centred in it, 5x5 pixels a
// module, with its light border; whatever falls outside the rectangle is
// clipped.
void drawQrCode(QPainter& painter, const QRect& rect, const QrMatrix& matrix);

// The code of a UTF-8 text on an image of the given size; a null size gives
// the symbol with its border exactly.
QImage qrImage(const std::string& utf8, QSize size = {});

// Writes the image as PNG atomically: either the whole new file or the old
// one stays. False with a message on failure.
bool saveQrPng(const QImage& image, const QString& path, QString* error);

} // namespace dm::app
