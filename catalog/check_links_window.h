#pragma once
// CHECKLINKS: checks the URLs of the items and web pages, all or one
// category's, in the background with a progress bar and a Cancel button. It
// lists the dead and moved links (from the last check when it opens), opens a
// listed record's form, and can set the follow-up date of dead records to
// today so that the lists show them in blue. The duplicate URL list starts
// from it. It shows which listed record has a kept copy of its page and
// opens it, keeps copies of the chosen record or of all that have none, and
// holds the setting that keeps a copy of each page as it is catalogued.

#include "catalog/link_checker.h"
#include "catalog/link_results.h"
#include "catalog/url_duplicates.h"
#include "engine/widgets/window_services.h"

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace koral {

class CountedOpen;

class CheckLinksWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    CheckLinksWindow(const ProcedureStart& start, CountedOpen& opener);
    // The window as the menu's "Keep Copies of Pages" opens it: keeping a
    // copy of every page in its scope that has none.
    static CheckLinksWindow* keepingCopies(const ProcedureStart& start, CountedOpen& opener);
    ~CheckLinksWindow() override;
    // Room for the five columns, the addresses the widest.
    QSize sizeHint() const override { return {900, 420}; }

    // What every new check window's checker uses.
    static LinkCheckOptions& defaultOptions();

    LinkChecker& checker() { return *m_checker; }
    QComboBox* scope() const { return m_scope; }
    QCheckBox* followUpToday() const { return m_followUp; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* openCopyButton() const { return m_openCopy; }
    QPushButton* keepSelectedButton() const { return m_keepSelected; }
    QPushButton* keepAllButton() const { return m_keepAll; }
    QCheckBox* keepCopiesSetting() const { return m_keepSetting; }
    QString copiesSummary() const;
    // Keeps a copy of every record in the scope that has none.
    void keepAllWithout();
    QProgressBar* progressBar() const { return m_progress; }
    QTableWidget* table() const { return m_table; }
    QString summary() const;
    // The records listed, one per table row.
    const std::vector<UrlRecord>& listed() const { return m_listed; }

private:
    void startCheck();
    void checkFinished();
    void showResults(const QHash<QString, StoredLinkResult>& results);
    void markDeadForFollowUp();
    QCoro::Task<> openSelected();
    void showCopies();
    void keep(const std::vector<UrlRecord>& records);
    std::vector<UrlRecord> inScope() const;

    CountedOpen& m_opener;
    std::unique_ptr<LinkChecker> m_checker;
    std::vector<UrlRecord> m_records; // those being checked
    std::vector<UrlRecord> m_listed;
    QComboBox* m_scope;
    QCheckBox* m_followUp;
    QPushButton* m_check;
    QPushButton* m_cancel;
    QPushButton* m_open;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QTableWidget* m_table;
    QPushButton* m_openCopy;
    QPushButton* m_keepSelected;
    QPushButton* m_keepAll;
    QCheckBox* m_keepSetting;
    QLabel* m_copies;
    int m_copiesFailed = 0;
};

} // namespace koral
