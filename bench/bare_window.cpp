// The yardstick of the window benchmark: a bare Qt Widgets main window with a
// menu, a toolbar and a status bar, started and measured the same way.
#include "app/shell/BenchProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen && o->isWidgetType()) {
            seen = true;
            dm::bench::printPaintTime();
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return false;
    }
    bool seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.menuBar()->addMenu(QStringLiteral("File"));
    w.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Open"));
    w.setCentralWidget(new QLabel(QStringLiteral("bare window")));
    w.statusBar()->showMessage(QStringLiteral("ready"));
    w.resize(1100, 720);
    FirstPaint fp;
    const QByteArray mode = qgetenv("DM_BENCH");
    if (mode == "paint")
        app.installEventFilter(&fp);
    if (mode == "rss")
        QTimer::singleShot(3000, &app, [] {
            std::printf("rss_kb %ld\n", dm::bench::rssKb());
            QApplication::quit();
        });
    w.show();
    return app.exec();
}
