#pragma once
// Window contexts. Every list, tree and utility window runs "on a thread of
// its own": it has its own record buffer of every file and its own key save
// buffers. Widgets all live on the GUI thread, so such a thread is a
// WindowContext rather than an OS thread. A window called on its caller's
// thread (forms, lookups, the calendar) shares the caller's context, which is
// how a lookup hands its chosen record back in the buffers.
//
// A context also keeps what the window service keeps per thread: the key code
// of the current event (a key can be set on the user's behalf).

#include "data/data_context.h"

#include <memory>
#include <QtGlobal>

namespace koral {

// Key codes of the current event: Qt::Key values combined with
// Qt::KeyboardModifier bits (as QKeyCombination::toCombined gives them), and
// the mouse buttons below, which lie outside the range Qt uses for keys.
namespace keycode {
constexpr int None = 0;
constexpr int MouseLeft = 0x01fff001;
constexpr int MouseRight = 0x01fff002;
constexpr int MouseLeftDouble = 0x01fff003;
constexpr int MouseRightDouble = 0x01fff004;
bool isRightButton(int code);
} // namespace keycode

class WindowContext
{
public:
    // A context of its own, with a fresh DataContext for the edition.
    static std::shared_ptr<WindowContext> create(Edition edition);

    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    // The "thread number": unique in the process, never 0, never reused.
    int id() const { return m_id; }
    Edition edition() const { return m_data->edition(); }
    DataContext& data() { return *m_data; }

    // Key code and character of the current event on this context.
    int keyCode() const { return m_keyCode; }
    QChar keyChar() const { return m_keyChar; }
    void setKey(int code, QChar character = QChar());

private:
    explicit WindowContext(Edition edition);

    int m_id;
    std::unique_ptr<DataContext> m_data;
    int m_keyCode = keycode::None;
    QChar m_keyChar;
};

using WindowContextPtr = std::shared_ptr<WindowContext>;

} // namespace koral
