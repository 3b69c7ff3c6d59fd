#pragma once
// FINDDUPLICATEURLS: the groups of items and web pages that share a URL (as
// normalised for comparison), each group under its URL; a record's form
// opens from the list, which is read anew when the form closes.

#include "catalog/url_duplicates.h"
#include "engine/widgets/window_services.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace koral {

class CountedOpen;

class DuplicateUrlsWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    DuplicateUrlsWindow(const ProcedureStart& start, CountedOpen& opener);
    // Room for a record and its URL side by side.
    QSize sizeHint() const override { return {760, 380}; }

    QTreeWidget* groups() const { return m_groups; }
    QPushButton* openButton() const { return m_open; }
    QLabel* summary() const { return m_summary; }
    // Reads the files and shows the groups anew.
    void refresh();

private:
    QCoro::Task<> openSelected();

    CountedOpen& m_opener;
    std::vector<std::vector<UrlRecord>> m_found;
    QTreeWidget* m_groups;
    QLabel* m_summary;
    QPushButton* m_open;
};

} // namespace koral
