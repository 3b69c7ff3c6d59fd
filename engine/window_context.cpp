#include "engine/window_context.h"

#include <atomic>

namespace koral {

namespace {
std::atomic<int> lastContextId{0};
}

bool keycode::isRightButton(int code)
{
    return code == MouseRight || code == MouseRightDouble;
}

WindowContext::WindowContext(Edition edition)
    : m_id(++lastContextId), m_data(std::make_unique<DataContext>(edition))
{}

std::shared_ptr<WindowContext> WindowContext::create(Edition edition)
{
    return std::shared_ptr<WindowContext>(new WindowContext(edition));
}

void WindowContext::setKey(int code, QChar character)
{
    m_keyCode = code;
    m_keyChar = character;
}

} // namespace koral
