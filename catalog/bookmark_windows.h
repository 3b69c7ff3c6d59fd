#pragma once
// The windows of the bookmark exchange: IMPORTBOOKMARKS asks for a bookmark
// file, shows what it holds, lets the user choose what happens to addresses
// the catalogue already has and the prefix of new identifiers, imports with a
// progress bar that can be cancelled, and ends with a summary.
// EXPORTBOOKMARKS asks where to write and writes the whole catalogue.

#include "catalog/bookmark_exchange.h"
#include "data/counted_open.h"
#include "engine/widgets/window_services.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace koral {

class BookmarkImportWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    BookmarkImportWindow(const ProcedureStart& start, CountedOpen& opener);
    ~BookmarkImportWindow() override;

    // Links imported per pass of the event loop.
    static constexpr int StepSize = 250;

    QLabel* surveyLabel() const { return m_survey; }
    QRadioButton* skipButton() const { return m_skip; }
    QRadioButton* updateButton() const { return m_update; }
    QRadioButton* addButton() const { return m_add; }
    QLineEdit* prefixEntry() const { return m_prefix; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }
    QProgressBar* progressBar() const { return m_progress; }
    bool isImporting() const;

protected:
    // Where the links come from; the file's window asks for a file.
    virtual void chooseSource();
    // Reads what the catalogue holds and shows the survey of list; false
    // (with the window closing) when the catalogue's files cannot be read.
    bool showList(const bookmarks::BookmarkList& list, const QString& shown,
                  const QString& extra = {});
    // After a committed import: a line for its summary (empty for none).
    virtual QString imported() { return {}; }
    // Nothing to import: the survey shows text instead.
    void clearList(const QString& text);
    void endWith(const QString& text, MessageIcon icon = MessageIcon::Information);

private:
    CountedOpen& m_opener;
    std::vector<std::unique_ptr<CountedUse>> m_uses;
    std::unique_ptr<BookmarkImport> m_work;
    QString m_fileName;
    QLabel* m_survey;
    QRadioButton* m_skip;
    QRadioButton* m_update;
    QRadioButton* m_add;
    QLineEdit* m_prefix;
    QPushButton* m_import;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QTimer* m_stepper;

    void startImport();
    void runStep();
    void cancelPressed();
};

class BookmarkExportWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    // intoFirefox: into a new Firefox profile's folder instead of a file.
    BookmarkExportWindow(const ProcedureStart& start, CountedOpen& opener,
                         bool intoFirefox = false);
    bool showsWindow() const override { return false; }

private:
    CountedOpen& m_opener;
    bool m_intoFirefox;
    void run();
};

// Registers IMPORTBOOKMARKS, IMPORTBROWSER, EXPORTBOOKMARKS and EXPORTFIREFOX.
void registerBookmarkProcedures(WindowServices& services, CountedOpen& opener);

} // namespace koral
