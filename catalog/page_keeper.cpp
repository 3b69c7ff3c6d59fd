#include "catalog/page_keeper.h"

#include "data/own_module.h"

#include <QDir>
#include <QTimer>

namespace koral {

namespace {

using Entry = PageKeeper* (*)(const char* version, const PageKeepOptions& options, QObject* parent);

// Without its module no page is kept: each ends at once, for the reason.
class UnkeptPages final : public PageKeeper
{
public:
    UnkeptPages(PageKeepOptions options, QString why, QObject* parent)
        : PageKeeper(parent), m_options(std::move(options)), m_why(std::move(why))
    {}
    const PageKeepOptions& options() const override { return m_options; }
    void add(const QString& url, int tag) override
    {
        ++m_total;
        QTimer::singleShot(0, this, [this, url, tag] {
            KeptPage page;
            page.tag = tag;
            page.url = page.finalUrl = url;
            page.error = m_why;
            ++m_done;
            emit kept(page);
            emit progress(m_done, m_total);
            if (m_done == m_total)
                emit finished();
        });
    }
    void cancel() override {}
    bool isRunning() const override { return m_total > m_done; }
    int done() const override { return m_done; }
    int total() const override { return m_total; }

private:
    PageKeepOptions m_options;
    QString m_why;
    int m_done = 0;
    int m_total = 0;
};

} // namespace

QString PageKeepOptions::userAgent()
{
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/120.0.0.0 Safari/537.36");
}

PageKeeper::~PageKeeper() = default;

std::unique_ptr<PageKeeper> PageKeeper::make(PageKeepOptions options, QObject* parent)
{
    const QString folder = ownModuleFolder();
    const QString name = QStringLiteral("koral_links.so");
    QString why;
    const auto entry =
        reinterpret_cast<Entry>(ownModuleEntry(folder, name, "koral_page_keeper", &why));
    PageKeeper* keeper = entry ? entry(KORAL_VERSION, options, parent) : nullptr;
    if (entry && !keeper)
        why = QStringLiteral("it belongs to another version of the program");
    if (keeper)
        return std::unique_ptr<PageKeeper>(keeper);
    return std::make_unique<UnkeptPages>(
        std::move(options),
        QStringLiteral("no copy: the program's link check module %1 cannot be loaded (%2)")
            .arg(QDir::toNativeSeparators(QDir(folder).filePath(name)), why),
        parent);
}

} // namespace koral
