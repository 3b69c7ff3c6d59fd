#pragma once
// The program's guide behind F1, every Help button, the toolbar's "Get Help"
// and the Help menu. Installed on the window services at start-up:
//
//   UserGuide::install(services);
//
// it answers the services' help requests by opening its window at the
// section of the asking window (in a form, at the field where the guide
// describes it), and registers the Help menu's procedures "USERSGUIDE" and
// "KEYBOARDSHORTCUTS", which open it at its start and at the keys.
//
// The guide is the HTML file built from docs/guide/ for the edition
// (koral.html, krfloppy.html), looked for in the folder set by setFolder,
// else in share/koral/guide beside the program's bin folder (installed),
// else in guide/ beside the program (the build tree).

#include "engine/window_context.h"
#include "guide/guide_window.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace koral {

class WindowServices;

class UserGuide : public QObject
{
    Q_OBJECT
public:
    static UserGuide& install(WindowServices& services);
    // The guide installed on the services, or nullptr.
    static UserGuide* of(const WindowServices& services);
    ~UserGuide() override;

    // Where the built guides are looked for first; empty for the usual places.
    static void setFolder(const QString& folder);
    // The guide file of an edition; empty when none is found.
    static QString guideFile(Edition edition);
    static QString guideName(Edition edition);

    // Opens the window at the section of a procedure's window, and at a
    // field's own entry where the guide has one. Returns the anchor shown.
    QString showHelp(const QString& procedure, const QString& field = {});
    // Opens the window at an anchor; the guide's start for one it lacks.
    QString showSection(const QString& anchor);

    // The window, made and read when first asked for.
    GuideWindow& window();
    bool hasWindow() const { return m_window != nullptr; }

private:
    explicit UserGuide(WindowServices& services);

    Edition m_edition;
    QPointer<GuideWindow> m_window;
};

} // namespace koral
