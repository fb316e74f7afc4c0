// The QR codes the mobile application scans: the object data window (the
// data the application needs to reach this panel) and the store links window.
#pragma once

#include "core/mobile/QrCode.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;

namespace dm::app {

// One QR code, drawn to fill the widget (centred, with its light border).
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(QWidget* parent = nullptr);
    void setText(const std::string& utf8);
    const std::string& text() const { return text_; }
    const QrMatrix& matrix() const { return matrix_; }
    QSize sizeHint() const override { return {333, 281}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string text_;
    QrMatrix matrix_;
};

struct ObjectData {
    PairingData pairing;        // ipAddress empty: the panel reported none
    bool bridgeEnabled = false; // remote access through the relay server
};

// The key, the board ID and the code that carries them stay hidden until
// "Pokaż", on every showing.
class ObjectDataWindow : public QDialog {
    Q_OBJECT
public:
    ObjectDataWindow(std::function<ObjectData()> source, QWidget* parent = nullptr);
    void retranslate();
    bool revealed() const { return revealed_; }
    void reveal();
    QrCodeView* code() const { return code_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    std::function<ObjectData()> source_;
    ObjectData data_;
    bool revealed_ = false;
    QLabel* idCaption_;
    QLabel* id_;
    QLabel* keyCaption_;
    QLabel* key_;
    QLabel* ipCaption_;
    QLabel* ip_;
    QLabel* siteCaption_;
    QLabel* site_;
    QLabel* phoneCaption_;
    QLabel* phone_;
    QCheckBox* bridge_;
    QLabel* masked_;
    QrCodeView* code_;
    QPushButton* show_;
    QPushButton* save_;
    QPushButton* print_;
    QPushButton* close_;
};

class StoreLinksWindow : public QDialog {
    Q_OBJECT
public:
    StoreLinksWindow(std::string googlePlay, std::string appStore, QWidget* parent = nullptr);
    void retranslate();
    QrCodeView* androidCode() const { return android_; }
    QrCodeView* iosCode() const { return ios_; }

private:
    QrCodeView* android_;
    QrCodeView* ios_;
    QPushButton* print_;
    QPushButton* close_;
};

// A code on paper with the text printed under it.
struct PrintedCode {
    const QrCodeView* view;
    QString caption;
};
// The sheet: the title at the top, the codes side by side under it, each
// 60 mm wide with its caption; `area` is the page's printable rectangle and
// `dpi` the device's resolution.
void paintCodeSheet(QPainter& painter, const QRect& area, int dpi, const QString& title,
                    const std::vector<PrintedCode>& codes);
// Prints the sheet on `printer` (already set up); false when the printer
// could not start.
bool printCodes(QPrinter& printer, const QString& title, const std::vector<PrintedCode>& codes);
// "Drukuj": the print dialog, then the sheet; a message box when printing fails.
void printCodesWithDialog(QWidget* parent, const QString& title, const std::vector<PrintedCode>& codes);

// Saves what a code view shows as PNG (asks for the file); false on failure
// or cancel, with a message box on failure.
bool saveCodeImage(QWidget* parent, const QrCodeView* view, const QString& defaultName);

} // namespace dm::app
