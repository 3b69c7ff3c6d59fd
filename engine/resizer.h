#pragma once
// The resizer every child window owns: it records the boxes of the window and
// its controls when the window opens, and on every resize moves and sizes the
// controls in proportion to the window, each by its anchoring strategies.
// This half works on plain rectangles through ResizerWindow; the widget half
// (engine/widgets/widget_resizer.h) implements that interface over real widgets.

#include <QList>
#include <QRect>
#include <QtGlobal>

namespace koral {

// Kinds of control as the window service reports them.
enum class ControlKind : qint32
{
    None = 0,
    Menu,
    MenuItem,
    String, // plain text
    Prompt,
    Entry,
    Text, // multi-line text
    Combo,
    DropCombo,
    DropList,
    Spin,
    Button,
    Check,
    Radio,
    List,
    Group,
    Sheet,
    Image,
    Progress,
    Other,
};

namespace resize {
// Horizontal strategies.
constexpr quint16 KeepX = 1;
constexpr quint16 KeepRightDistance = 2;
constexpr quint16 ScaleX = 4;
constexpr quint16 CentreX = 8;
constexpr quint16 AutoX = 16; // 2 or 4, whichever edge is nearer
// Vertical strategies (multiples of 256).
constexpr quint16 KeepY = 256;
constexpr quint16 KeepBottomDistance = 512;
constexpr quint16 ScaleY = 1024;
constexpr quint16 CentreY = 2048;
constexpr quint16 AutoY = 4096; // 512 or 1024, whichever edge is nearer
// Flags.
constexpr quint16 KeepWidth = 1;
constexpr quint16 KeepHeight = 2;

// Scale factors carry four decimal places: 10000 is exactly 1.
constexpr qint64 ScaleOne = 10000;
} // namespace resize

struct ResizerEntry
{
    qint32 control = 0;
    ControlKind kind = ControlKind::None;
    quint16 horizontal = 0;
    quint16 vertical = 0;
    quint16 flags = 0;
    QRect opening;
};

// What the resizer needs of a window. Boxes of controls are relative to the
// window's client area; the window box gives its position and client size.
class ResizerWindow
{
public:
    virtual ~ResizerWindow() = default;
    virtual QRect windowBox() const = 0;
    virtual int firstControl() const = 0;
    virtual int lastControl() const = 0;
    virtual ControlKind controlKind(int control) const = 0;
    virtual QRect controlBox(int control) const = 0;
    // keepNaturalWidth: the control sizes its own width; only x, y and height apply.
    virtual void moveControl(int control, const QRect& box, bool keepNaturalWidth) = 0;
    // Batches the next `count` control moves; returns the setting in force before.
    virtual int deferMoves(int count) = 0;
    virtual void setDeferredMoves(int setting) = 0;
};

class Resizer
{
public:
    explicit Resizer(ResizerWindow& window);

    // At open. Mode 1: plain proportional scaling of every control. Mode 2:
    // edit controls keep their height, buttons anchor to the nearer edges and
    // keep their size, check boxes and radio buttons keep their size.
    void record(int mode);
    // On the window's resized event.
    void resize();
    // At close-down.
    void free();

    const QList<ResizerEntry>& entries() const { return m_entries; }
    QRect openingBox() const { return m_opening; }
    QRect lastBox() const { return m_last; }

    // Strategies and flags that a mode gives a control kind.
    static void applyMode(int mode, ResizerEntry& entry);
    // Scale in ten-thousandths of a new extent against the opening one.
    static qint64 scale(int newExtent, int openingExtent);
    // The box of one control for a window resized from `opening` to `current`.
    static QRect place(const ResizerEntry& entry, const QRect& opening, const QRect& current,
                       qint64 xScale, qint64 yScale);

private:
    ResizerWindow& m_window;
    QRect m_opening;
    QRect m_last;
    QList<ResizerEntry> m_entries;
};

} // namespace koral
