// The yardstick of the window benchmark: a bare Qt Widgets main window with a
// menu, a toolbar and a status bar, started and measured the same way.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <ctime>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen && o->isWidgetType()) {
            seen = true;
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            std::printf("paint_ns %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return false;
    }
    bool seen = false;
};

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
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
            std::printf("rss_kb %ld\n", rssKb());
            QApplication::quit();
        });
    w.show();
    return app.exec();
}
