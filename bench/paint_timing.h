#pragma once
// What the benchmarks of windows share: the resident memory, messages on the
// standard error output, timing an action to the paint of a view, taking
// turns and medians.

#include "data/message_presenter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <vector>

namespace koral::bench {

inline long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Messages go to the standard error output.
struct PrintedMessages : MessagePresenter
{
    int present(const MessageRequest& r) override
    {
        std::fprintf(stderr, "message %s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        return r.defaultButton;
    }
    void halt(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// Counts the paints of a view's rows.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Microseconds from the start of action until the event loop has painted
// the view (negative when nothing was painted within timeoutMs); what the
// action posted beyond the paint is handled afterwards, untimed.
inline double toPaint(PaintCounter& counter, const std::function<void()>& action,
                      int timeoutMs = 2000)
{
    QCoreApplication::processEvents();
    const int before = counter.paints;
    QElapsedTimer t;
    t.start();
    action();
    while (counter.paints == before && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents();
    const double us = t.nsecsElapsed() / 1000.0;
    QCoreApplication::processEvents();
    return counter.paints == before ? -us : us;
}

// Both sides of a round, taking turns at going first: `ours` in the even
// rounds, `theirs` in the odd ones.
inline void inTurns(int round, const std::function<void()>& ours,
                    const std::function<void()>& theirs)
{
    if (round % 2) {
        theirs();
        ours();
    } else {
        ours();
        theirs();
    }
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace koral::bench
