#pragma once
// MAIN of krfloppy, the viewer edition: the full edition's frame with the
// catalogue's commands only.

#include "engine/widgets/frame_base.h"

namespace koral {

class ViewerFrame : public FrameBase
{
    Q_OBJECT
public:
    explicit ViewerFrame(QWidget* parent = nullptr);

    static std::vector<MenuTable> menus();
    static std::vector<ToolEntry> tools();

    static std::vector<MenuEntry> fileMenu();
    static std::vector<MenuEntry> dataMenu();
    static std::vector<MenuEntry> toolsMenu();
    static std::vector<MenuEntry> externalMenu();
};

} // namespace koral
