// dravalon-manager: the window program.
#include "app/shell/BenchProbe.h"
#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QPainter>
#include <QSplashScreen>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

QPixmap splashPixmap()
{
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(460, 200) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(QColor(0x1b, 0x3a, 0x4b));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 40, 460, 60), Qt::AlignCenter, QStringLiteral("DravalonManager"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 110, 460, 30), Qt::AlignCenter, QStringLiteral("v" DM_VERSION_STRING));
    return pm;
}

// Measuring hooks of bench/window_start.sh (DM_BENCH=paint|rss).

class FirstPaint : public QObject {
public:
    explicit FirstPaint(dm::app::MainWindow& w) : w_(w) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            dm::bench::printPaintTime();
            QTimer::singleShot(0, &w_, [this] {
                w_.setCloseWithoutAsking(true);
                w_.close();
            });
        }
        return false;
    }

private:
    dm::app::MainWindow& w_;
    bool seen_ = false;
};

void installBenchHooks(dm::app::MainWindow& w)
{
    const QByteArray mode = qgetenv("DM_BENCH");
    if (mode == "paint") {
        w.installEventFilter(new FirstPaint(w));
    } else if (mode == "rss") {
        // Connected to the virtual panel, a few status polls later.
        QObject::connect(&w, &dm::app::MainWindow::sessionConnected, &w, [&w] {
            // DM_BENCH_SECONDS: how long to stay connected before measuring.
            const int seconds = qEnvironmentVariableIntValue("DM_BENCH_SECONDS");
            QTimer::singleShot(seconds > 0 ? seconds * 1000 : 3000, &w, [&w] {
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("rss_kb %ld\ncpu_ms %lld\n", dm::bench::rssKb(),
                            static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000);
                std::fflush(stdout);
                w.setCloseWithoutAsking(true);
                w.close();
            });
        });
        QTimer::singleShot(0, &w, [&w] { w.connectCommand(); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravalon Manager"));
    QApplication::setApplicationVersion(QStringLiteral(DM_VERSION_STRING));

    QSplashScreen splash(splashPixmap());
    splash.show();
    app.processEvents();

    dm::app::MainWindow window;
    installBenchHooks(window);
    window.show();
    // A configuration file named on the command line (or by a file manager) opens at once.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-')))
        QTimer::singleShot(0, &window, [&window, path = args.at(1)] { window.openPath(path); });
    // The splash covers the loading; finish() would wait for the window to
    // be exposed, which some platforms never report.
    splash.close();
    return app.exec();
}
