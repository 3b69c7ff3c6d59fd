#pragma once
// What the frame tests of both programs share: a frame whose commands are
// logged instead of carried out, a fake child window for the browse buttons,
// walks over the menu tree and toolbar, and a guard that fails a test on
// every start of a procedure name that nothing answers to.

#include "catalog/catalog_procedures.h"
#include "data/counted_open.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "engine/launcher.h"
#include "engine/profile.h"
#include "engine/widgets/frame_base.h"
#include "engine/widgets/window_services.h"

#include <functional>
#include <memory>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <set>
#include <utility>

namespace koral::test {

// Collects every start or call of an unregistered procedure name that the
// window services log, from install() (in initTestCase: the test library
// installs its own handler as the tests start) while it lives. A test takes
// the names it provoked on purpose; check() fails the test on any other.
class UnknownProcedureGuard
{
public:
    UnknownProcedureGuard() = default;
    ~UnknownProcedureGuard()
    {
        if (m_installed)
            qInstallMessageHandler(s_previous);
    }
    void install()
    {
        if (!m_installed)
            s_previous = qInstallMessageHandler(&handle);
        m_installed = true;
    }
    UnknownProcedureGuard(const UnknownProcedureGuard&) = delete;
    UnknownProcedureGuard& operator=(const UnknownProcedureGuard&) = delete;

    // The names logged since the last take.
    QStringList take() { return std::exchange(names(), {}); }
    // Fails the running test when a name was logged and not taken.
    void check()
    {
        const QStringList left = take();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("started but not registered: ") +
                                            left.join(QStringLiteral(", "))));
    }

private:
    static QStringList& names()
    {
        static QStringList logged;
        return logged;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QString prefix = QLatin1String(WindowServices::UnknownProcedureMessage) + u' ';
        if (message.startsWith(prefix))
            names() << message.mid(prefix.size());
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    bool m_installed = false;
};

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

// A run as the log shows it: a bare program name by the full name found.
inline QString run(const QString& programAndArgs)
{
    QStringList parts = programAndArgs.split(QLatin1Char('|'));
    if (const QString found = Launcher::find(parts[0]); !found.isEmpty())
        parts[0] = found;
    return QStringLiteral("run ") + parts.join(QLatin1Char('|')) + QStringLiteral("; redisplay");
}

// A profile of its own whose companion-programs folder holds a stand-in
// for every slot of the menus, so that each slot runs the program of its own
// name whatever this computer has installed. For the test's lifetime.
class CompanionStandIns
{
public:
    CompanionStandIns()
    {
        m_previousProfile = Profile::application().path();
        Profile::setApplicationPath(m_home.filePath(QStringLiteral("profile.ini")));
        // Saving an item fetches its page only where a test asks for copies.
        Profile::application().setValue(QStringLiteral("Kept Pages"), QStringLiteral("KeepCopies"),
                                        QStringLiteral("0"));
        const QString folder = m_home.filePath(QStringLiteral("programs"));
        Profile::application().setValue(QStringLiteral("Folders"),
                                        QLatin1String(Launcher::CompanionKey), folder);
        QDir().mkpath(folder);
        QStringList names{"topscan",  "disksp01", "backup01", "tpsfix",   "extractr",
                          "bulkmail", "explorer", "catalog",  "write",    "notepad",
                          "calc",     "organize", "pdf01",    "word01",   "search01",
                          "dict1",    "dict2",    "dict3",    "viewer01", "printtxt",
                          "mplayer",  "spread01", "report1",  "query1",   "browser"};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("extern0%1").arg(n);
        for (const QString& name : names)
            put(name + QStringLiteral(".exe"));
        // The programs of the folder settings, too.
        for (const Folders::Folder setting : {Folders::OdbcSetup, Folders::BackupBatch}) {
            const QString name = Folders::profileKey(setting);
            put(name);
            Profile::application().setValue(QLatin1String(Folders::Section),
                                            Folders::profileKey(setting),
                                            QDir(folder).filePath(name));
        }
    }
    // An executable stand-in file of that name (again).
    void put(const QString& name) const
    {
        const QString path = QDir(folder()).filePath(name);
        QFile::remove(path);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    ~CompanionStandIns() { Profile::setApplicationPath(m_previousProfile); }
    QString folder() const { return m_home.filePath(QStringLiteral("programs")); }

    // A data folder made current for the scope, where the recording helper is
    // extern01.exe of the companion-programs folder and, planted, the data
    // folder's own extern02.exe (the companion-programs folder has none).
    // What the helper records goes to recordFile.
    struct Planted
    {
        QTemporaryDir data;
        QString before = QDir::currentPath();
        QString recordFile = data.filePath(QStringLiteral("recorded.json"));
        QString inCompanions;
        const CompanionStandIns* owner = nullptr;
        ~Planted()
        {
            owner->put(QStringLiteral("extern01.exe"));
            owner->put(QStringLiteral("extern02.exe"));
            QDir::setCurrent(before);
        }
    };
    std::unique_ptr<Planted> plant() const
    {
        auto p = std::make_unique<Planted>();
        p->owner = this;
        QDir::setCurrent(p->data.path());
        qputenv("KORAL_RECORD_ARGS_OUT", p->recordFile.toLocal8Bit());
        const QString helper = QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_record_args");
        p->inCompanions = QDir(folder()).filePath(QStringLiteral("extern01.exe"));
        QFile::remove(p->inCompanions);
        QFile::link(helper, p->inCompanions);
        QFile::link(helper, p->data.filePath(QStringLiteral("extern02.exe")));
        QFile::remove(QDir(folder()).filePath(QStringLiteral("extern02.exe")));
        return p;
    }

private:
    QTemporaryDir m_home;
    QString m_previousProfile;
};
inline QString start(const char* name)
{
    return QStringLiteral("start ") + QLatin1String(name);
}

// Writes the expected menu tree in the order the user sees it.
class MenuRows
{
public:
    void title(const QString& text, const QString& help)
    {
        m_menu = text;
        m_outer = text;
        rows.push_back({text, help, QStringLiteral("menu")});
    }
    void submenu(const QString& text, const QString& help)
    {
        item(text, help, QStringLiteral("menu"));
        m_menu = m_outer + QStringLiteral(" > ") + text;
    }
    void endSubmenu() { m_menu = m_outer; }
    void item(const QString& text, const QString& help, const QString& effect)
    {
        rows.push_back({m_menu + QStringLiteral(" > ") + text, help, effect});
    }
    void separator() { rows.push_back({m_menu + QStringLiteral(" > -"), {}, {}}); }

    std::vector<Row> rows;

private:
    QString m_menu;
    QString m_outer;
};

struct ToolRow
{
    QString name;
    QString tip;
    QString effect; // empty for the browse buttons and the copy and paste pair
};

// Within the menu bar and each menu, the items that share a mnemonic (the
// letter after a single "&"), one line per letter: "&File: S = &Setup ODBC
// drivers ... | &Copy this catalogue to a server...".
inline void collectSharedMnemonics(const QString& name, const QList<QAction*>& actions,
                                   QStringList& out)
{
    QMap<QString, QStringList> byKey;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!key.isEmpty())
            byKey[key.toString()] << a->text();
        if (a->menu())
            collectSharedMnemonics(a->text(), a->menu()->actions(), out);
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it->size() > 1)
            out << QStringLiteral("%1: %2 = %3")
                       .arg(name, it.key(), it->join(QStringLiteral(" | ")));
}

template <class Frame> QStringList sharedMnemonics()
{
    LoggedFrame<Frame> frame;
    QStringList out;
    collectSharedMnemonics(QStringLiteral("menu bar"), frame.menuBar()->actions(), out);
    return out;
}

template <class Frame> void compareMenuTree(const std::vector<Row>& expected)
{
    LoggedFrame<Frame> frame;
    QStringList actual, wanted;
    for (const auto& [path, action] : menuTree(frame.menuBar()))
        actual << path;
    for (const Row& row : expected)
        wanted << row.path;
    QCOMPARE(actual, wanted);
}

inline void menuRowData(const std::vector<Row>& expected)
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("effect");
    for (const Row& row : expected)
        if (!row.path.endsWith(QLatin1String(" > -")))
            QTest::newRow(qPrintable(row.path)) << row.help << row.effect;
}

// The row named by the current data tag: its help text, and what choosing it does.
template <class Frame> void checkMenuRow()
{
    QFETCH(QString, help);
    QFETCH(QString, effect);
    LoggedFrame<Frame> frame;
    QAction* action = findMenuAction(frame.menuBar(), QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(action);
    action->hover(); // as the pointer over the item: its tip is settled by then
    QCOMPARE(action->statusTip(), help);
    QVERIFY(action->isEnabled());
    QVERIFY(!action->isCheckable());
    QCOMPARE(effectOf(frame, action), effect);
}

template <class Frame> void checkToolbar(const std::vector<ToolRow>& expected)
{
    LoggedFrame<Frame> frame;
    const QList<QAction*> actions = frame.frameToolBar()->actions();
    QCOMPARE(actions.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(actions[i]->objectName(), expected[i].name);
        if (expected[i].effect.isEmpty())
            continue;
        QCOMPARE(actions[i]->toolTip(), expected[i].tip);
        QCOMPARE(actions[i]->statusTip(), expected[i].tip);
        QVERIFY(!actions[i]->icon().isNull());
        QCOMPARE(effectOf(frame, actions[i]), expected[i].effect);
    }
    for (const char* name : {"Copy", "Paste"}) {
        auto* action = frame.template findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY(action);
        QCOMPARE(action->toolTip(), QString());
        QCOMPARE(effectOf(frame, action), "standard " + QString::fromLatin1(name).toLower());
    }
    for (int id = FirstBrowseButton; id <= LastBrowseButton; ++id) {
        QVERIFY(frame.browseAction(id));
        QVERIFY(!frame.browseAction(id)->isEnabled());
    }
}

// Every procedure name that a menu item or toolbar button of the frame starts
// or calls.
template <class Frame> QStringList startedProcedureNames()
{
    LoggedFrame<Frame> frame;
    QList<QAction*> actions = frame.frameToolBar()->actions();
    for (const auto& [path, action] : menuTree(frame.menuBar()))
        actions << action;
    QStringList names;
    for (QAction* action : actions) {
        if (action->menu() || action->isSeparator())
            continue;
        frame.log.clear();
        action->trigger();
        for (const QString& entry : std::as_const(frame.log))
            for (const char* kind : {"start ", "call "})
                if (entry.startsWith(QLatin1String(kind)))
                    names << entry.mid(int(qstrlen(kind)));
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

// Every name the frame starts is registered in its edition. alsoRegister
// registers what the edition adds at start beside the catalogue.
template <class Frame>
void checkStartedProceduresRegistered(
    Edition edition, const std::function<void(WindowServices&, CountedOpen&)>& alsoRegister = {})
{
    ScriptedPresenter presenter;
    StandardMessages messages(presenter);
    CountedOpen opener(messages);
    WindowServices services(edition);
    // What both programs register at start.
    registerCatalogProcedures(services, opener);
    if (alsoRegister)
        alsoRegister(services, opener);
    const QStringList started = startedProcedureNames<Frame>();
    QVERIFY(!started.isEmpty());
    QStringList missing;
    for (const QString& name : started)
        if (!services.isRegistered(name))
            missing << name;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("started but not registered: ") +
                                           missing.join(QStringLiteral(", "))));
}

} // namespace koral::test
