#include "data_generator.h"

#include "data/dictionary.h"
#include "data/keyed_file.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace koral::bench {

namespace {

const char* const Words[] = {
    "alpine",  "harbour", "orchard", "quantum", "velvet", "granite", "meadow", "lantern",
    "cobalt",  "saffron", "thunder", "willow",  "ember",  "glacier", "nimbus", "prairie",
    "summit",  "tundra",  "zephyr",  "beacon",  "canyon", "delta",   "fjord",  "garnet",
    "horizon", "island",  "jasmine", "kestrel", "lagoon", "mosaic",  "nectar", "oasis",
    "pepper",  "quartz",  "river",   "sierra",  "timber", "umber",   "valley", "walnut",
    "Äpfel",   "Öl",      "Über",    "café",    "naïve",  "smörgås",
};
constexpr int WordCount = int(sizeof(Words) / sizeof(Words[0]));

QString words(QRandomGenerator& rng, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(Words[rng.bounded(WordCount)]);
    return out.join(u' ');
}

QString category(int n)
{
    return QStringLiteral("Category %1").arg(n, 3, 10, QLatin1Char('0'));
}
QString keyTerm(int n)
{
    return QStringLiteral("term %1").arg(n, 4, 10, QLatin1Char('0'));
}
QString browser(int n)
{
    return QStringLiteral("/usr/bin/browser%1").arg(n);
}
QString viewer(int n)
{
    return QStringLiteral("/usr/bin/viewer%1").arg(n);
}

// Adds records to one file in batches.
class Writer
{
public:
    Writer(const char* label, GeneratorResult& result) : m_result(result)
    {
        const FileDecl* decl = Dictionary::file(QString::fromLatin1(label));
        m_file = std::make_unique<KeyedFile>(*decl);
        if (m_file->open() == FileNotFound)
            m_file->create(), m_file->open();
        check(m_file->errorCode());
        m_file->stream();
    }
    ~Writer()
    {
        m_file->flush();
        m_file->close();
    }
    RecordBuffer& buffer() { return m_file->buffer(); }
    void set(const char* name, const QVariant& value)
    {
        m_file->buffer().setValue(QLatin1String(name), value);
    }
    void add()
    {
        const ErrorCode err = m_file->add();
        if (err != DuplicateKey)
            check(err);
        ++m_result.records;
        if (++m_pending == 5000) {
            m_file->flush();
            m_file->stream();
            m_pending = 0;
        }
    }

private:
    void check(ErrorCode err)
    {
        if (err != NoError && m_result.error == NoError) {
            m_result.error = err;
            m_result.errorText = m_file->errorText();
        }
    }
    std::unique_ptr<KeyedFile> m_file;
    GeneratorResult& m_result;
    int m_pending = 0;
};

QString emailCategory(int n)
{
    static const char* const names[] = {"Business",    "Clients",   "Family", "Friends",
                                        "Newsletters", "Suppliers", "Travel", "Work"};
    const int count = int(std::size(names));
    const QString name = QString::fromLatin1(names[n % count]);
    return n < count ? name : name + QStringLiteral(" %1").arg(n / count + 1);
}
QString mailApplication(int n)
{
    return QStringLiteral("/usr/bin/mailer%1").arg(n);
}

void addAddressBook(const GeneratorCounts& c, QRandomGenerator& rng, GeneratorResult& result)
{
    if (c.emailCategories + c.mailApplications + c.addresses == 0)
        return;
    {
        Writer w("EMCATEG", result);
        for (int i = 0; i < c.emailCategories; ++i) {
            w.buffer().clear();
            w.set("EMC:EMAIL_CATEGORY", emailCategory(i));
            w.set("EMC:IMPORTANCE", i % 3 == 1 ? QStringLiteral("X") : QString());
            w.set("EMC:NOTE", words(rng, 6));
            w.add();
        }
    }
    {
        Writer w("MAILAPP", result);
        for (int i = 0; i < c.mailApplications; ++i) {
            w.buffer().clear();
            w.set("MAI:MAIL_PATH", mailApplication(i));
            w.set("MAI:MAIL_NAME", QStringLiteral("Mailer %1").arg(i));
            w.set("MAI:VERSION", QStringLiteral("%1.0").arg(i + 2));
            w.add();
        }
    }
    Writer w("EMAIL", result);
    const qint32 baseDay = 80000;
    for (int i = 0; i < c.addresses; ++i) {
        const QString contact = words(rng, 1) + u' ' + words(rng, 1);
        const QString company = words(rng, 2);
        w.buffer().clear();
        w.set("EMA:EMAIL_ID", QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0')));
        w.set("EMA:DATE_ENTERED", baseDay + i);
        w.set("EMA:DATE_UPDATED", baseDay + i);
        w.set("EMA:CONTACT", contact);
        w.set("EMA:NAME_COMPANY", company);
        w.set("EMA:TICK", i % 5 == 2 ? QStringLiteral("X") : QString());
        if (c.emailCategories > 0)
            w.set("EMA:EMAIL_CATEGORY", emailCategory(int(rng.bounded(c.emailCategories))));
        if (c.mailApplications > 0)
            w.set("EMA:MAIL_PATH", mailApplication(int(rng.bounded(c.mailApplications))));
        w.set("EMA:EMAIL_ADDRESS", QString(contact).replace(u' ', u'.').toLower() + u'@' +
                                       QString(company).remove(u' ').toLower() +
                                       QStringLiteral(".example"));
        w.set("EMA:PHONE", QStringLiteral("+1 555 %1").arg(1000 + i));
        w.add();
    }
}

} // namespace

QString itemId(int n)
{
    return QStringLiteral("I%1").arg(n, 9, 10, QLatin1Char('0'));
}

QString itemTitle(quint32 seed, int n)
{
    QRandomGenerator rng(seed * 7919u + quint32(n));
    return words(rng, 3) + QStringLiteral(" %1").arg(n);
}

GeneratorResult generateCatalogue(const GeneratorCounts& c,
                                  const std::function<void(qint64, qint64)>& progress)
{
    GeneratorResult result;
    QElapsedTimer timer;
    timer.start();
    QRandomGenerator rng(c.seed);
    const qint64 total = c.categories + c.keyTerms + c.browsers + c.viewers + c.emailCategories +
                         c.mailApplications + c.addresses +
                         qint64(c.items) * (1 + c.pagesPerItem * (1 + c.filesPerPage));
    const qint32 baseDay = 80000; // in 2020
    {
        Writer w("WEBTYPES", result);
        for (int i = 0; i < c.categories; ++i) {
            w.buffer().clear();
            w.set("WEB:TYPE", category(i));
            w.set("WEB:IMPORTANCE", i % 7 == 0 ? QStringLiteral("X") : QString());
            w.set("WEB:DATE_ENTERED", baseDay + i);
            w.set("WEB:DATE_UPDATED", baseDay + i);
            w.set("WEB:NOTE", words(rng, 8));
            w.add();
        }
    }
    {
        Writer w("KEYTERMS", result);
        for (int i = 0; i < c.keyTerms; ++i) {
            w.buffer().clear();
            w.set("KEY:KEYTERM", keyTerm(i));
            w.add();
        }
    }
    {
        Writer w("BROWSERS", result);
        for (int i = 0; i < c.browsers; ++i) {
            w.buffer().clear();
            w.set("BRO:EXE_PATH", browser(i));
            w.set("BRO:APPLICAT_NAME", QStringLiteral("Browser %1").arg(i));
            w.set("BRO:VERSION", QStringLiteral("%1.0").arg(i + 1));
            w.add();
        }
    }
    {
        Writer w("VIEWERS", result);
        for (int i = 0; i < c.viewers; ++i) {
            w.buffer().clear();
            w.set("VIE:VIEWER_PATH", viewer(i));
            w.set("VIE:VIEWER_NAME", QStringLiteral("Viewer %1").arg(i));
            w.add();
        }
    }
    if (progress)
        progress(result.records, total);
    {
        Writer items("NETADDR", result);
        Writer pages("WEBPAGES", result);
        Writer files("NETFILES", result);
        qint64 nextFile = 0; // every downloaded file has an id of its own
        for (int n = 0; n < c.items; ++n) {
            const QString id = itemId(n);
            const qint32 entered = baseDay + qint32(rng.bounded(2000));
            items.buffer().clear();
            items.set("NET:NETADDR_ID", id);
            items.set("NET:IMPORTANCE", rng.bounded(10) == 0 ? QStringLiteral("X") : QString());
            items.set("NET:FOLLOW_UP_DATE",
                      rng.bounded(3) == 0 ? entered + qint32(rng.bounded(400)) : 0);
            items.set("NET:TYPE", category(int(rng.bounded(std::max(1, c.categories)))));
            items.set("NET:DATE_ENTERED", entered);
            items.set("NET:DATE_UPDATED", entered);
            items.set("NET:TITLE", itemTitle(c.seed, n));
            items.set("NET:CONTACTPERSON", words(rng, 1));
            items.set("NET:COMP_NAME", words(rng, 2));
            items.set("NET:EXE_PATH", browser(int(rng.bounded(std::max(1, c.browsers)))));
            items.set("NET:KEYTERM", keyTerm(int(rng.bounded(std::max(1, c.keyTerms)))));
            items.set("NET:USERDEF01", words(rng, 2));
            items.set("NET:USERDEF07",
                      QStringLiteral("%1.%2").arg(rng.bounded(100000)).arg(rng.bounded(10000)));
            items.set("NET:URL", QStringLiteral("https://www.%1.example/").arg(n));
            items.set("NET:SHORT_DESCRIPTION", words(rng, 10));
            if (c.noteWords > 0)
                items.set("NET:NOTE", words(rng, c.noteWords));
            items.add();
            for (int p = 0; p < c.pagesPerItem; ++p) {
                const QString pageId = QStringLiteral("P%1%2")
                                           .arg(n, 7, 10, QLatin1Char('0'))
                                           .arg(p, 2, 10, QLatin1Char('0'));
                pages.buffer().clear();
                pages.set("WEB1:WEBPAGE_ID", pageId);
                pages.set("WEB1:NETADDR_ID", id);
                pages.set("WEB1:TITLE", words(rng, 3));
                pages.set("WEB1:DATE_ENTERED", entered);
                pages.set("WEB1:DATE_UPDATED", entered);
                pages.set("WEB1:URL",
                          QStringLiteral("https://www.%1.example/page%2.html").arg(n).arg(p));
                pages.add();
                for (int f = 0; f < c.filesPerPage; ++f) {
                    files.buffer().clear();
                    files.set("NET1:NETFILE_ID",
                              QStringLiteral("F%1").arg(nextFile++, 9, 10, QLatin1Char('0')));
                    files.set("NET1:NETADDR_ID", id);
                    files.set("NET1:WEBPAGE_ID", pageId);
                    files.set("NET1:TITLE", words(rng, 2));
                    files.set("NET1:DATE_ENTERED", entered);
                    files.set("NET1:FILE_NAME",
                              QStringLiteral("/data/files/%1/%2.pdf").arg(n).arg(f));
                    files.set("NET1:VIEWER_PATH", viewer(int(rng.bounded(std::max(1, c.viewers)))));
                    files.set("NET1:DESCRIPTION", words(rng, 6));
                    files.add();
                }
            }
            if (progress && n % 10000 == 0)
                progress(result.records, total);
        }
    }
    // A generator of its own, so that the catalogue is the same with or
    // without the address book.
    QRandomGenerator addressRng(c.seed * 7u + 3u);
    addAddressBook(c, addressRng, result);
    if (progress)
        progress(result.records, total);
    result.seconds = timer.elapsed() / 1000.0;
    return result;
}

void ensureItems(quint32 seed, int items)
{
    {
        KeyedFile probe(*Dictionary::file(QStringLiteral("NETADDR")));
        if (probe.open() == NoError && probe.records() == items)
            return;
    }
    std::printf("generating %d items...\n", items);
    for (const char* f :
         {"NETADDR", "WEBPAGES", "NETFILES", "WEBTYPES", "KEYTERMS", "BROWSERS", "VIEWERS"})
        QFile::remove(KeyedFile::pathFor(QString::fromLatin1(f)));
    GeneratorCounts c;
    c.seed = seed;
    c.items = items;
    c.pagesPerItem = 0;
    c.filesPerPage = 0;
    const GeneratorResult r = generateCatalogue(c);
    std::printf("generated %lld records in %.1f s (%.0f records/s, stream batches of 5000)\n",
                static_cast<long long>(r.records), r.seconds, r.records / r.seconds);
}

int readRowsAsQt(sqlite3_stmt* s, std::vector<QVariant>* lastRow)
{
    int n = 0;
    std::vector<QVariant> row(size_t(sqlite3_column_count(s)));
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < int(row.size()); ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                row[size_t(c)] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                      sqlite3_column_bytes(s, c));
            else
                row[size_t(c)] = qint64(sqlite3_column_int64(s, c));
        }
        ++n;
    }
    sqlite3_reset(s);
    if (lastRow && n > 0)
        *lastRow = row;
    return n;
}

} // namespace koral::bench
