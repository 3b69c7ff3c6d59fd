#pragma once
// An icon from a file that is read the first time it is drawn, measured or
// asked whether it is empty: a frame adds its icons to buttons and menus
// before anything is shown, and reading every drawing then would read each
// one twice (once to check it, once to draw it). Drawn, it is the icon the
// file makes in every mode, state and size.

#include <QIcon>
#include <QString>

namespace koral {

QIcon deferredIcon(const QString& fileName);

} // namespace koral
