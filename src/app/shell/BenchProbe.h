// What bench/window_start.sh reads from a window program: the wall-clock time
// of its first paint and its resident memory. Shared by dravalon-manager and
// the bare window it is compared with, so both are measured alike.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdio>
#include <ctime>

namespace dm::bench {

// "paint_ns N": the script subtracts its own start time.
inline void printPaintTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::printf("paint_ns %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fflush(stdout);
}

inline long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace dm::bench
