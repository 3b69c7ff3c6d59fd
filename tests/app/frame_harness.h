#pragma once
// What the frame tests of both programs share: a frame whose commands are
// logged instead of carried out, a fake child window for the browse buttons,
// and walks over the menu tree and toolbar.

#include "engine/launcher.h"
#include "engine/widgets/frame_base.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <set>

namespace koral::test {

struct Row
{
    QString path; // menu titles and item text joined by " > "; "-" is a separator
    QString help;
    QString effect; // "menu" for a menu or submenu itself
};

class LoggingRunner final : public ProgramRunner
{
public:
    explicit LoggingRunner(QStringList* log) : m_log(log) {}
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString&) override
    {
        QStringList parts{program};
        parts += arguments;
        m_log->append(QStringLiteral("run ") + parts.join(QLatin1Char('|')));
        return false;
    }

private:
    QStringList* m_log;
};

inline QString standardName(StandardAction action)
{
    switch (action) {
    case StandardAction::PrintSetup:
        return QStringLiteral("printSetup");
    case StandardAction::Close:
        return QStringLiteral("close");
    case StandardAction::Tile:
        return QStringLiteral("tile");
    case StandardAction::Cascade:
        return QStringLiteral("cascade");
    case StandardAction::Copy:
        return QStringLiteral("copy");
    case StandardAction::Paste:
        return QStringLiteral("paste");
    }
    return {};
}

// The frame with every outcome of a command written to a log.
template <class Frame> class LoggedFrame final : public Frame
{
public:
    LoggedFrame() : m_runner(&log)
    {
        Launcher::setRunner(&m_runner);
        this->setProcedureStarter([this](const QString& name) { log << "start " + name; });
        this->setProcedureCaller([this](const QString& name) { log << "call " + name; });
    }
    ~LoggedFrame() override { Launcher::setRunner(nullptr); }

    QStringList log;

protected:
    void perform(StandardAction action) override { log << "standard " + standardName(action); }
    void redisplay() override { log << QStringLiteral("redisplay"); }

private:
    LoggingRunner m_runner;
};

// A list window as the frame sees it.
class FakeBrowseWindow : public QWidget, public BrowseTarget
{
public:
    explicit FakeBrowseWindow(std::set<int> enabled = {}) : m_enabled(std::move(enabled)) {}
    bool isBrowseButtonEnabled(int id) const override { return m_enabled.count(id) > 0; }
    QString browseButtonText(int id) const override { return m_titles.value(id); }
    void browseButtonPressed(int id) override { pressed.push_back(id); }

    void setEnabledButtons(std::set<int> enabled)
    {
        m_enabled = std::move(enabled);
        notifyBrowseButtonsChanged();
    }
    void setTitle(int id, const QString& title)
    {
        m_titles[id] = title;
        notifyBrowseButtonsChanged();
    }
    std::vector<int> pressed;

private:
    std::set<int> m_enabled;
    QMap<int, QString> m_titles;
};

inline void flatten(QMenu* menu, const QString& path,
                    std::vector<std::pair<QString, QAction*>>& out)
{
    for (QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            out.emplace_back(path + QStringLiteral(" > -"), action);
            continue;
        }
        const QString here = path + QStringLiteral(" > ") + action->text();
        out.emplace_back(here, action);
        if (action->menu())
            flatten(action->menu(), here, out);
    }
}

// Every menu, submenu, item and separator of the menu bar, in order.
inline std::vector<std::pair<QString, QAction*>> menuTree(QMenuBar* bar)
{
    std::vector<std::pair<QString, QAction*>> out;
    for (QAction* action : bar->actions()) {
        out.emplace_back(action->text(), action);
        flatten(action->menu(), action->text(), out);
    }
    return out;
}

inline QAction* findMenuAction(QMenuBar* bar, const QString& path)
{
    for (const auto& [p, action] : menuTree(bar))
        if (p == path)
            return action;
    return nullptr;
}

// What triggering the action logs, joined by "; ".
template <class Frame> QString effectOf(LoggedFrame<Frame>& frame, QAction* action)
{
    if (action->menu())
        return QStringLiteral("menu");
    frame.log.clear();
    action->trigger();
    return frame.log.join(QStringLiteral("; "));
}

} // namespace koral::test
