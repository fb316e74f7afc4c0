// The mobile application's QR code windows opened from the main window's
// menu: the object data code holds the key and the board ID, so they and the
// code stay hidden until "Pokaż"; every code drawn is read back by zbarimg.
#include "app/dialogs/MobileQrWindows.h"
#include "app/pages/ConnectionPage.h"
#include "app/shell/MainWindow.h"

#include "core/config/editors/CommEditors.h"
#include "core/mobile/QrCode.h"

#include "PageTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <optional>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// What zbarimg reads from an image file, as bytes (one line a code); nullopt
// when it finds no code.
// (-Sbinary: the bytes exactly, but then no line ends between codes.)
std::optional<QByteArray> decodeFile(const QString& path, bool binary = true)
{
    const QByteArray cmd = "zbarimg --raw -q " + QByteArray(binary ? "-Sbinary '" : "'") + path.toLocal8Bit() + "' 2>/dev/null";
    FILE* f = ::popen(cmd.constData(), "r");
    if (!f)
        return std::nullopt;
    QByteArray out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, static_cast<qsizetype>(n));
    if (::pclose(f) != 0)
        return std::nullopt;
    return out;
}

// What zbarimg reads from the widget as it is drawn on the screen.
std::optional<QByteArray> decodeWidget(QWidget* w, const QString& path)
{
    if (!w->grab().save(path, "PNG"))
        return std::nullopt;
    return decodeFile(path);
}

// The codes zbarimg finds on an image, one line a code, in any order.
QSet<QByteArray> codesOn(const QString& path)
{
    QSet<QByteArray> codes;
    if (const auto out = decodeFile(path, false))
        for (const QByteArray& line : out->split('\n'))
            if (!line.isEmpty())
                codes.insert(line);
    return codes;
}

QAction* action(QWidget& w, const char* name)
{
    for (QAction* a : w.findChildren<QAction*>())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

} // namespace

class TestMobileQr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void objectDataHiddenUntilShown()
    {
        auto w = makePageWindow(dir_);
        editors::GsmState gsm = editors::showGsm(w->config().records());
        gsm.objectName = "Sklep Łódź";
        gsm.simNumber = "+48600100200";
        gsm.serverEnabled = true;
        QVERIFY(editors::storeGsm(gsm, w->config().records()).empty());
        w->connectionPage()->tcpKeyField()->setText(QStringLiteral("TcpK3yTcpK3y0001"));
        w->connectionPage()->boardIdField()->setText(QStringLiteral("B0ard1D0123456789"));
        const QString boardId = w->connectionPage()->boardIdField()->text();

        QAction* open = action(*w, "appsettings");
        QVERIFY(open);
        open->trigger();
        auto* win = w->findChild<ObjectDataWindow*>(QStringLiteral("Tandroidscreen"));
        QVERIFY(win && win->isVisible());
        auto label = [win](const char* name) { return win->findChild<QLabel*>(QLatin1String(name))->text(); };
        const QString path = dir_.filePath(QStringLiteral("code.png"));

        for (int showing = 0; showing < 2; ++showing) {
            QVERIFY(!label("tcp_code").contains(QStringLiteral("TcpK3y")));
            QVERIFY(!label("id_label").contains(boardId));
            QCOMPARE(label("site_name"), QStringLiteral("Sklep Łódź"));
            QCOMPARE(label("modem_tel_code"), QStringLiteral("+48600100200"));
            QVERIFY(win->findChild<QCheckBox*>(QStringLiteral("bridge_check"))->isChecked());
            QVERIFY(!decodeWidget(win->code(), path)); // no code to scan yet
            QVERIFY(!win->findChild<QPushButton*>(QStringLiteral("printCode"))->isEnabled());

            QTest::mouseClick(win->findChild<QPushButton*>(QStringLiteral("showSecrets")), Qt::LeftButton);
            QCOMPARE(label("tcp_code"), QStringLiteral("TcpK3yTcpK3y0001"));
            QCOMPARE(label("id_label"), boardId);
            QVERIFY(win->findChild<QPushButton*>(QStringLiteral("printCode"))->isEnabled());
            // No status from a panel yet: the address field says so.
            const QByteArray expected = "TcpK3yTcpK3y0001;+48600100200;" + boardId.toLatin1() + ";"
                                        + label("ip_adress").toLatin1() + ";Sklep \xA3\xF3" "d\x9F";
            QVERIFY(!label("ip_adress").isEmpty());
            QCOMPARE(decodeWidget(win->code(), path), std::optional<QByteArray>(expected));

            // Shown again: hidden again.
            win->close();
            open->trigger();
        }
    }

    void objectDataWithEverythingEmpty()
    {
        ObjectDataWindow win([] { return ObjectData{}; });
        win.show();
        win.reveal();
        QCOMPARE(win.findChild<QLabel*>(QStringLiteral("id_label"))->text(), QStringLiteral("???"));
        const QByteArray none = win.findChild<QLabel*>(QStringLiteral("ip_adress"))->text().toLatin1();
        QCOMPARE(decodeWidget(win.code(), dir_.filePath(QStringLiteral("empty.png"))),
                 std::optional<QByteArray>(";;;" + none + ";"));
    }

    void storeLinks()
    {
        auto w = makePageWindow(dir_);
        QAction* open = action(*w, "QRCodeAPKButton");
        QVERIFY(open);
        open->trigger();
        auto* win = w->findChild<StoreLinksWindow*>(QStringLiteral("TAPKQRForm"));
        QVERIFY(win && win->isVisible());
        QCOMPARE(decodeWidget(win->androidCode(), dir_.filePath(QStringLiteral("a.png"))),
                 std::optional<QByteArray>(QByteArray(kDefaultGooglePlayUrl.data(), kDefaultGooglePlayUrl.size())));
        QCOMPARE(decodeWidget(win->iosCode(), dir_.filePath(QStringLiteral("i.png"))),
                 std::optional<QByteArray>(QByteArray(kDefaultAppStoreUrl.data(), kDefaultAppStoreUrl.size())));
    }

    // The printed sheet carries both codes, readable: painted on an image,
    // and printed to a PDF that is rendered back to pixels.
    void printing()
    {
        const QByteArray play(kDefaultGooglePlayUrl.data(), kDefaultGooglePlayUrl.size());
        const QByteArray apple(kDefaultAppStoreUrl.data(), kDefaultAppStoreUrl.size());
        StoreLinksWindow win{std::string(kDefaultGooglePlayUrl), std::string(kDefaultAppStoreUrl)};
        win.show();
        const std::vector<PrintedCode> codes = {{win.androidCode(), QStringLiteral("Google Play")},
                                                {win.iosCode(), QStringLiteral("App Store")}};
        QImage sheet(1240, 1754, QImage::Format_RGB32); // A4 at 150 dpi
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            paintCodeSheet(p, sheet.rect(), 150, win.windowTitle(), codes);
        }
        const QString sheetPath = dir_.filePath(QStringLiteral("sheet.png"));
        QVERIFY(sheet.save(sheetPath));
        QCOMPARE(codesOn(sheetPath), (QSet<QByteArray>{play, apple}));

        const QString pdf = dir_.filePath(QStringLiteral("codes.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(printCodes(printer, win.windowTitle(), codes));
        }
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        f.close();
        const QString rendered = dir_.filePath(QStringLiteral("codes.png"));
        QCOMPARE(QProcess::execute(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                                          QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                                          QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r150"),
                                                          QStringLiteral("-o"), rendered, pdf}),
                 0);
        QCOMPARE(codesOn(rendered), (QSet<QByteArray>{play, apple}));

        // "Drukuj" asks for the printer first; cancelled, nothing is printed.
        bool asked = false;
        onModal<QPrintDialog>([&asked](QPrintDialog* d) {
            asked = true;
            d->reject();
        });
        win.findChild<QPushButton*>(QStringLiteral("printCode"))->click();
        QVERIFY(asked);
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestMobileQr)
#include "tst_mobileqr.moc"
