#include "report/report_view.h"

#include "data/data_context.h"
#include "data/error_codes.h"

#include <algorithm>

namespace koral {

namespace {

struct Link
{
    const char* label;
    const char* key;       // the key the level is read in
    const char* parentKey; // the parent's field whose value the key's first component holds
};

// Outermost first; each level is read within the value of the level above.
const Link Links[] = {
    {"WEBTYPES", "WEB:TypeKEY", nullptr},
    {"NETADDR", "NET:TYPEKEY", "WEB:TYPE"},
    {"WEBPAGES", "WEB1:NETADDRKEY", "NET:NETADDR_ID"},
    {"NETFILES", "NET1:WEBPAGEIDKEY", "WEB1:WEBPAGE_ID"},
};

// Items whose category is blank or names no category of the categories'
// file follow every category, under this one.
const char* const NoCategory = "(No category)";

// Splits text at the commas outside parentheses and quotes (a quote inside
// a quoted text is written twice).
QStringList splitTerms(const QString& text)
{
    QStringList out;
    QString term;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            out << term;
            term.clear();
            continue;
        }
        term += c;
    }
    out << term;
    return out;
}

} // namespace

bool ReportView::parseSort(const QString& text, std::vector<SortTerm>* terms, QString* error)
{
    terms->clear();
    if (text.trimmed().isEmpty())
        return true;
    const QStringList parts = splitTerms(text);
    std::vector<SortTerm> out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString term = parts[i].trimmed();
        SortTerm t;
        if (term.startsWith(u'-') || term.startsWith(u'+')) {
            t.descending = term.startsWith(u'-');
            term = term.mid(1).trimmed();
        }
        if (term.isEmpty()) {
            if (error)
                *error = QStringLiteral("Sort term %1 is empty.").arg(i + 1);
            return false;
        }
        QString why;
        t.expression = Expression::parse(term, &why);
        if (!t.expression.isValid()) {
            if (error)
                *error = QStringLiteral("Sort term %1 (%2): %3").arg(i + 1).arg(term, why);
            return false;
        }
        out.push_back(std::move(t));
    }
    *terms = std::move(out);
    return true;
}

ReportView::ReportView(DataContext& context, CountedOpen& opener)
{
    m_uses.reserve(Levels);
    for (int l = 0; l < Levels; ++l) {
        m_files[size_t(l)] = context.file(QLatin1String(Links[l].label));
        m_uses.emplace_back(opener, *m_files[size_t(l)]);
    }
    m_names = std::make_unique<ReportBindings>(m_bindings, ReportBindings::buffersOf(context));
}

ReportView::~ReportView()
{
    closeView();
    m_names.reset();
}

qint64 ReportView::recordsToProcess() const
{
    return m_files[Levels - 1]->records();
}

ErrorCode ReportView::checkNames(const Expression& e, const QString& what)
{
    for (const QString& name : e.names())
        if (!m_bindings.lookup(name)) {
            m_errorText =
                QStringLiteral("%1: the name %2 is not known to the report.").arg(what, name);
            return ReportExpressionError;
        }
    return NoError;
}

ErrorCode ReportView::evaluationError(const QString& why)
{
    m_errorText = why;
    return ReportExpressionError;
}

ErrorCode ReportView::openView(const QString& sortExpression, const QString& filterExpression,
                               QString* error)
{
    closeView();
    m_errorText.clear();
    auto failed = [&](ErrorCode code) {
        if (error)
            *error = m_errorText;
        m_filter = Expression();
        m_sort.clear();
        return code;
    };
    m_filter = Expression();
    if (!filterExpression.trimmed().isEmpty()) {
        QString why;
        m_filter = Expression::parse(filterExpression, &why);
        if (!m_filter.isValid()) {
            m_errorText = QStringLiteral("Filter: %1").arg(why);
            return failed(ReportExpressionError);
        }
        if (ErrorCode rc = checkNames(m_filter, QStringLiteral("Filter")); rc != NoError)
            return failed(rc);
    }
    if (!parseSort(sortExpression, &m_sort, &m_errorText))
        return failed(ReportExpressionError);
    for (const SortTerm& t : m_sort)
        if (ErrorCode rc = checkNames(t.expression, QStringLiteral("Sort")); rc != NoError)
            return failed(rc);

    m_open = true;
    m_started = false;
    m_orphans = false;
    m_current = {};
    m_active = {};
    m_sorted = !m_sort.empty();
    if (!m_sorted)
        return NoError;

    // The order: the sort values and rows of every record that passes.
    for (;;) {
        const ErrorCode rc = stepFiltered();
        if (rc == RecordNotAvailable)
            break;
        if (rc != NoError) {
            closeView();
            return failed(rc);
        }
        SortedRow row;
        for (const SortTerm& t : m_sort) {
            QString why;
            QVariant v = t.expression.evaluate(m_bindings, &why);
            if (!v.isValid()) {
                evaluationError(QStringLiteral("Sort (%1): %2").arg(t.expression.text(), why));
                closeView();
                return failed(ReportExpressionError);
            }
            row.values << v;
        }
        for (int l = 0; l < Levels; ++l)
            row.rows[size_t(l)] = m_active[size_t(l)] ? m_files[size_t(l)]->currentRow() : 0;
        m_order.push_back(std::move(row));
    }
    std::stable_sort(
        m_order.begin(), m_order.end(), [this](const SortedRow& a, const SortedRow& b) {
            for (size_t i = 0; i < m_sort.size(); ++i) {
                const int c = Expression::compare(a.values[qsizetype(i)], b.values[qsizetype(i)]);
                if (c != 0)
                    return m_sort[i].descending ? c > 0 : c < 0;
            }
            return false;
        });
    m_next = 0;
    m_rows = {};
    return NoError;
}

ErrorCode ReportView::descend(int level)
{
    for (int l = level; l < Levels; ++l) {
        KeyedFile& f = *m_files[size_t(l)];
        const QString link =
            m_files[size_t(l - 1)]->buffer().value(QLatin1String(Links[l].parentKey)).toString();
        bool found = false;
        if (!link.trimmed().isEmpty()) {
            if (ErrorCode rc = f.setWithin(QLatin1String(Links[l].key), {link}); rc != NoError)
                return rc;
            const ErrorCode rc = f.next();
            if (rc != NoError && rc != RecordNotAvailable)
                return rc;
            found = rc == NoError;
        }
        if (!found) {
            for (int d = l; d < Levels; ++d) {
                m_files[size_t(d)]->buffer().clear();
                m_active[size_t(d)] = false;
            }
            return NoError;
        }
        m_active[size_t(l)] = true;
    }
    return NoError;
}

ErrorCode ReportView::step()
{
    // Back to the record the view last read, whatever the buffers were given
    // meanwhile: the deeper levels are read within its values.
    put(m_current);
    ErrorCode rc = RecordNotAvailable;
    if (!m_started) {
        m_started = true;
        KeyedFile& top = *m_files[0];
        if (rc = top.set(QLatin1String(Links[0].key)); rc != NoError)
            return rc;
        rc = top.next();
        if (rc == NoError) {
            m_active[0] = true;
            rc = descend(1);
        } else if (rc == RecordNotAvailable) {
            rc = startOrphans();
        }
    } else {
        for (int l = Levels - 1; l >= 0; --l) {
            if (!m_active[size_t(l)])
                continue;
            rc = m_orphans && l == 1 ? nextOrphan() : m_files[size_t(l)]->next();
            if (rc == NoError) {
                rc = descend(l + 1);
                break;
            }
            if (rc != RecordNotAvailable)
                break;
            m_active[size_t(l)] = false;
            if (l == 0) {
                rc = startOrphans();
                break;
            }
        }
    }
    if (rc == NoError)
        m_current = take();
    else if (rc != RecordNotAvailable)
        for (KeyedFile* f : m_files)
            if (f->errorCode() != NoError)
                m_errorText = f->errorText();
    return rc;
}

ErrorCode ReportView::startOrphans()
{
    m_orphans = true;
    if (ErrorCode rc = m_files[1]->set(QLatin1String(Links[1].key)); rc != NoError)
        return rc;
    const ErrorCode rc = nextOrphan();
    if (rc != NoError)
        return rc;
    m_active[1] = true;
    return descend(2);
}

ErrorCode ReportView::nextOrphan()
{
    KeyedFile& items = *m_files[1];
    KeyedFile& categories = *m_files[0];
    const QString typeField = QLatin1String(Links[1].parentKey);
    for (;;) {
        if (ErrorCode rc = items.next(); rc != NoError)
            return rc;
        const QString type = items.buffer().value(QStringLiteral("NET:TYPE")).toString();
        categories.buffer().clear();
        if (!type.trimmed().isEmpty()) {
            categories.buffer().setValue(typeField, type);
            const ErrorCode rc = categories.get(QLatin1String(Links[0].key));
            if (rc == NoError)
                continue; // printed under its category already
            if (rc != RecordNotAvailable)
                return rc;
            categories.buffer().clear();
        }
        categories.buffer().setValue(typeField, QString::fromLatin1(NoCategory));
        return NoError;
    }
}

ErrorCode ReportView::stepFiltered()
{
    for (;;) {
        if (ErrorCode rc = step(); rc != NoError)
            return rc;
        if (!m_filter.isValid())
            return NoError;
        QString why;
        const QVariant v = m_filter.evaluate(m_bindings, &why);
        if (!v.isValid())
            return evaluationError(QStringLiteral("Filter: %1").arg(why));
        if (Expression::truth(v))
            return NoError;
    }
}

ErrorCode ReportView::nextRecord()
{
    if (!m_open)
        return RecordNotAvailable;
    if (!m_sorted)
        return stepFiltered();
    put(m_current);
    while (m_next < m_order.size()) {
        const SortedRow& row = m_order[m_next++];
        std::array<qint64, Levels> rows = m_rows;
        bool gone = false;
        for (int l = 0; l < Levels && !gone; ++l) {
            KeyedFile& f = *m_files[size_t(l)];
            const qint64 r = row.rows[size_t(l)];
            if (r != 0 && r == rows[size_t(l)])
                continue; // the buffer holds it already
            rows[size_t(l)] = r;
            if (r == 0) {
                f.buffer().clear();
                if (l == 0 && row.rows[1] != 0)
                    f.buffer().setValue(QLatin1String(Links[1].parentKey),
                                        QString::fromLatin1(NoCategory));
                continue;
            }
            Position p;
            p.row = r;
            const ErrorCode rc = f.reget(p);
            if (rc == RecordNotAvailable) {
                gone = true; // removed since the order was made
            } else if (rc != NoError) {
                m_errorText = f.errorText();
                put(m_current);
                return rc;
            }
        }
        if (gone) {
            put(m_current);
            continue;
        }
        m_rows = rows;
        m_current = take();
        return NoError;
    }
    return RecordNotAvailable;
}

void ReportView::closeView()
{
    m_open = false;
    m_started = false;
    m_orphans = false;
    m_sorted = false;
    m_active = {};
    m_order.clear();
    m_order.shrink_to_fit();
    m_next = 0;
    m_rows = {};
}

ReportView::Buffers ReportView::take() const
{
    Buffers out;
    for (int l = 0; l < Levels; ++l)
        out[size_t(l)] = m_files[size_t(l)]->buffer();
    return out;
}

void ReportView::put(const Buffers& buffers)
{
    for (int l = 0; l < Levels; ++l)
        if (buffers[size_t(l)])
            m_files[size_t(l)]->buffer() = *buffers[size_t(l)];
}

void ReportView::saveBuffers()
{
    m_second = std::move(m_first);
    m_first = take();
}

void ReportView::restoreFirst()
{
    put(m_first);
}

void ReportView::restoreSecond()
{
    put(m_second);
}

} // namespace koral
