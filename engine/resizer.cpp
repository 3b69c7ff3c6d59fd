#include "engine/resizer.h"

#include <algorithm>

namespace koral {

namespace {

// Positions are worked out in hundred-millionths: a whole number n is n * 1e8,
// a scale of four decimals times a whole number stays exact.
constexpr qint64 Whole = resize::ScaleOne * resize::ScaleOne;

qint64 roundDiv(qint64 value, qint64 divisor)
{
    const qint64 half = divisor / 2;
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

struct Span
{
    int pos;
    int extent;
};

// One axis of a control's box. `strategy` is in the horizontal codes
// (1 keep, 2 distance from the far edge, 4 scale, 8 centre, 16 automatic).
Span placeAxis(int pos, int extent, int windowOpening, int windowNow, qint64 scale, bool keepExtent,
               quint16 strategy)
{
    const qint64 scaledPos = qint64(pos) * scale * resize::ScaleOne;
    Span out{int(roundDiv(scaledPos, Whole)),
             keepExtent ? extent : int(roundDiv(qint64(extent) * scale * resize::ScaleOne, Whole))};

    if (strategy == resize::AutoX) {
        // Anchored to whichever edge is nearer, judged from the opening boxes.
        strategy =
            (windowOpening - pos - extent) < pos ? resize::KeepRightDistance : resize::ScaleX;
    }
    if (scale == resize::ScaleOne) {
        return out;
    }
    switch (strategy) {
    case resize::KeepX:
        out.pos = pos;
        break;
    case resize::KeepRightDistance: {
        const qint64 distance = qint64(windowOpening - pos);
        const qint64 moved = keepExtent ? distance * Whole : distance * scale * resize::ScaleOne;
        out.pos = int(roundDiv(qint64(windowNow) * Whole - moved, Whole));
        break;
    }
    case resize::ScaleX:
        out.pos = keepExtent ? pos : int(roundDiv(scaledPos, Whole));
        break;
    case resize::CentreX: {
        // offset = pos - opening / 2, kept in units of one half
        const qint64 offsetHalves = 2 * qint64(pos) - windowOpening;
        const qint64 offset =
            keepExtent ? offsetHalves * (Whole / 2) : offsetHalves * scale * (resize::ScaleOne / 2);
        out.pos = int(roundDiv(qint64(windowNow) * (Whole / 2) + offset, Whole));
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace

Resizer::Resizer(ResizerWindow& window) : m_window(window) {}

void Resizer::applyMode(int mode, ResizerEntry& entry)
{
    entry.horizontal = 0;
    entry.vertical = 0;
    entry.flags = 0;
    if (mode != 2) {
        return;
    }
    switch (entry.kind) {
    case ControlKind::Entry:
    case ControlKind::Combo:
    case ControlKind::Spin:
    case ControlKind::DropCombo:
        entry.flags = resize::KeepHeight;
        break;
    case ControlKind::Button:
        entry.horizontal = resize::AutoX;
        entry.vertical = resize::AutoY;
        entry.flags = resize::KeepWidth | resize::KeepHeight;
        break;
    case ControlKind::Check:
    case ControlKind::Radio:
        entry.flags = resize::KeepWidth | resize::KeepHeight;
        break;
    default:
        break;
    }
}

void Resizer::record(int mode)
{
    m_entries.clear();
    m_opening = m_window.windowBox();
    m_last = m_opening;
    for (int control = m_window.firstControl(); control <= m_window.lastControl(); ++control) {
        const ControlKind kind = m_window.controlKind(control);
        if (kind == ControlKind::None || kind == ControlKind::Menu ||
            kind == ControlKind::MenuItem) {
            continue;
        }
        ResizerEntry entry;
        entry.control = control;
        entry.kind = kind;
        entry.opening = m_window.controlBox(control);
        applyMode(mode, entry);
        m_entries.append(entry);
    }
    std::stable_sort(
        m_entries.begin(), m_entries.end(),
        [](const ResizerEntry& a, const ResizerEntry& b) { return a.control < b.control; });
}

qint64 Resizer::scale(int newExtent, int openingExtent)
{
    // A window recorded before it had a size cannot be scaled against; it
    // keeps its controls as they are on that axis.
    if (openingExtent <= 0) {
        return resize::ScaleOne;
    }
    return roundDiv(qint64(newExtent) * resize::ScaleOne, openingExtent);
}

QRect Resizer::place(const ResizerEntry& entry, const QRect& opening, const QRect& current,
                     qint64 xScale, qint64 yScale)
{
    const QRect& box = entry.opening;
    const Span x = placeAxis(box.x(), box.width(), opening.width(), current.width(), xScale,
                             entry.flags & resize::KeepWidth, entry.horizontal);
    const Span y = placeAxis(box.y(), box.height(), opening.height(), current.height(), yScale,
                             entry.flags & resize::KeepHeight, quint16(entry.vertical / 256));
    return QRect(x.pos, y.pos, x.extent, y.extent);
}

void Resizer::resize()
{
    const QRect box = m_window.windowBox();
    if (box.width() == m_last.width() && box.height() == m_last.height()) {
        return;
    }
    m_last = box;
    const qint64 xScale = scale(box.width(), m_opening.width());
    const qint64 yScale = scale(box.height(), m_opening.height());

    const int before = m_window.deferMoves(int(m_entries.size()));
    for (const ResizerEntry& entry : m_entries) {
        const bool naturalWidth = entry.kind == ControlKind::String && entry.opening.width() == 1;
        m_window.moveControl(entry.control, place(entry, m_opening, box, xScale, yScale),
                             naturalWidth);
    }
    if (before < 0) {
        m_window.setDeferredMoves(before);
    }
}

void Resizer::free()
{
    m_entries.clear();
}

} // namespace koral
