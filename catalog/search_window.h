#pragma once
// SEARCHCATALOGUE: one entry, and the records whose words match it as the
// user types, a page at a time: kind, ID, title and the text around the
// match with the words found marked. Enter or a double-click opens the
// record's own update form; the page is read anew when the form closes.
// Records are found by the words of their kept copies and downloaded files
// too, the hit saying where the words are.

#include "data/catalogue_search.h"
#include "engine/widgets/readable_colour.h"
#include "engine/widgets/window_services.h"

#include <memory>
#include <QCoro/QCoroTask>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace koral {

// The words found in a result, on their light marker: the row's text colour
// where it reads there, else darkened until it does, selected or not, on a
// light palette and a dark one.
CellColours foundWordColours(const QPalette& palette, bool selected);

class CountedOpen;
class KeyedFile;
class SearchResultModel;

class SearchWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    SearchWindow(const ProcedureStart& start, CountedOpen& opener);
    ~SearchWindow() override;
    // Room for the four columns, the snippet the widest.
    QSize sizeHint() const override { return {720, 400}; }

    QLineEdit* entry() const { return m_entry; }
    QTableView* results() const { return m_results; }
    QLabel* messageLine() const { return m_message; }
    // Names the files whose words could not be read.
    QLabel* filesNote() const { return m_filesNote; }
    QPushButton* previousButton() const { return m_previous; }
    // The hits of the page shown.
    const std::vector<SearchHit>& hits() const;
    // Searches for the entry's text at once (typing waits a moment first).
    void searchNow();
    void nextPage();
    void previousPage();

    // How long typing must pause before the search runs, in milliseconds.
    static constexpr int TypingPause = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> openHighlighted();
    void showHits(std::vector<SearchHit> hits);
    int pageRows() const;
    void openSearch();
    void readPage(const SearchPlace& place, bool backward);

    CountedOpen& m_opener;
    std::vector<KeyedFile*> m_held; // the searched files, open while the window is
    std::unique_ptr<CatalogueSearch> m_search;
    SearchResultModel* m_model;
    QLineEdit* m_entry;
    QTableView* m_results;
    QLabel* m_message;
    QLabel* m_filesNote;
    QPushButton* m_previous;
    QPushButton* m_next;
    QTimer* m_typing;
    bool m_more = false; // hits follow the page shown
    bool m_less = false; // hits come before it
};

} // namespace koral
