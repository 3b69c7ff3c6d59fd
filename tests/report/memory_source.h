#pragma once
// A joined view held in memory, for laying reports out without a catalogue:
// records of categories, sites, pages and files as the view gives them (a
// category without sites still gives one record, its deeper ids 0), with the
// same buffer stack as the catalogue's view.

#include "data/error_codes.h"
#include "report/report_data_source.h"

#include <QHash>
#include <QVariant>
#include <vector>

namespace koral::test {

class MemorySource : public ReportDataSource, private ExpressionScope
{
public:
    using Record = QHash<QString, QVariant>;

    // One record per downloaded file, or per category, site or page that
    // has nothing below it. Ids 0 and blank texts for what is not there.
    void add(const QString& category, int site, const QString& siteTitle, int page,
             const QString& pageTitle, int file, const QString& fileTitle, Record more = {})
    {
        Record r = std::move(more);
        r.insert(QStringLiteral("WEB:TYPE"), category);
        r.insert(QStringLiteral("NET:NETADDR_ID"), site);
        r.insert(QStringLiteral("NET:TITLE"), siteTitle);
        r.insert(QStringLiteral("WEB1:WEBPAGE_ID"), page);
        r.insert(QStringLiteral("WEB1:TITLE"), pageTitle);
        r.insert(QStringLiteral("NET1:NETFILE_ID"), file);
        r.insert(QStringLiteral("NET1:TITLE"), fileTitle);
        m_records.push_back(std::move(r));
    }

    ErrorCode openView(const QString& sort, const QString& filter, QString* error) override
    {
        m_opened = sort + QLatin1Char('|') + filter;
        if (!m_refuse.isEmpty()) {
            *error = m_refuse;
            return InvalidFile;
        }
        m_next = 0;
        ++m_opens;
        return NoError;
    }
    ErrorCode nextRecord() override
    {
        if (m_next >= m_records.size())
            return RecordNotAvailable;
        m_current = m_records[m_next++];
        return NoError;
    }
    void closeView() override { ++m_closes; }
    void saveBuffers() override
    {
        m_second = m_first;
        m_first = m_current;
    }
    void restoreFirst() override { m_current = m_first; }
    void restoreSecond() override { m_current = m_second; }
    const ExpressionScope& scope() const override { return *this; }
    qint64 recordsToProcess() const override { return qint64(m_records.size()); }

    // The view's error for the next open (an expression that does not parse).
    void refuseOpen(const QString& error) { m_refuse = error; }
    QString opened() const { return m_opened; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }

private:
    std::optional<QVariant> lookup(const QString& name) const override
    {
        const auto it = m_current.constFind(name);
        if (it == m_current.cend())
            return std::nullopt;
        return *it;
    }

    std::vector<Record> m_records;
    size_t m_next = 0;
    Record m_current, m_first, m_second;
    QString m_refuse, m_opened;
    int m_opens = 0;
    int m_closes = 0;
};

} // namespace koral::test
