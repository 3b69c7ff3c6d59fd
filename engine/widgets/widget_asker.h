#pragma once
// The questions of the programs, asked with real widgets: QMessageBox,
// QFileDialog and QMenu. Installed once at start-up with WidgetAsker::install().

#include "engine/ask.h"

class QMenu;
class QWidget;

namespace koral {

class WidgetAsker : public Asker
{
public:
    // Installs a process-wide WidgetAsker (safe to call more than once).
    static void install();

    int message(const MessageRequest& request) override;
    int choice(const ChoiceRequest& request) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;
    int popup(const PopupMenu& menu, const QPoint& at) override;

    // The QMenu for a popup text; each action's data is its item number.
    static QMenu* buildMenu(const PopupMenu& menu, QWidget* parent = nullptr);
    // The filter text QFileDialog takes: "All Files (*)".
    static QString dialogFilter(const FileRequest& request);
};

} // namespace koral
