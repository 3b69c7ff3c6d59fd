#pragma once
// The program's one keeper of page copies: records given to it are fetched in
// the background (see page_keeper.h) and their copies stored (see
// page_archive.h); windows follow its progress through its signals. The item
// and page forms give it a record whose URL is new or changed after they
// have written it, while the setting keeps copies.

#include "catalog/page_keeper.h"
#include "catalog/url_duplicates.h"
#include "engine/form_decl.h"

#include <QObject>
#include <vector>

namespace koral {

class FormEngine;

class PageCopies : public QObject
{
    Q_OBJECT
public:
    static PageCopies& instance();
    // The options of the keeper from now on (the settings' limits unless set).
    void setOptions(const PageKeepOptions& options);
    const PageKeepOptions& options() const { return m_keeper->options(); }

    // Queues the records for a copy each; a record already queued is not
    // queued twice.
    void keep(const std::vector<UrlRecord>& records);
    void cancel();
    bool isRunning() const { return m_keeper->isRunning(); }
    int done() const { return m_keeper->done(); }
    int total() const { return m_keeper->total(); }

signals:
    // A record's copy was stored (error empty) or could not be made.
    void stored(const koral::UrlRecord& record, const QString& error);
    void progress(int done, int total);
    void finished();

private:
    PageCopies();
    void connectKeeper();
    void keptOne(const KeptPage& page);

    std::unique_ptr<PageKeeper> m_keeper;
    QHash<int, UrlRecord> m_queued;
    int m_next = 0;
};

// The item and page forms' button that opens the record's kept copy, its
// text naming the day it was kept and its size; disabled where there is none.
FormButtonDecl keptCopyButton();

// The item and page forms' step after a write: the record's URL, when it is
// new or changed and the setting keeps copies, goes to the keeper.
void keepCopyAfterWrite(FormEngine& form, bool inserted);

} // namespace koral
