#include "catalog/bookmark_windows.h"

#include "catalog/browser_import_window.h"
#include "catalog/browser_profiles.h"

#include "engine/ask.h"
#include "engine/window_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace koral {

namespace {

const QString importCaption = QStringLiteral("Import Browser Bookmarks");
const QString exportCaption = QStringLiteral("Export Browser Bookmarks");
const QString firefoxCaption = QStringLiteral("Export into a New Firefox Profile");
const QString bookmarkFilter = QStringLiteral("Bookmark Files (*.html)|*.html;*.htm|All Files|*.*");

QString fileError(int code, const QString& text)
{
    if (code == FileLocked)
        return QStringLiteral("The catalogue's files are in use at another station.|Please try "
                              "again in a moment.");
    return QStringLiteral("The catalogue's files could not be read or written (error %1).|%2")
        .arg(code)
        .arg(text);
}

} // namespace

BookmarkImportWindow::BookmarkImportWindow(const ProcedureStart& start, CountedOpen& opener)
    : ProcedureWindow(start), m_opener(opener)
{
    setWindowTitle(importCaption);
    auto* layout = new QVBoxLayout(this);
    // Never smaller than what it shows: every count and choice at its size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_survey = new QLabel(this);
    layout->addWidget(m_survey);
    auto* duplicates = new QGroupBox(QStringLiteral("Addresses the catalogue already has"), this);
    auto* choices = new QVBoxLayout(duplicates);
    m_skip = new QRadioButton(QStringLiteral("&Skip them"), duplicates);
    m_update = new QRadioButton(QStringLiteral("&Update the item"), duplicates);
    m_add = new QRadioButton(QStringLiteral("&Add them anyway"), duplicates);
    m_skip->setChecked(true);
    for (QRadioButton* b : {m_skip, m_update, m_add})
        choices->addWidget(b);
    layout->addWidget(duplicates);
    auto* row = new QHBoxLayout;
    auto* prefixLabel = new QLabel(QStringLiteral("&Identifiers begin with:"), this);
    m_prefix = new QLineEdit(QStringLiteral("BM"), this);
    m_prefix->setMaxLength(BookmarkImport::MaximumPrefix);
    prefixLabel->setBuddy(m_prefix);
    row->addWidget(prefixLabel);
    row->addWidget(m_prefix);
    layout->addLayout(row);
    layout->addStretch();
    m_progress = new QProgressBar(this);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    m_import = new QPushButton(QStringLiteral("&Import"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_import->setEnabled(false);
    m_stepper = new QTimer(this);
    m_stepper->setInterval(0);
    connect(m_stepper, &QTimer::timeout, this, &BookmarkImportWindow::runStep);
    connect(m_import, &QPushButton::clicked, this, &BookmarkImportWindow::startImport);
    connect(m_cancel, &QPushButton::clicked, this, &BookmarkImportWindow::cancelPressed);
    QTimer::singleShot(0, this, [this] { chooseSource(); });
}

BookmarkImportWindow::~BookmarkImportWindow()
{
    m_work.reset(); // rolls back an import still running
}

bool BookmarkImportWindow::isImporting() const
{
    return m_stepper->isActive();
}

void BookmarkImportWindow::endWith(const QString& text, MessageIcon icon)
{
    m_stepper->stop();
    if (m_work)
        m_work->cancel();
    ask::message(windowTitle(), text, icon);
    closeWindow();
}

void BookmarkImportWindow::chooseSource()
{
    const std::optional<QString> chosen = ask::chooseFile(importCaption, {}, bookmarkFilter);
    if (!chosen) {
        closeWindow();
        return;
    }
    m_fileName = *chosen;
    const QString shown = QFileInfo(m_fileName).fileName();
    QFile file(m_fileName);
    if (QFileInfo(m_fileName).size() > bookmarks::MaximumFileBytes)
        return endWith(QStringLiteral("The file \"%1\" is larger than %2 MB and is not "
                                      "imported.")
                           .arg(shown)
                           .arg(bookmarks::MaximumFileBytes / (1024 * 1024)),
                       MessageIcon::Warning);
    if (!file.open(QIODevice::ReadOnly))
        return endWith(QStringLiteral("The file \"%1\" cannot be read.").arg(shown),
                       MessageIcon::Warning);
    bookmarks::BookmarkList list;
    const bookmarks::ParseStatus status =
        bookmarks::parse(file.read(bookmarks::MaximumFileBytes + 1), list);
    if (status == bookmarks::ParseStatus::TooLarge)
        return endWith(QStringLiteral("The file \"%1\" is larger than %2 MB and is not "
                                      "imported.")
                           .arg(shown)
                           .arg(bookmarks::MaximumFileBytes / (1024 * 1024)),
                       MessageIcon::Warning);
    if (status == bookmarks::ParseStatus::TooManyLinks)
        return endWith(QStringLiteral("The file \"%1\" holds more than %2 links and is not "
                                      "imported.")
                           .arg(shown)
                           .arg(bookmarks::MaximumLinks),
                       MessageIcon::Warning);
    if (status == bookmarks::ParseStatus::NotBookmarks)
        return endWith(QStringLiteral("The file \"%1\" is not a browser bookmark file.|Export the "
                                      "bookmarks from the browser as an HTML file and import that.")
                           .arg(shown),
                       MessageIcon::Warning);

    showList(list, shown);
}

bool BookmarkImportWindow::showList(const bookmarks::BookmarkList& list, const QString& shown,
                                    const QString& extra)
{
    DataContext& data = context().data();
    KeyedFile* items = data.file(QStringLiteral("NETADDR"));
    KeyedFile* categories = data.file(QStringLiteral("WEBTYPES"));
    KeyedFile* keyTerms = data.file(QStringLiteral("KEYTERMS"));
    if (m_uses.empty())
        for (KeyedFile* f : {items, categories, keyTerms})
            m_uses.push_back(std::make_unique<CountedUse>(m_opener, *f));
    m_work = std::make_unique<BookmarkImport>(*items, *categories, *keyTerms);
    if (const int rc = m_work->load(list)) {
        endWith(fileError(rc, m_work->errorText()), MessageIcon::Warning);
        return false;
    }
    const BookmarkSurvey& s = m_work->survey();
    m_survey->setText(QStringLiteral("%1\n\nFolders: %2\nLinks: %3\nAlready in the catalogue: "
                                     "%4\nRepeated in the file: %5\nWithout a usable address: %6")
                          .arg(shown)
                          .arg(s.folders)
                          .arg(s.links)
                          .arg(s.inCatalogue)
                          .arg(s.repeated)
                          .arg(s.unusable) +
                      (extra.isEmpty() ? QString() : QStringLiteral("\n") + extra));
    m_progress->setRange(0, qMax(1, s.links));
    m_progress->setValue(0);
    m_import->setEnabled(s.links > 0);
    // The counts make the window taller: it grows to show them.
    this->layout()->activate();
    if (QWidget* sub = subWindow())
        sub->resize(sub->size().expandedTo(sub->sizeHint()));
    else
        resize(size().expandedTo(sizeHint()));
    return true;
}

void BookmarkImportWindow::clearList(const QString& shown)
{
    m_work.reset();
    m_survey->setText(shown);
    m_import->setEnabled(false);
    m_progress->setValue(0);
}

void BookmarkImportWindow::startImport()
{
    if (!m_work || isImporting())
        return;
    if (!m_work->setPrefix(m_prefix->text())) {
        ask::message(windowTitle(),
                     QStringLiteral("The prefix of the identifiers may have at most %1 "
                                    "characters and no blanks.")
                         .arg(BookmarkImport::MaximumPrefix),
                     MessageIcon::Warning);
        return;
    }
    m_work->setDuplicates(m_update->isChecked() ? BookmarkDuplicates::Update
                          : m_add->isChecked()  ? BookmarkDuplicates::Add
                                                : BookmarkDuplicates::Skip);
    if (const int rc = m_work->begin()) {
        ask::message(windowTitle(), fileError(rc, m_work->errorText()), MessageIcon::Warning);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_import, m_skip, m_update, m_add, m_prefix})
        w->setEnabled(false);
    m_stepper->start();
}

void BookmarkImportWindow::runStep()
{
    const bool more = m_work->step(StepSize);
    m_progress->setValue(m_work->done());
    if (more)
        return;
    m_stepper->stop();
    if (m_work->error() || m_work->commit())
        return endWith(QStringLiteral("Nothing was imported.|") +
                           fileError(m_work->error(), m_work->errorText()),
                       MessageIcon::Warning);
    const BookmarkSummary& s = m_work->summary();
    const QString tail = imported();
    ask::message(windowTitle(),
                 QStringLiteral("Import finished.|Items added: %1|Items updated: %2|Duplicates "
                                "skipped: %3|Links without a usable address: %4|Categories "
                                "created: %5|Key terms created: %6")
                         .arg(s.added)
                         .arg(s.updated)
                         .arg(s.skipped)
                         .arg(s.unusable)
                         .arg(s.categoriesCreated)
                         .arg(s.keyTermsCreated) +
                     (tail.isEmpty() ? QString() : u'|' + tail));
    m_work.reset();
    closeWindow();
}

void BookmarkImportWindow::cancelPressed()
{
    if (isImporting())
        return endWith(QStringLiteral("The import was cancelled; nothing was imported."));
    closeWindow();
}

BookmarkExportWindow::BookmarkExportWindow(const ProcedureStart& start, CountedOpen& opener,
                                           bool intoFirefox)
    : ProcedureWindow(start), m_opener(opener), m_intoFirefox(intoFirefox)
{
    QTimer::singleShot(0, this, &BookmarkExportWindow::run);
}

void BookmarkExportWindow::run()
{
    const QString caption = m_intoFirefox ? firefoxCaption : exportCaption;
    const std::optional<QString> chosen =
        m_intoFirefox
            ? ask::chooseFolder(caption, QDir::home().filePath(QStringLiteral("koral-bookmarks")))
            : ask::chooseSaveFile(caption, QStringLiteral("bookmarks.html"), bookmarkFilter);
    if (!chosen) {
        closeWindow();
        return;
    }
    bookmarks::ExportFolder root;
    int rc = NoError;
    int scripts = 0;
    {
        DataContext& data = context().data();
        KeyedFile* items = data.file(QStringLiteral("NETADDR"));
        KeyedFile* categories = data.file(QStringLiteral("WEBTYPES"));
        KeyedFile* pages = data.file(QStringLiteral("WEBPAGES"));
        CountedUse a(m_opener, *items), b(m_opener, *categories), c(m_opener, *pages);
        rc = exportCatalogue(*items, *categories, *pages, root, &scripts);
        if (rc)
            ask::message(caption, fileError(rc, items->errorText()), MessageIcon::Warning);
    }
    const QString skipped = QStringLiteral("|Links left out because they would run a script in "
                                           "the browser (javascript:, data:, vbscript:): %1")
                                .arg(scripts);
    if (!rc && m_intoFirefox) {
        QString error;
        const QString shown = QDir::toNativeSeparators(*chosen);
        if (bookmarks::seedFirefoxProfile(*chosen, bookmarks::write(root), error))
            ask::message(caption,
                         QStringLiteral("The bookmarks are in the new Firefox profile \"%1\".|"
                                        "Start Firefox on it once (firefox --profile \"%1\") "
                                        "and it takes them in.")
                                 .arg(shown) +
                             (scripts > 0 ? skipped : QString()));
        else
            ask::message(caption, QStringLiteral("No profile was made: %1.").arg(error),
                         MessageIcon::Warning);
    } else if (!rc) {
        QSaveFile out(*chosen);
        const bool written = out.open(QIODevice::WriteOnly) &&
                             out.write(bookmarks::write(root)) >= 0 && out.commit();
        const QString name = QFileInfo(*chosen).fileName();
        QString text = written ? QStringLiteral("The bookmarks were written to \"%1\".").arg(name)
                               : QStringLiteral("The file \"%1\" could not be written.").arg(name);
        if (written && scripts > 0)
            text += skipped;
        ask::message(caption, text, written ? MessageIcon::Information : MessageIcon::Warning);
    }
    closeWindow();
}

void registerBookmarkProcedures(WindowServices& services, CountedOpen& opener)
{
    services.registerProcedure(QStringLiteral("IMPORTBROWSER"), [&opener](const ProcedureStart& s) {
        return new BrowserImportWindow(s, opener);
    });
    services.registerProcedure(
        QStringLiteral("IMPORTBOOKMARKS"),
        [&opener](const ProcedureStart& s) { return new BookmarkImportWindow(s, opener); });
    services.registerProcedure(
        QStringLiteral("EXPORTBOOKMARKS"),
        [&opener](const ProcedureStart& s) { return new BookmarkExportWindow(s, opener); });
    services.registerProcedure(QStringLiteral("EXPORTFIREFOX"), [&opener](const ProcedureStart& s) {
        return new BookmarkExportWindow(s, opener, true);
    });
}

} // namespace koral
