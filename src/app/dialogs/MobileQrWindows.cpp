/*
 * Provides the QR code widget and the dialogs that show codes for the mobile app. QrCodeView
 * caches the matrix for its text and draws it with drawQrCode. paintCodeSheet lays the matrices of
 * several views out on one page with a title and captions, for printCodes and
 * printCodesWithDialog. saveCodeImage renders one view's matrix to a PNG file. ObjectDataWindow
 * pulls ObjectData from its source callback each time it is shown and masks the board ID, the TCP
 * key and the code until reveal is pressed. StoreLinksWindow shows two store codes that are fixed
 * at construction.
 */
#include "app/dialogs/MobileQrWindows.h"

#include "app/qr/QrImage.h"
#include "app/shell/UiText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

// A fixed mask shown in place of a secret, whatever the secret's length.
const QString kMask = QStringLiteral("••••••••••••••••");

// Plain text, so values taken from the configuration are never read as rich text.
QLabel* plainLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

QrCodeView::QrCodeView(QWidget* parent)
    : QWidget(parent)
{
    // A minimum taken from sizeHint plus a fixed size policy keep layouts from stretching or
    // squeezing the code.
    setMinimumSize(sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeView::setText(const std::string& utf8)
{
    // Skips the work only when the text is unchanged and a matrix exists, or the text is empty.
    // The same non-empty text with an empty matrix is encoded again.
    if (utf8 == text_ && (matrix_.size > 0 || utf8.empty()))
        return;
    text_ = utf8;
    // An empty text clears the code instead of encoding an empty string.
    matrix_ = utf8.empty() ? QrMatrix{} : qrMatrix(utf8);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawQrCode(p, rect(), matrix_);
}

void paintCodeSheet(QPainter& painter, const QRect& area, int dpi, const QString& title,
                    const std::vector<PrintedCode>& codes)
{
    painter.save();
    // Approximates dpi / 25.4 with integer maths. For example, 600 dpi gives 23 px per mm and 96
    // dpi gives 3. The floor of 1 covers very low resolutions.
    const int mm = std::max(1, dpi * 10 / 254); // pixels in a millimetre, near enough for layout
    QFont titleFont = painter.font();
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    const QRect titleRect(area.left(), area.top(), area.width(), 14 * mm);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, title);

    const int n = static_cast<int>(codes.size());
    if (n > 0) {
        // Each code is at most 60 mm wide, or an equal share of the width left after the gaps. For
        // example, at 23 px per mm with a width of 4800 and two codes, the share is (4800 - 230) /
        // 2 = 2285, so side is 1380 and x starts 905 px in.
        const int side = std::min(60 * mm, (area.width() - (n - 1) * 10 * mm) / n);
        const int gap = 10 * mm;
        int x = area.left() + (area.width() - n * side - (n - 1) * gap) / 2;
        const int y = titleRect.bottom() + 8 * mm;
        QFont captionFont = painter.font();
        captionFont.setPointSizeF(11);
        captionFont.setBold(false);
        painter.setFont(captionFont);
        for (const PrintedCode& c : codes) {
            const QrMatrix& m = c.view->matrix();
            // Drawn module by module at the printer's resolution, so the
            // modules stay sharp squares on paper.
            const int modules = m.size + 2 * kQrQuietModules;
            // Printer pixels per module, counting the quiet zone on both sides. Integer division
            // can leave the code slightly narrower than side.
            const int module = std::max(1, side / std::max(1, modules));
            QImage image(kQrModulePx * modules, kQrModulePx * modules, QImage::Format_RGB32);
            QPainter ip(&image);
            drawQrCode(ip, image.rect(), m);
            ip.end();
            // The code is centred in its column of width side, top-aligned at y. Its edge is a
            // whole number of printer pixels per module.
            const QRect target(x + (side - module * modules) / 2, y, module * modules, module * modules);
            painter.drawImage(target, image);
            // The caption sits 2 mm below the column and is 10 mm tall, wrapping if needed.
            painter.drawText(QRect(x, y + side + 2 * mm, side, 10 * mm), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             c.caption);
            x += side + gap;
        }
    }
    // Restores the caller's font and pen, which were changed above.
    painter.restore();
}

bool printCodes(QPrinter& printer, const QString& title, const std::vector<PrintedCode>& codes)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The printable rectangle is moved to start at (0,0), so the sheet is laid out from the
    // painter's origin within the printable size.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    paintCodeSheet(painter, area, printer.resolution(), title, codes);
    // A failed end is reported as false, and printCodesWithDialog shows a warning for it.
    return painter.end();
}

void printCodesWithDialog(QWidget* parent, const QString& title, const std::vector<PrintedCode>& codes)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(ui("DM_UI_QR_PRINT"));
    // A cancelled dialog prints nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printCodes(printer, title, codes))
        QMessageBox::warning(parent, ui("DM_UI_QR_PRINT"), ui("DM_UI_QR_PRINT_FAILED"));
}

bool saveCodeImage(QWidget* parent, const QrCodeView* view, const QString& defaultName)
{
    const QString path = QFileDialog::getSaveFileName(parent, QString(), defaultName, QStringLiteral("PNG (*.png)"));
    // An empty path means the file dialog was cancelled. The function returns false without a
    // warning.
    if (path.isEmpty())
        return false;
    const QrMatrix& m = view->matrix();
    // The image side is kQrModulePx per module, quiet zone included, so the saved code always has
    // whole-pixel modules.
    const int side = kQrModulePx * (m.size + 2 * kQrQuietModules);
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    drawQrCode(painter, image.rect(), m);
    painter.end();
    QString error;
    // saveQrPng fills error, which is shown under the path.
    if (!saveQrPng(image, path, &error)) {
        QMessageBox::warning(parent, ui("DM_UI_QR_SAVE_FAILED"), path + QStringLiteral("\n") + error);
        return false;
    }
    return true;
}

ObjectDataWindow::ObjectDataWindow(std::function<ObjectData()> source, QWidget* parent)
    : QDialog(parent)
    , source_(std::move(source))
{
    setObjectName(QStringLiteral("Tandroidscreen"));
    idCaption_ = new QLabel;
    id_ = plainLabel("id_label");
    keyCaption_ = new QLabel;
    key_ = plainLabel("tcp_code");
    ipCaption_ = new QLabel;
    ip_ = plainLabel("ip_adress");
    siteCaption_ = new QLabel;
    site_ = plainLabel("site_name");
    phoneCaption_ = new QLabel;
    phone_ = plainLabel("modem_tel_code");
    bridge_ = new QCheckBox;
    bridge_->setObjectName(QStringLiteral("bridge_check"));
    bridge_->setEnabled(false); // shows the setting; changed on its page
    masked_ = new QLabel;
    masked_->setWordWrap(true);
    code_ = new QrCodeView;
    code_->setObjectName(QStringLiteral("kodqr"));
    show_ = new QPushButton;
    show_->setObjectName(QStringLiteral("showSecrets"));
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("saveCode"));
    print_ = new QPushButton;
    print_->setObjectName(QStringLiteral("printCode"));
    close_ = new QPushButton;
    close_->setObjectName(QStringLiteral("id_code"));

    auto* form = new QFormLayout;
    form->addRow(idCaption_, id_);
    form->addRow(keyCaption_, key_);
    form->addRow(ipCaption_, ip_);
    form->addRow(siteCaption_, site_);
    form->addRow(phoneCaption_, phone_);
    form->addRow(QString(), bridge_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(show_);
    buttons->addWidget(save_);
    buttons->addWidget(print_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(masked_);
    v->addWidget(code_, 0, Qt::AlignHCenter);
    v->addLayout(buttons);

    connect(show_, &QPushButton::clicked, this, &ObjectDataWindow::reveal);
    // Saving offers a default file name, and printing uses the window title and the site name as
    // the code's caption.
    connect(save_, &QPushButton::clicked, this,
            [this] { saveCodeImage(this, code_, QStringLiteral("object-data.png")); });
    connect(print_, &QPushButton::clicked, this, [this] {
        printCodesWithDialog(this, windowTitle(), {{code_, site_->text()}});
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    retranslate();
}

void ObjectDataWindow::retranslate()
{
    setWindowTitle(ui("DM_UI_QR_OBJECT_TITLE"));
    idCaption_->setText(ui("DM_UI_BOARD_ID"));
    keyCaption_->setText(ui("DM_UI_QR_TCP_KEY"));
    ipCaption_->setText(ui("DM_UI_QR_IP"));
    siteCaption_->setText(ui("DM_UI_QR_SITE"));
    phoneCaption_->setText(ui("DM_UI_QR_SIM_NUMBER"));
    bridge_->setText(ui("DM_UI_QR_BRIDGE"));
    masked_->setText(ui("DM_UI_QR_MASKED"));
    code_->setToolTip(ui("DM_UI_QR_SCAN_HINT"));
    show_->setText(ui("DM_UI_SHOW_SECRET"));
    save_->setText(ui("DM_UI_QR_SAVE"));
    print_->setText(ui("DM_UI_QR_PRINT"));
    // The Close text comes from a temporary standard button box, so it matches Qt's own text for
    // that button.
    close_->setText(QDialogButtonBox(QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text());
    // Refreshes only while visible, since data_ is loaded in showEvent.
    if (isVisible())
        refresh();
}

void ObjectDataWindow::showEvent(QShowEvent* e)
{
    // Every show starts masked and reloads data from the source. Without a source, the fields come
    // from an empty ObjectData.
    revealed_ = false;
    data_ = source_ ? source_() : ObjectData{};
    refresh();
    QDialog::showEvent(e);
}

void ObjectDataWindow::reveal()
{
    revealed_ = true;
    refresh();
}

void ObjectDataWindow::refresh()
{
    // Works on a copy, so the display substitutions below never change data_.
    PairingData d = data_.pairing;
    if (d.ipAddress.empty())
        d.ipAddress = ui("IDS_354").toStdString();
    const QString boardId = d.boardId.empty() ? QStringLiteral("???") : QString::fromStdString(d.boardId);
    id_->setText(revealed_ ? boardId : kMask);
    key_->setText(revealed_ ? QString::fromStdString(d.tcpKey) : kMask);
    ip_->setText(QString::fromStdString(d.ipAddress));
    site_->setText(QString::fromStdString(d.objectName));
    phone_->setText(QString::fromStdString(d.simNumber));
    bridge_->setChecked(data_.bridgeEnabled);
    // The code carries the key and the board ID: drawn only when shown.
    code_->setText(revealed_ ? pairingText(d) : std::string());
    // Masked: show is enabled, while save and print are disabled, because the code is empty. Once
    // revealed, the window stays revealed until it is shown again.
    masked_->setVisible(!revealed_);
    show_->setEnabled(!revealed_);
    save_->setEnabled(revealed_);
    print_->setEnabled(revealed_);
}

StoreLinksWindow::StoreLinksWindow(std::string googlePlay, std::string appStore, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TAPKQRForm"));
    android_ = new QrCodeView;
    android_->setObjectName(QStringLiteral("kodqrAndroid"));
    // The store codes are encoded once here. retranslate never touches them.
    android_->setText(googlePlay);
    ios_ = new QrCodeView;
    ios_->setObjectName(QStringLiteral("kodQRIOS"));
    ios_->setText(appStore);
    print_ = new QPushButton;
    print_->setObjectName(QStringLiteral("printCode"));
    close_ = new QPushButton;
    auto* codes = new QHBoxLayout;
    // The captions are fixed store names and are not translated. The print button uses the same
    // names.
    for (auto [view, label] : {std::pair{android_, "Google Play"}, std::pair{ios_, "App Store"}}) {
        auto* col = new QVBoxLayout;
        col->addWidget(view);
        auto* l = new QLabel(QLatin1String(label));
        l->setAlignment(Qt::AlignHCenter);
        col->addWidget(l);
        codes->addLayout(col);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* v = new QVBoxLayout(this);
    v->addLayout(codes);
    v->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, [this] {
        printCodesWithDialog(this, windowTitle(),
                             {{android_, QStringLiteral("Google Play")}, {ios_, QStringLiteral("App Store")}});
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    retranslate();
}

void StoreLinksWindow::retranslate()
{
    setWindowTitle(ui("DM_UI_QR_STORES_TITLE"));
    android_->setToolTip(ui("DM_UI_QR_STORE_HINT"));
    ios_->setToolTip(ui("DM_UI_QR_STORE_HINT"));
    print_->setText(ui("DM_UI_QR_PRINT"));
    close_->setText(QDialogButtonBox(QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text());
}

} // namespace dm::app
