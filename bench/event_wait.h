#pragma once
// Lets the event loop run for a while, as the pictures and benchmarks of the
// windows need between their steps.

#include <QEventLoop>
#include <QTimer>

namespace koral::bench {

inline void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace koral::bench
