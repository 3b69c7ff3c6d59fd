#pragma once
// The Internet report's view over the catalogue: every category (WEBTYPES),
// each site of the category (NETADDR through NET:TYPEKEY), each page of the
// site (WEBPAGES through WEB1:NETADDRKEY) and each downloaded file of the page
// (NETFILES through NET1:WEBPAGEIDKEY). The join is a left outer one: a
// category without sites, a site without pages and a page without files
// still give one record, with the deeper buffers cleared. A blank linking
// value refers to nothing, so a page without an identifier has no files.
// Items whose category is blank or names no category follow the categories,
// under the category "(No category)", so that the report leaves none out.
//
// The files are read through their own key sequences, a record at a time.
// With a sort the view first walks the join once and keeps, per record that
// passes the filter, only its sort values and the rows of its four records;
// it then rereads the records by row in the sorted order.
//
// The sort is a list of expressions separated by commas (commas inside
// parentheses and quotes do not count), the first deciding first; an
// expression written with a leading "-" sorts descending, one with a leading
// "+" or none ascending:  "-NET:DATE_UPDATED, UPPER(NET:TITLE)". Records of
// equal sort values keep the view's own order.

#include "data/counted_open.h"
#include "data/expression.h"
#include "data/record_buffer.h"
#include "report/report_bindings.h"
#include "report/report_data_source.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace koral {

class DataContext;

// openView gives ReportExpressionError for a sort or filter that does not
// parse or names what the report does not bind; nextRecord for a filter or
// sort that cannot be evaluated.

class ReportView final : public ReportDataSource
{
public:
    // Opens WEBTYPES, NETADDR, WEBPAGES and NETFILES of context through the
    // counted open for as long as the view lives, and binds the report's
    // names over their buffers.
    ReportView(DataContext& context, CountedOpen& opener);
    ~ReportView() override;

    ErrorCode openView(const QString& sortExpression, const QString& filterExpression,
                       QString* error) override;
    ErrorCode nextRecord() override;
    void closeView() override;
    void saveBuffers() override;
    void restoreFirst() override;
    void restoreSecond() override;
    const ExpressionScope& scope() const override { return m_bindings; }
    qint64 recordsToProcess() const override;

    // Why the last call failed.
    QString errorText() const { return m_errorText; }

    struct SortTerm
    {
        Expression expression;
        bool descending = false;
    };
    // Reads a sort as described above; an empty text is no sort. False with
    // *error saying which term is wrong and why.
    static bool parseSort(const QString& text, std::vector<SortTerm>* terms,
                          QString* error = nullptr);

private:
    // The four files outermost first: WEBTYPES, NETADDR, WEBPAGES, NETFILES.
    static constexpr int Levels = 4;
    using Buffers = std::array<std::optional<RecordBuffer>, Levels>;

    ErrorCode step();             // the join's next record into the buffers
    ErrorCode stepFiltered();     // the next record that passes the filter
    ErrorCode descend(int level); // starts the levels from level on under the one above
    // After the categories, the items that none of them holds.
    ErrorCode startOrphans();
    ErrorCode nextOrphan();
    ErrorCode checkNames(const Expression& e, const QString& what);
    ErrorCode evaluationError(const QString& why);
    Buffers take() const;
    void put(const Buffers& buffers);

    std::array<KeyedFile*, Levels> m_files{};
    std::vector<CountedUse> m_uses;
    Bindings m_bindings;
    std::unique_ptr<ReportBindings> m_names;

    bool m_open = false;
    bool m_started = false;
    bool m_orphans = false;              // reading the items of no known category
    std::array<bool, Levels> m_active{}; // the level holds a record of its sequence
    Expression m_filter;
    Buffers m_current; // the record last read, as the view left it

    struct SortedRow
    {
        QVariantList values;
        std::array<qint64, Levels> rows{};
    };
    bool m_sorted = false;
    std::vector<SortTerm> m_sort;
    std::vector<SortedRow> m_order;
    size_t m_next = 0;
    std::array<qint64, Levels> m_rows{}; // rows of the record in the buffers (sorted reading)

    Buffers m_first;
    Buffers m_second;
    QString m_errorText;
};

} // namespace koral
