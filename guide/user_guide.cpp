#include "guide/user_guide.h"

#include "engine/widgets/window_services.h"
#include "guide/guide_window.h"
#include "guide/help_sections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace koral {

namespace {

QString& folderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

UserGuide::UserGuide(WindowServices& services) : QObject(&services), m_edition(services.edition())
{
    setObjectName(QStringLiteral("UserGuide"));
    services.setHelpHandler([this](const ProcedureWindow& window, const QString& topic) {
        showHelp(window.procedure(), topic);
    });
    // The Help menu's entries open no window of their own in the frame.
    const auto opener = [this](const char* section) {
        return [this, section](const ProcedureStart&) -> ProcedureWindow* {
            showSection(QString::fromLatin1(section));
            return nullptr;
        };
    };
    services.registerProcedure(QStringLiteral("USERSGUIDE"), opener(GuideContentsSection));
    services.registerProcedure(QStringLiteral("KEYBOARDSHORTCUTS"),
                               opener(KeyboardShortcutsSection));
}

UserGuide::~UserGuide()
{
    delete m_window;
}

UserGuide& UserGuide::install(WindowServices& services)
{
    if (UserGuide* guide = of(services))
        return *guide;
    return *new UserGuide(services);
}

UserGuide* UserGuide::of(const WindowServices& services)
{
    return services.findChild<UserGuide*>(QStringLiteral("UserGuide"), Qt::FindDirectChildrenOnly);
}

void UserGuide::setFolder(const QString& folder)
{
    folderSetting() = folder;
}

QString UserGuide::guideName(Edition edition)
{
    return edition == Edition::Viewer ? QStringLiteral("krfloppy.html")
                                      : QStringLiteral("koral.html");
}

QString UserGuide::guideFile(Edition edition)
{
    const QString name = guideName(edition);
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList folders;
    if (!folderSetting().isEmpty())
        folders << folderSetting();
    folders << bin.filePath(QStringLiteral("../share/koral/guide"))
            << bin.filePath(QStringLiteral("guide"));
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

GuideWindow& UserGuide::window()
{
    if (!m_window) {
        m_window = new GuideWindow;
        // Without a guide, the window says where the installed one belongs.
        const QString file = guideFile(m_edition);
        m_window->load(file.isEmpty() ? QDir(QCoreApplication::applicationDirPath())
                                            .filePath(QStringLiteral("../share/koral/guide/") +
                                                      guideName(m_edition))
                                      : file);
    }
    return *m_window;
}

QString UserGuide::showHelp(const QString& procedure, const QString& field)
{
    GuideWindow& w = window();
    if (!field.isEmpty() && w.hasAnchor(fieldAnchor(field)))
        return showSection(fieldAnchor(field));
    const QString section = helpSection(procedure);
    if (section.isEmpty())
        qWarning("The guide has no section for the window %s", qPrintable(procedure));
    return showSection(section.isEmpty() ? QString::fromLatin1(GuideContentsSection) : section);
}

QString UserGuide::showSection(const QString& anchor)
{
    GuideWindow& w = window();
    if (w.showAnchor(anchor))
        return anchor;
    w.showAnchor(QString::fromLatin1(GuideContentsSection));
    return w.currentAnchor();
}

} // namespace koral
