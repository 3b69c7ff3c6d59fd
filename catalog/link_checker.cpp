#include "catalog/link_checker.h"

#include "data/own_module.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace koral {

namespace {

// A host name, an IPv4 address or a bracketed IPv6 one, with an optional
// port, then nothing or a path, query or fragment.
const QRegularExpression HostStart(
    QStringLiteral(R"(^(localhost|\[[0-9A-Fa-f:.]+\]|\d{1,3}(\.\d{1,3}){3}|)"
                   R"(([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z][A-Za-z0-9-]*[A-Za-z0-9])"
                   R"()(:\d{1,5})?([/?#].*)?$)"));
const QRegularExpression SchemeStart(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*):)"));

using Entry = LinkChecker* (*)(const char* version, const LinkCheckOptions& options,
                               QObject* parent);

// Without its module the check leaves every URL unchecked, for the reason.
class UncheckedLinks final : public LinkChecker
{
public:
    UncheckedLinks(const LinkCheckOptions& options, const QString& why, QObject* parent)
        : LinkChecker(parent), m_options(options), m_why(why)
    {}
    const LinkCheckOptions& options() const override { return m_options; }
    void start(const QStringList& urls) override
    {
        m_results.clear();
        for (const QString& url : urls) {
            LinkResult r;
            r.url = url;
            r.error = m_why;
            m_results.push_back(r);
        }
        m_running = true;
        QTimer::singleShot(0, this, [this] { cancel(); });
    }
    void cancel() override
    {
        if (!m_running)
            return;
        m_running = false;
        emit progress(int(m_results.size()), int(m_results.size()));
        emit finished();
    }
    bool isRunning() const override { return m_running; }
    bool wasCancelled() const override { return false; }
    int activeRequests() const override { return 0; }
    int done() const override { return int(m_results.size()); }
    int skipped() const override { return int(m_results.size()); }
    const std::vector<LinkResult>& results() const override { return m_results; }

private:
    LinkCheckOptions m_options;
    QString m_why;
    std::vector<LinkResult> m_results;
    bool m_running = false;
};

} // namespace

bool isWebUrl(const QUrl& u)
{
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

LinkTarget linkTarget(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {{}, QStringLiteral("no address: not checked")};
    if (HostStart.match(t).hasMatch()) {
        const QString url = QStringLiteral("http://") + t;
        return {url, QStringLiteral("no scheme: checked as %1").arg(url)};
    }
    const QRegularExpressionMatch scheme = SchemeStart.match(t);
    if (!scheme.hasMatch())
        return {{}, QStringLiteral("no scheme: not checked")};
    const QString name = scheme.captured(1).toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https"))
        return {{}, QStringLiteral("%1: not checked").arg(name)};
    if (!isWebUrl(QUrl(t)))
        return {{}, QStringLiteral("no host: not checked")};
    return {t, {}};
}

QString LinkResult::stateText(State state)
{
    switch (state) {
    case Ok:
        return QStringLiteral("OK");
    case Moved:
        return QStringLiteral("Moved");
    case Redirected:
        return QStringLiteral("Redirected");
    case Dead:
        return QStringLiteral("Dead");
    case Unchecked:
        break;
    }
    return QStringLiteral("Not checked");
}

LinkChecker::~LinkChecker() = default;

std::unique_ptr<LinkChecker> LinkChecker::make(const LinkCheckOptions& options, QObject* parent)
{
    return makeFrom(ownModuleFolder(), options, parent);
}

std::unique_ptr<LinkChecker> LinkChecker::makeFrom(const QString& folder,
                                                   const LinkCheckOptions& options, QObject* parent)
{
    const QString name = QStringLiteral("koral_links.so");
    QString why;
    const auto entry =
        reinterpret_cast<Entry>(ownModuleEntry(folder, name, "koral_link_checker", &why));
    LinkChecker* checker = entry ? entry(KORAL_VERSION, options, parent) : nullptr;
    if (entry && !checker)
        why = QStringLiteral("it belongs to another version of the program");
    if (checker)
        return std::unique_ptr<LinkChecker>(checker);
    return std::make_unique<UncheckedLinks>(
        options,
        QStringLiteral("not checked: the program's link check module %1 cannot be loaded (%2)")
            .arg(QDir::toNativeSeparators(QDir(folder).filePath(name)), why),
        parent);
}

} // namespace koral
