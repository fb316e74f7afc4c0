// Switching the input page between inputs 1 to 32, as a user clicking down
// the list: the time from the selection to the page painted with the new
// input, per switch. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.   dm_bench_input_switch [rounds]
#include "app/pages/InputEditorPage.h"
#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace dm;
using namespace dm::app;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir cfg;
    MainWindowOptions o;
    o.settingsPath = cfg.filePath(QStringLiteral("config.ini"));
    o.usbLister = [] { return QList<PortEntry>{}; };
    MainWindow w(o);
    w.resize(1100, 720);
    w.show();
    auto* page = qobject_cast<InputEditorPage*>(w.page("config.inputs"));
    w.showPage(page->objectName());
    QApplication::processEvents();

    std::vector<double> ms;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        for (int n = 1; n <= 32; ++n) {
            t.start();
            page->inputList()->setCurrentRow(n - 1); // the user's click
            page->repaint();                         // drawn with the new input
            QApplication::processEvents();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    std::printf("input switch: %zu switches  median %.2f ms  p90 %.2f ms  max %.2f ms  (goal < 16 ms)\n", ms.size(),
                at(0.5), at(0.9), ms.back());
    w.setCloseWithoutAsking(true);
    w.close();
    return 0;
}
