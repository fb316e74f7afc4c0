/*
 * Renders a QrMatrix by filling the target rectangle white and painting only the dark modules,
 * with the symbol centred. It also wraps this into building an image and saving it as PNG
 * atomically.
 */
#include "app/qr/QrImage.h"

#include <QPainter>
#include <QSaveFile>

namespace dm::app {

void drawQrCode(QPainter& painter, const QRect& rect, const QrMatrix& matrix)
{
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect, Qt::white);
    // side is the symbol without its border. For a 25-module matrix it is 125 px, and in a 225 px
    // rectangle the left offset is (225 - 125) / 2 = 50.
    const int side = kQrModulePx * matrix.size;
    const int left = rect.left() + (rect.width() - side) / 2;
    const int top = rect.top() + (rect.height() - side) / 2;
    // An empty matrix leaves the rectangle plain white.
    if (matrix.size > 0) {
        // The border is light and the rectangle already white: only the dark
        // modules need painting.
        for (int y = 0; y < matrix.size; ++y)
            for (int x = 0; x < matrix.size; ++x)
                if (matrix.dark(x, y))
                    painter.fillRect(left + x * kQrModulePx, top + y * kQrModulePx, kQrModulePx, kQrModulePx,
                                     Qt::black);
    }
    painter.restore();
}

QImage qrImage(const std::string& utf8, QSize size)
{
    const QrMatrix m = qrMatrix(utf8);
    if (size.isEmpty()) {
        // The default side adds kQrQuietModules on each side: for 25 modules, 5 * (25 + 20) = 225
        // px.
        const int side = kQrModulePx * (m.size + 2 * kQrQuietModules);
        size = QSize(side, side);
    }
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    drawQrCode(p, image.rect(), m);
    return image;
}

bool saveQrPng(const QImage& image, const QString& path, QString* error)
{
    QSaveFile file(path);
    // Evaluation stops at the first failure. A QSaveFile that is not committed discards its
    // temporary file, so the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace dm::app
