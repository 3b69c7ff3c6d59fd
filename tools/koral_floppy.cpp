#include "tools/koral_floppy.h"

#include "tools/catalogue_copy.h"
#include "tools/standard_backup.h"

#include "engine/folders.h"
#include "engine/launcher.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/widget_resizer.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

namespace koral {

namespace {

const QString Title = QStringLiteral(R"(Creating " Koral - on a Floppy ! " )");

struct StepText
{
    const char* label;
    const char* button;
    const char* explanation;
};

constexpr StepText kSteps[4] = {
    {"Step 1 :", "Backup your original data !", nullptr},
    {"Step 2 :", R"(Copy Files for "Koral on a Floppy !)", nullptr},
    {"Step 3 :", R"(Load and run "Koral - on a Floppy !")",
     "( process and prepare web sites / pages, categories, notes )"},
    {"Step 4 :", R"(Make Viewer Set "Koral - on a Floppy !")", nullptr},
};

// The explanation of a step, naming the folders it uses on this computer.
QString explanationOf(int step)
{
    switch (step) {
    case 0:
        return QStringLiteral("( to:  %1  and:  %2 )")
            .arg(Folders::shown(Folders::firstBackup()), Folders::shown(Folders::secondBackup()));
    case 1:
        return QStringLiteral("( from %1 to: %2 )")
            .arg(Folders::shown(QDir::currentPath()), Folders::shown(Folders::viewerSet()));
    case 3:
        return QStringLiteral("( perform the backup job - will be stored in:  %1 )")
            .arg(Folders::shown(QDir(QDir::fromNativeSeparators(Folders::install()))
                                    .filePath(QStringLiteral("backup"))));
    default:
        return QString::fromUtf8(kSteps[step].explanation);
    }
}

// Places from the top, in dialog units.
constexpr int FirstHeaderY = 4;
constexpr int SecondHeaderY = 15;
constexpr int FirstRowY = 30;
constexpr int RowStep = 22;
constexpr int LabelX = 8;
constexpr int ButtonX = 42;
constexpr int Gap = 6;    // between a button and its explanation
constexpr int Margin = 4; // right and bottom

// A label as wide as its text.
QLabel* placedLabel(const QString& text, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(text, parent);
    DialogUnits::place(label, x, y, 0, 10);
    return label;
}

// A label that wraps its text within width pixels, as high as it then needs.
void placeWrapped(QLabel* label, int x, int y, int width)
{
    label->setWordWrap(true);
    label->setGeometry(x, y, width, label->heightForWidth(width));
}

} // namespace

KoralFloppyWindow::KoralFloppyWindow(const ProcedureStart& start, QWidget* parent)
    : ProcedureWindow(start, parent)
{
    setWindowTitle(Title);
    setWindowIcon(QIcon(QStringLiteral(":/icons/koral.svg")));

    // The declared places and sizes, where the texts fit in them: the
    // buttons are as wide as the widest of them needs, the explanations wrap
    // within the rest of the window, and the window grows only where that
    // is still not enough.
    m_header[0] = placedLabel(
        QStringLiteral(R"(Creating the freely distributable viewer set: "Koral - on a Floppy !")"),
        this, LabelX, FirstHeaderY);
    m_header[1] = placedLabel(
        QStringLiteral("[ all details can be found on our web page: creating_krfloppy.html ]"),
        this, LabelX, SecondHeaderY);
    const DialogUnits units(font());
    int buttonWidth = units.toPixelsX(ButtonWidthUnits);
    for (int i = 0; i < 4; ++i) {
        const int y = FirstRowY + i * RowStep;
        m_labels[size_t(i)] = placedLabel(QString::fromUtf8(kSteps[i].label), this, LabelX, y + 3);
        auto* button = new QPushButton(QString::fromUtf8(kSteps[i].button), this);
        DialogUnits::place(button, ButtonX, y, ButtonWidthUnits, ButtonHeightUnits);
        setControl(FirstStepControl + i, button); // a press becomes the button's accepted event
        m_buttons[size_t(i)] = button;
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
        m_explanations[size_t(i)] = new QLabel(explanationOf(i), this);
    }
    m_distribution =
        new QLabel(QStringLiteral("The resulting .zip file can be distributed !"), this);

    int width = units.toPixelsX(WidthUnits);
    for (QLabel* header : m_header)
        width = std::max(width, header->geometry().right() + units.toPixelsX(Margin));
    const int explanationX = units.toPixelsX(ButtonX) + buttonWidth + units.toPixelsX(Gap);
    const int explanationWidth = width - explanationX - units.toPixelsX(Margin);
    for (int i = 0; i < 4; ++i) {
        m_buttons[size_t(i)]->resize(buttonWidth, m_buttons[size_t(i)]->height());
        placeWrapped(m_explanations[size_t(i)], explanationX,
                     units.toPixelsY(FirstRowY + i * RowStep + 3), explanationWidth);
    }
    placeWrapped(m_distribution, explanationX, m_explanations[3]->geometry().bottom() + 1,
                 explanationWidth);
    m_opening = {width, std::max(units.toPixelsY(HeightUnits),
                                 m_distribution->geometry().bottom() + units.toPixelsY(Margin))};
    resize(m_opening);

    // The window service's close command.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QShortcut::activated, this, [this] { post(WindowEvent::CloseWindow); });

    setMinimumSize(m_opening);
    new WidgetResizer(this, 1); // rescales the controls with the window
}

QSize KoralFloppyWindow::sizeHint() const
{
    return m_opening;
}

QString KoralFloppyWindow::viewerProgram()
{
    const QString inFolder = Folders::viewerProgram();
    const QFileInfo held(inFolder);
    if (held.isFile() && held.isExecutable())
        return held.absoluteFilePath();
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("/krfloppy.exe");
#else
    const QString name = QStringLiteral("/krfloppy");
#endif
    return QCoreApplication::applicationDirPath() + name;
}

void KoralFloppyWindow::handleWindowEvent(WindowEvent event, int control)
{
    ProcedureWindow::handleWindowEvent(event, control);
    switch (event) {
    case WindowEvent::Opened:
        // A title bar without a close button.
        if (QMdiSubWindow* sub = subWindow()) {
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowMinimizeButtonHint);
            sub->show();
        }
        m_buttons[0]->setFocus();
        break;
    case WindowEvent::GainFocus:
        update();
        break;
    case WindowEvent::Accepted:
        if (control >= FirstStepControl && control < FirstStepControl + 4)
            runStep(control - FirstStepControl + 1);
        break;
    default:
        break;
    }
}

void KoralFloppyWindow::runStep(int step)
{
    switch (step) {
    case 1:
        StandardBackup::report(Title, StandardBackup::copyToBackupFolders());
        break;
    case 2:
        StandardBackup::report(Title, CatalogueCopy::copyInto(Folders::viewerSet()));
        break;
    case 3:
        // The viewer starts in its own folder, where step 2 put the files;
        // this program's data folder stays current.
        Launcher::runIn(viewerProgram(), Folders::viewerSet());
        break;
    case 4:
        Launcher::runFixed(QString::fromLatin1(PackingProgram));
        update();
        break;
    }
}

void registerKoralFloppy(WindowServices& services)
{
    WindowServices::Options options;
    options.singleInstance = false;
    services.registerProcedure(
        QStringLiteral("KORALFLOPPY"),
        [](const ProcedureStart& s) { return new KoralFloppyWindow(s); }, options);
}

} // namespace koral

// Its meta-object code stays in this object, so that a program linking the
// library for other parts (the viewer edition, for the calendar) leaves it out.
#include "moc_koral_floppy.cpp"
