#pragma once
// MAIN of koral, the full edition: the frame holding every other window, its
// menus, toolbar and status bar.

#include "engine/widgets/frame_base.h"

namespace koral {

class MainFrame : public FrameBase
{
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);

    // The declarations the frame is built from, one table per menu.
    static std::vector<MenuTable> menus();
    static std::vector<ToolEntry> tools();

    static std::vector<MenuEntry> fileMenu();
    static std::vector<MenuEntry> backupMenu();
    static std::vector<MenuEntry> dataMenu();
    static std::vector<MenuEntry> emailMenu();
    static std::vector<MenuEntry> toolsMenu();
    static std::vector<MenuEntry> dictionariesMenu();
    static std::vector<MenuEntry> externalMenu();
};

} // namespace koral
