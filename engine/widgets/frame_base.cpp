#include "engine/widgets/frame_base.h"

#include "engine/widgets/window_services.h"

#include "data/data_context.h"
#include "engine/ask.h"
#include "engine/clock.h"
#include "engine/companion_programs.h"
#include "engine/launcher.h"
#include "engine/picture.h"
#include "engine/profile.h"
#include "engine/widgets/deferred_icon.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/widget_asker.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <utility>

static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace koral {

namespace {

// Seven names, each padded to nine characters; entry (day number modulo 7), 0 = Sunday.
constexpr const char kDayNames[] =
    "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";

struct BrowseButtonDecl
{
    int id;
    const char* icon;
    const char* tip;
};

// Two rows of small buttons, left to right.
constexpr BrowseButtonDecl kBrowseRows[2][7] = {
    {
        {FirstPageButton, ":/icons/first_page.svg", "Go to the First Page"},
        {PriorPageButton, ":/icons/prior_page.svg", "Go to the Prior Page"},
        {PriorRecordButton, ":/icons/prior_record.svg", "Go to the Prior Record"},
        {LocateButton, ":/icons/locate.svg", "Locate record"},
        {NextRecordButton, ":/icons/next_record.svg", "Go to the Next Record"},
        {NextPageButton, ":/icons/next_page.svg", "Go to the Next Page"},
        {LastPageButton, ":/icons/last_page.svg", "Go to the Last Page"},
    },
    {
        {SelectButton, ":/icons/select.svg", "Select This Record"},
        {InsertButton, ":/icons/insert.svg", "Insert a New Record"},
        {ChangeButton, ":/icons/change.svg", "Edit This Record"},
        {DeleteButton, ":/icons/delete.svg", "Delete This Record"},
        {PreviousValueButton, ":/icons/previous_value.svg", "Previous value"},
        {HelpButton, ":/icons/help.svg", "Get Help"},
        {0, nullptr, nullptr},
    },
};

BrowseTarget* browseTargetOf(QMdiSubWindow* window, QObject** object)
{
    if (!window)
        return nullptr;
    if (auto* target = dynamic_cast<BrowseTarget*>(window->widget())) {
        *object = window->widget();
        return target;
    }
    if (auto* target = dynamic_cast<BrowseTarget*>(window)) {
        *object = window;
        return target;
    }
    return nullptr;
}

// A menu item read aloud by its text without mnemonics. The toolkit's own
// item drops only the first "&", so "&External B&ackup Application" would be
// read with a literal "&"; items whose text has more than one take this one.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : m_owner(owner), m_action(action) {}

    bool isValid() const override { return m_owner && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        return m_owner ? m_owner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_owner.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_action)
            return {};
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonics(m_action->text());
        case QAccessible::Description:
            return m_action->statusTip();
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        QRect r;
        if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            r = menu->actionGeometry(m_action);
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            r = bar->actionGeometry(m_action);
        return r.isValid() ? QRect(m_owner->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_action)
            return s;
        s.disabled = !m_action->isEnabled();
        s.invisible = !m_action->isVisible();
        s.focusable = true;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            s.focused = s.hotTracked = menu->activeAction() == m_action;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && m_action && m_action->isEnabled())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> m_owner;
    QPointer<QAction> m_action;
};

QAccessibleInterface* menuItemAccessible(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action || action->menu())
        return nullptr;
    const QString text = action->text();
    if (text.count(QLatin1Char('&')) - 2 * text.count(QStringLiteral("&&")) < 2)
        return nullptr; // one mnemonic at most: the toolkit reads it right
    for (QObject* owner : action->associatedObjects())
        if (qobject_cast<QMenu*>(owner) || qobject_cast<QMenuBar*>(owner))
            return new MenuItemAccessible(static_cast<QWidget*>(owner), action);
    return nullptr;
}

QToolButton* makeToolButton(QAction* action, int iconSize, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // the focused control keeps the focus
    button->setAccessibleName(withoutMnemonics(action->text()));
    return button;
}

} // namespace

QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                out += QLatin1Char('&');
            ++i;
            if (i < text.size() && text.at(i) != QLatin1Char('&'))
                out += text.at(i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

namespace {
FrameCommand command(FrameCommand::Kind kind, const char* argument)
{
    FrameCommand c;
    c.kind = kind;
    c.argument = QString::fromLatin1(argument);
    return c;
}
} // namespace

FrameCommand FrameCommand::start(const char* procedure)
{
    return command(Start, procedure);
}

FrameCommand FrameCommand::call(const char* procedure)
{
    return command(Call, procedure);
}

FrameCommand FrameCommand::run(const char* commandLine)
{
    return command(RunFixed, commandLine);
}

FrameCommand FrameCommand::runWithoutRedisplay(const char* commandLine)
{
    FrameCommand c = run(commandLine);
    c.redisplay = false;
    return c;
}

FrameCommand FrameCommand::runSetting(Folders::Folder setting, bool redisplay)
{
    FrameCommand c;
    c.kind = RunSetting;
    c.setting = setting;
    c.redisplay = redisplay;
    return c;
}

FrameCommand FrameCommand::action(StandardAction standard)
{
    FrameCommand c;
    c.kind = Standard;
    c.standard = standard;
    return c;
}

MenuEntry menuItem(const char* text, const char* help, FrameCommand command)
{
    return {
        MenuEntry::Item, QString::fromUtf8(text), QString::fromUtf8(help), std::move(command), {}};
}

MenuEntry menuSeparator()
{
    return {MenuEntry::Separator, {}, {}, {}, {}};
}

MenuEntry submenu(const char* text, const char* help, std::vector<MenuEntry> entries)
{
    return {MenuEntry::Submenu,
            QString::fromUtf8(text),
            QString::fromUtf8(help),
            {},
            std::move(entries)};
}

MenuEntry windowList()
{
    return {MenuEntry::WindowList, {}, {}, {}, {}};
}

ToolEntry toolButton(const char* name, const char* icon, const char* tip, FrameCommand command)
{
    return {ToolEntry::Button, QString::fromUtf8(name), QString::fromUtf8(icon),
            QString::fromUtf8(tip), std::move(command)};
}

ToolEntry browseButtons()
{
    return {ToolEntry::BrowseButtons, QStringLiteral("Browse buttons"), {}, {}, {}};
}

ToolEntry copyPasteButtons()
{
    return {ToolEntry::CopyPaste, QStringLiteral("Copy and paste"), {}, {}, {}};
}

namespace shared {

using C = FrameCommand;

MenuEntry printSetup()
{
    return menuItem("&Print Setup...", "Setup Printer", C::action(StandardAction::PrintSetup));
}

MenuEntry exit()
{
    return menuItem("E&xit", "Exit this application", C::action(StandardAction::Close));
}

MenuEntry browseFiles()
{
    return menuItem("Browse/Update:   &Files (allocated to Items / Web Pages)",
                    "Browse Files downloaded (allocated to Home Pages / Web Pages)",
                    C::start("BROWSENETFILES"));
}

MenuEntry browseBrowsers()
{
    return menuItem("Browse/Update:   Web &Browsers / Editors", "List of Web Browsers",
                    C::start("BROWSEBROWSERS"));
}

MenuEntry browseViewers()
{
    return menuItem("Browse/Update:   File &Viewers ", "List of File Viewer applications",
                    C::start("BROWSEVIEWERS"));
}

MenuEntry browseNotes()
{
    return menuItem("Browse/Update:   &Notes (for projects etc.)", "Project Notes ",
                    C::start("BROWSENOTES"));
}

MenuEntry fileManager()
{
    return menuItem("&Explorer / File Management Tool",
                    "Use the internal or an external File Management Tool ( rename the "
                    "executable program file to: explorer.exe )",
                    C::run("explorer.exe "));
}

MenuEntry internalWordprocessor()
{
    return menuItem(
        "Internal &Wordprocessor",
        "Use the internal Wordprocessor (rename the executable program file to: write.exe)",
        C::run("write.exe "));
}

MenuEntry textEditor(const char* text)
{
    return menuItem(text, "Use the internal Text Editor (rename the executable to: notepad.exe)",
                    C::run("notepad.exe "));
}

MenuEntry internalReportwriter()
{
    return menuItem("Internal &Reportwriter", "", C::start("REPORTWRITER"));
}

MenuEntry pdfReader()
{
    return menuItem("&PDF File Reader (portable document format)",
                    "External .pdf file reader (rename the executable program file to pdf01.exe)",
                    C::run("pdf01.exe "));
}

MenuEntry externalWordprocessor(const char* text)
{
    return menuItem(
        text, "Use an external Wordprocessor (rename the executable program file to: word01.exe)",
        C::run("word01.exe "));
}

MenuEntry textSearch()
{
    return menuItem("External Text &Search Utility",
                    "Use an external (text) search utility (rename the executable program file "
                    "to: search01.exe)",
                    C::run("search01.exe "));
}

MenuEntry graphicsViewer(const char* text)
{
    return menuItem(text,
                    "Use an external Graphics Viewer / Processor (rename the executable program "
                    "file to: viewer01.exe)",
                    C::run("viewer01.exe "));
}

MenuEntry clipboardViewer(const char* text)
{
    return menuItem(text,
                    "Use an external Clip Board Viewer / Printer Utility (rename the executable "
                    "program file to: printtxt.exe)",
                    C::run("printtxt.exe "));
}

MenuEntry mediaPlayer()
{
    return menuItem("&Media Player",
                    "Use the internal or an external Media Player (rename the executable program "
                    "file to: mplayer.exe)",
                    C::run("mplayer.exe "));
}

MenuEntry externalApplication(const char* text, int n)
{
    const QString program = QStringLiteral("extern0%1.exe").arg(n);
    MenuEntry entry = menuItem(text, "", C::run(qPrintable(program + QLatin1Char(' '))));
    // The first one's help text has always ended in a stray ")".
    entry.help = QStringLiteral("Rename the executable program file to: ") + program +
                 (n == 1 ? QStringLiteral(")") : QString());
    return entry;
}

MenuTable windowMenu()
{
    return {QStringLiteral("&Window"),
            QStringLiteral("Create and Arrange windows"),
            {
                menuItem("T&ile", "Make all open windows visible", C::action(StandardAction::Tile)),
                menuItem("&Cascade", "Stack all open windows", C::action(StandardAction::Cascade)),
                windowList(),
            }};
}

MenuTable helpMenu()
{
    return {QStringLiteral("&Help"),
            QStringLiteral("The user's guide"),
            {
                menuItem("&User's Guide", "Read the guide to this program", C::start("USERSGUIDE")),
                menuItem("&Keyboard Shortcuts", "The keys of the frame, lists, forms and trees",
                         C::start("KEYBOARDSHORTCUTS")),
            }};
}

MenuTable externalApplicationsMenu(std::vector<MenuEntry> entries)
{
    return {QStringLiteral("E&xternal Applications"),
            QStringLiteral("Any other external application you want to access from within this "
                           "application."),
            std::move(entries)};
}

ToolEntry exitButton()
{
    return toolButton("Exit", ":/icons/exit.svg", "Exit this application !",
                      C::action(StandardAction::Close));
}

ToolEntry fileManagerButton()
{
    return toolButton("File manager", ":/icons/file_manager.svg",
                      "File Management Tool of your choice ", C::run("explorer.exe "));
}

ToolEntry cascadeButton()
{
    return toolButton("Cascade", ":/icons/cascade.svg", "Cascade open windows",
                      C::action(StandardAction::Cascade));
}

ToolEntry tileButton()
{
    return toolButton("Tile", ":/icons/tile.svg", "Tile open windows / extend to full size",
                      C::action(StandardAction::Tile));
}

} // namespace shared

FrameBase::FrameBase(QWidget* parent) : QMainWindow(parent)
{
    initIconResources();
    // Runs that do not start, from the frame's commands or from any window,
    // are named in the status bar of the frame made last.
    Launcher::setNotStartedListener(
        [self = QPointer<FrameBase>(this)](const QString& program, const QString& why) {
            if (self)
                self->showNotStarted(program, why);
        });
    static const bool accessibleItems = (QAccessible::installFactory(menuItemAccessible), true);
    Q_UNUSED(accessibleItems);
    // The frame takes the request as its own and clears the process-wide codes.
    m_localRequest = GlobalCodes::request;
    GlobalCodes::request = 0;
    GlobalCodes::response = 0;
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &FrameBase::onSubWindowChanged);

    m_dateZone = new QLabel(this);
    m_dateZone->setObjectName(QStringLiteral("dateZone"));
    m_dateZone->setAccessibleDescription(QStringLiteral("Date"));
    m_timeZone = new QLabel(this);
    m_timeZone->setObjectName(QStringLiteral("timeZone"));
    m_timeZone->setAccessibleDescription(QStringLiteral("Time"));
    statusBar()->addPermanentWidget(m_dateZone);
    statusBar()->addPermanentWidget(m_timeZone);

    connect(&m_clockTimer, &QTimer::timeout, this, &FrameBase::refreshStatusZones);
    setTimerHundredths(m_timerHundredths);
    m_clockTimer.start();
    refreshStatusZones();
}

FrameBase::~FrameBase()
{
    // Child windows close after this destructor has run; nothing of theirs may
    // reach the frame any more.
    disconnect(m_mdi, nullptr, this, nullptr);
    if (m_target && m_targetObject)
        m_target->setBrowseButtonsListener({});
}

void FrameBase::setTimerHundredths(int hundredths)
{
    m_timerHundredths = (hundredths >= 1 && hundredths <= 100) ? hundredths : 100;
    m_clockTimer.setInterval(m_timerHundredths * 10);
}

QString FrameBase::currentDateText()
{
    const qint32 today = clock::today();
    const QString dayName = QString::fromLatin1(kDayNames + (today % 7) * 9, 9).trimmed();
    return dayName + QStringLiteral(", ") + Picture::format(QStringLiteral("D4"), today);
}

QString FrameBase::currentTimeText()
{
    return Picture::format(QStringLiteral("T3"), clock::timeOfDay());
}

QString FrameBase::dateZoneText() const
{
    return m_dateZone->text();
}

QString FrameBase::timeZoneText() const
{
    return m_timeZone->text();
}

void FrameBase::refreshStatusZones()
{
    // Screen readers read the zones as shown.
    for (const auto& [zone, text] :
         {std::pair{m_dateZone, currentDateText()}, std::pair{m_timeZone, currentTimeText()}}) {
        if (zone->text() == text)
            continue;
        zone->setText(text);
        zone->setAccessibleName(text);
    }
}

int FrameBase::dluX(int units) const
{
    return DialogUnits(font()).toPixelsX(units);
}

int FrameBase::dluY(int units) const
{
    return DialogUnits(font()).toPixelsY(units);
}

void FrameBase::setUp(const QString& title, const QString& icon,
                      const std::vector<MenuTable>& menus, const std::vector<ToolEntry>& tools)
{
    setObjectName(QStringLiteral("MAIN"));
    setWindowTitle(title);
    setWindowIcon(deferredIcon(icon));
    const Launcher::SameFinds sameFinds;
    buildMenus(menus);
    buildToolBar(tools, 36);
    setOpeningSize(379, 226);
}

void FrameBase::setOpeningSize(int widthDlu, int heightDlu)
{
    const QSize size(dluX(widthDlu), dluY(heightDlu));
    resize(size);
    setMinimumSize(size);
}

namespace {
const char* const kPlacementKeys[] = {"Left", "Top", "Width", "Height", "Maximized"};
} // namespace

void FrameBase::restorePlacement()
{
    m_keepsPlacement = true;
    const Profile& profile = Profile::application();
    const QString section = QString::fromLatin1(PlacementSection);
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] =
            profile.value(section, QString::fromLatin1(kPlacementKeys[i])).trimmed().toInt(&ok);
        if (!ok) {
            // Nothing kept yet, or not written by us: a first start.
            fillScreen();
            return;
        }
    }
    QRect kept(values[0], values[1], values[2], values[3]);
    // Only where its title bar lies on a screen that exists, and never larger
    // than that screen nor smaller than the frame's minimum.
    QScreen* screen = QGuiApplication::screenAt(QPoint(kept.center().x(), kept.top()));
    if (!screen || kept.width() <= 0 || kept.height() <= 0) {
        fillScreen();
        return;
    }
    const QRect available = screen->availableGeometry();
    kept.setSize(kept.size().boundedTo(available.size()).expandedTo(minimumSize()));
    setGeometry(kept);
    if (values[4] != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void FrameBase::fillScreen()
{
    // Most of the screen the frame opens on, centred, so that the child
    // windows open at their own size inside it.
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    const QSize size = QSize(available.width() * 9 / 10, available.height() * 9 / 10)
                           .expandedTo(minimumSize())
                           .boundedTo(available.size());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void FrameBase::savePlacement() const
{
    Profile& profile = Profile::application();
    const QString section = QString::fromLatin1(PlacementSection);
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const int values[5] = {normal.x(), normal.y(), normal.width(), normal.height(),
                           isMaximized() ? 1 : 0};
    // A frame that was never shown restored has no size of its own to keep.
    QList<std::pair<QString, QString>> kept;
    for (int i = normal.isValid() ? 0 : 4; i < 5; ++i)
        kept.append({QString::fromLatin1(kPlacementKeys[i]), QString::number(values[i])});
    profile.setValues(section, kept);
}

void FrameBase::buildMenus(const std::vector<MenuTable>& menus)
{
    for (const MenuTable& table : menus) {
        QMenu* menu = menuBar()->addMenu(table.title);
        menu->menuAction()->setStatusTip(table.help);
        addEntries(menu, table.entries);
    }
}

void FrameBase::addEntries(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Item: {
            QAction* action = commandAction(entry.text, entry.help, entry.command, menu);
            menu->addAction(action);
            break;
        }
        case MenuEntry::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Submenu: {
            QMenu* sub = menu->addMenu(entry.text);
            sub->menuAction()->setStatusTip(entry.help);
            addEntries(sub, entry.entries);
            break;
        }
        case MenuEntry::WindowList: {
            // Everything after this marker is the list of open child windows.
            QAction* marker = menu->addSeparator();
            marker->setVisible(false);
            connect(menu, &QMenu::aboutToShow, this,
                    [this, menu, marker] { fillWindowList(menu, marker); });
            break;
        }
        }
    }
}

QAction* FrameBase::commandAction(const QString& text, const QString& help,
                                  const FrameCommand& command, QMenu* menu)
{
    auto* action = new QAction(text, this);
    const bool companion =
        command.kind == FrameCommand::RunFixed || command.kind == FrameCommand::RunSetting;
    const auto tip = [help, command] {
        return command.kind == FrameCommand::RunFixed
                   ? CompanionPrograms::helpText(help, command.argument)
               : command.kind == FrameCommand::RunSetting
                   ? CompanionPrograms::helpText(help, command.setting)
                   : help;
    };
    if (!companion || !menu) {
        action->setStatusTip(tip());
    } else {
        // What serves a companion slot is looked for on the search path: a
        // menu item's tip is settled when its menu opens or it is hovered,
        // before the status bar can show it, not while the frame is built.
        auto settle = [action, tip, pending = std::make_shared<bool>(true)] {
            if (std::exchange(*pending, false))
                action->setStatusTip(tip());
        };
        connect(menu, &QMenu::aboutToShow, action, settle);
        connect(action, &QAction::hovered, action, settle);
    }
    // Exit has the key desktops give it; the menu shows it beside the item.
    if (command.kind == FrameCommand::Standard && command.standard == StandardAction::Close)
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(action, &QAction::triggered, this, [this, command] { dispatch(command); });
    return action;
}

void FrameBase::fillWindowList(QMenu* menu, QAction* marker)
{
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = actions.indexOf(marker) + 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    marker->setVisible(!windows.isEmpty());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        const QString text = number < 10
                                 ? QStringLiteral("&%1 %2").arg(number).arg(window->windowTitle())
                                 : QStringLiteral("%1 %2").arg(number).arg(window->windowTitle());
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(window == m_mdi->activeSubWindow());
        QPointer<QMdiSubWindow> guarded(window);
        connect(action, &QAction::triggered, this, [this, guarded] {
            if (guarded)
                m_mdi->setActiveSubWindow(guarded);
        });
    }
}

void FrameBase::buildToolBar(const std::vector<ToolEntry>& tools, int heightDlu)
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("frameToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setFixedHeight(dluY(heightDlu));
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->toggleViewAction()->setVisible(false);
    // The button that shows what a narrow frame cannot hold is read by name too.
    if (auto* more = m_toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More toolbar buttons"));
    setContextMenuPolicy(Qt::NoContextMenu);

    for (const ToolEntry& tool : tools) {
        switch (tool.kind) {
        case ToolEntry::Button: {
            // A button without a tip has no text either, so that it shows no tool tip.
            QAction* action = commandAction(tool.tip, tool.tip, tool.command);
            action->setObjectName(tool.name);
            action->setIcon(deferredIcon(tool.icon));
            action->setToolTip(tool.tip);
            m_toolBar->addAction(action);
            if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action))) {
                button->setAccessibleName(tool.name);
                button->setFocusPolicy(Qt::NoFocus);
            }
            break;
        }
        case ToolEntry::BrowseButtons:
            m_toolBar->addWidget(makeBrowseButtons())->setObjectName(tool.name);
            break;
        case ToolEntry::CopyPaste:
            m_toolBar->addWidget(makeCopyPaste())->setObjectName(tool.name);
            break;
        }
    }
}

QWidget* FrameBase::makeBrowseButtons()
{
    auto* box = new QWidget(m_toolBar);
    box->setAccessibleName(QStringLiteral("Browse buttons"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setSpacing(0);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 7; ++column) {
            const BrowseButtonDecl& decl = kBrowseRows[row][column];
            if (!decl.id)
                continue;
            const QString tip = QString::fromLatin1(decl.tip);
            auto* action = new QAction(deferredIcon(QString::fromLatin1(decl.icon)), tip, this);
            action->setObjectName(QStringLiteral("browseButton%1").arg(decl.id));
            action->setStatusTip(tip);
            action->setEnabled(false);
            const int id = decl.id;
            connect(action, &QAction::triggered, this, [this, id] { forwardBrowseButton(id); });
            QToolButton* button = makeToolButton(action, 16, box);
            grid->addWidget(button, row, column);
            m_browseButtons.push_back({id, tip, action, button});
        }
    }
    return box;
}

QWidget* FrameBase::makeCopyPaste()
{
    auto* box = new QWidget(m_toolBar);
    box->setAccessibleName(QStringLiteral("Copy and paste"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    const struct
    {
        const char* name;
        const char* icon;
        StandardAction action;
    } buttons[] = {{"Copy", ":/icons/copy.svg", StandardAction::Copy},
                   {"Paste", ":/icons/paste.svg", StandardAction::Paste}};
    for (const auto& decl : buttons) {
        QAction* action = commandAction({}, {}, FrameCommand::action(decl.action));
        action->setObjectName(QString::fromLatin1(decl.name));
        action->setIcon(deferredIcon(QString::fromLatin1(decl.icon)));
        QToolButton* button = makeToolButton(action, 16, box);
        button->setAccessibleName(QString::fromLatin1(decl.name));
        column->addWidget(button);
    }
    return box;
}

QAction* FrameBase::browseAction(int id) const
{
    for (const BrowseButtonState& state : m_browseButtons)
        if (state.id == id)
            return state.action;
    return nullptr;
}

void FrameBase::onSubWindowChanged()
{
    // The current sub-window stays current while the frame itself is inactive.
    QObject* object = nullptr;
    BrowseTarget* target = browseTargetOf(m_mdi->currentSubWindow(), &object);
    if (target != m_target || object != m_targetObject) {
        if (m_target && m_targetObject)
            m_target->setBrowseButtonsListener({});
        m_target = target;
        m_targetObject = object;
        if (m_target) {
            QPointer<FrameBase> self(this);
            m_target->setBrowseButtonsListener([self] {
                if (self)
                    self->refreshBrowseButtons();
            });
        }
    }
    refreshBrowseButtons();
}

void FrameBase::refreshBrowseButtons()
{
    BrowseTarget* target = m_targetObject ? m_target : nullptr;
    for (BrowseButtonState& state : m_browseButtons) {
        const bool enabled = target && target->isBrowseButtonEnabled(state.id);
        const QString title = target ? target->browseButtonText(state.id) : QString();
        const QString text = title.isEmpty() ? state.tip : title;
        state.action->setEnabled(enabled);
        state.action->setText(text);
        state.action->setToolTip(text);
        state.action->setStatusTip(text);
        state.button->setAccessibleName(withoutMnemonics(text));
    }
}

void FrameBase::forwardBrowseButton(int id)
{
    // Delivered to the window active at the moment of the press, as a posted
    // event: the frame never waits for it and never acts on the button itself.
    if (!m_targetObject || !m_target)
        return;
    BrowseTarget* target = m_target;
    QMetaObject::invokeMethod(
        m_targetObject.data(), [target, id] { target->browseButtonPressed(id); },
        Qt::QueuedConnection);
}

void FrameBase::dispatch(const FrameCommand& command)
{
    if (!m_notStartedLine.isEmpty() && statusBar()->currentMessage() == m_notStartedLine)
        statusBar()->clearMessage();
    m_notStartedLine.clear();
    switch (command.kind) {
    case FrameCommand::Nothing:
        return;
    case FrameCommand::Start:
        if (m_starter)
            m_starter(command.argument);
        return;
    case FrameCommand::Call:
        if (m_caller)
            m_caller(command.argument);
        return;
    case FrameCommand::RunFixed:
        // A slot that the program's own procedure serves here.
        if (const QString procedure = CompanionPrograms::commandFor(command.argument).procedure;
            !procedure.isEmpty()) {
            if (m_caller)
                m_caller(procedure);
            return;
        }
        Launcher::runFixed(command.argument);
        break;
    case FrameCommand::RunSetting:
        if (const QString missing = CompanionPrograms::missingProgram(command.setting);
            !missing.isEmpty())
            showNotStarted(Folders::path(command.setting), missing);
        else
            Launcher::runIn(Folders::path(command.setting), {});
        break;
    case FrameCommand::Standard:
        perform(command.standard);
        return;
    }
    if (command.redisplay)
        redisplay();
}

void FrameBase::showNotStarted(const QString& program, const QString& why)
{
    m_notStartedLine =
        why.isEmpty() ? QStringLiteral("Could not start %1").arg(program.trimmed()) : why;
    statusBar()->showMessage(m_notStartedLine, NotStartedMessageMs);
}

void FrameBase::redisplay()
{
    update();
}

void FrameBase::perform(StandardAction action)
{
    switch (action) {
    case StandardAction::PrintSetup:
        askPrintSetup();
        break;
    case StandardAction::Close:
        close();
        break;
    case StandardAction::Tile:
        m_mdi->tileSubWindows();
        break;
    case StandardAction::Cascade:
        m_mdi->cascadeSubWindows();
        break;
    case StandardAction::Copy:
        copyOrPaste(true);
        break;
    case StandardAction::Paste:
        copyOrPaste(false);
        break;
    }
}

QPrinter& FrameBase::printer()
{
    if (m_sharedPrinter)
        return m_sharedPrinter();
    if (!m_ownPrinter)
        m_ownPrinter = std::make_unique<QPrinter>();
    return *m_ownPrinter;
}

void FrameBase::askPrintSetup()
{
    QPrinter& shared = printer();
    PrintSetupRequest request;
    request.printers = QPrinterInfo::availablePrinterNames();
    const bool toPdf = shared.outputFormat() == QPrinter::PdfFormat;
    request.current.printer = toPdf ? QString() : shared.printerName();
    request.current.paper = shared.pageLayout().pageSize().key();
    request.current.landscape = shared.pageLayout().orientation() == QPageLayout::Landscape;
    for (QPageSize::PageSizeId id :
         {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
          QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid, QPageSize::EnvelopeDL})
        request.papers.append(QPageSize::key(id));
    if (!request.papers.contains(request.current.paper))
        request.papers.prepend(request.current.paper);

    const std::optional<PrintSetup> chosen = ask::printSetup(request);
    if (!chosen)
        return;
    if (chosen->printer.isEmpty()) {
        shared.setOutputFormat(QPrinter::PdfFormat);
    } else {
        shared.setOutputFormat(QPrinter::NativeFormat);
        shared.setPrinterName(chosen->printer);
    }
    const QPageSize paper = pageSizeOfKey(chosen->paper);
    if (paper.isValid())
        shared.setPageSize(paper);
    shared.setPageOrientation(chosen->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void FrameBase::copyOrPaste(bool copy)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    const char* slot = copy ? "copy()" : "paste()";
    if (focused->metaObject()->indexOfMethod(slot) >= 0) {
        QMetaObject::invokeMethod(focused, copy ? "copy" : "paste");
        return;
    }
    // Spin boxes and editable combo boxes edit through an inner line edit.
    QLineEdit* edit = nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(focused))
        edit = combo->lineEdit();
    else if (qobject_cast<QAbstractSpinBox*>(focused))
        edit = focused->findChild<QLineEdit*>();
    if (edit)
        copy ? edit->copy() : edit->paste();
}

namespace {

class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget* frame, QElapsedTimer started)
        : QObject(frame), m_frame(frame), m_started(started)
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_frame && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const qint64 elapsed = m_started.nsecsElapsed();
            // Report after the paint has been carried out.
            QTimer::singleShot(0, qApp, [frame = m_frame, elapsed] {
                if (qEnvironmentVariableIsSet("KORAL_MEASURE_STARTUP")) {
                    std::printf("startup-to-first-paint-ms %.2f\n", double(elapsed) / 1e6);
                    std::fflush(stdout);
                }
                const QString shot = qEnvironmentVariable("KORAL_SCREENSHOT");
                if (!shot.isEmpty())
                    frame->grab().save(shot);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* m_frame;
    QElapsedTimer m_started;
    bool m_done = false;
};

} // namespace

void watchFirstPaint(QWidget* frame, const QElapsedTimer& started)
{
    if (qEnvironmentVariableIsSet("KORAL_MEASURE_STARTUP") ||
        qEnvironmentVariableIsSet("KORAL_SCREENSHOT"))
        new FirstPaintWatch(frame, started);
}

void FrameBase::useWindowServices(WindowServices& services)
{
    services.setMdiArea(m_mdi);
    m_sharedPrinter = [&services]() -> QPrinter& { return services.printer(); };
    setProcedureStarter(services.starter());
    setProcedureCaller(services.frameCaller());
    m_closeProcedures = [&services] { return services.closeAll(); };
    m_openGuide = [&services] {
        if (services.isRegistered(QStringLiteral("USERSGUIDE")))
            services.start(QStringLiteral("USERSGUIDE"));
    };
}

void FrameBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && m_openGuide) {
        m_openGuide();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void FrameBase::closeEvent(QCloseEvent* event)
{
    if (m_designerClose && m_designerClose()) {
        event->ignore();
        return;
    }
    // Child windows get their own close request first; one that refuses keeps
    // the frame open rather than losing what it holds.
    if (m_closeProcedures && !m_closeProcedures()) {
        event->ignore();
        return;
    }
    m_mdi->closeAllSubWindows();
    const QList<QMdiSubWindow*> left = m_mdi->subWindowList();
    if (std::any_of(left.begin(), left.end(), [](QMdiSubWindow* w) { return w->isVisible(); })) {
        event->ignore();
        return;
    }
    if (m_keepsPlacement)
        savePlacement();
    // The frame's own response: it has nothing to complete.
    GlobalCodes::response = GlobalCodes::RequestCancelled;
    event->accept();
}

} // namespace koral
