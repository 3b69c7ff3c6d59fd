#include "browser_host/native_messaging.h"

#include "catalog/web_address.h"
#include "data/dictionary.h"
#include "engine/clock.h"

#include <algorithm>
#include <cstring>
#include <QDate>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace koral::browser {

namespace {

// Reads exactly size bytes; false when the input ends or fails first.
bool readAll(const ReadBytes& read, char* data, qint64 size, qint64* got)
{
    *got = 0;
    while (*got < size) {
        const qint64 n = read(data + *got, size - *got);
        if (n <= 0)
            return false;
        *got += n;
    }
    return true;
}

int sizeOf(const FileDecl& decl, const char* name)
{
    if (const int f = decl.fieldIndex(QLatin1String(name)); f >= 0)
        return decl.fields[size_t(f)].size;
    if (const int m = decl.memoIndex(QLatin1String(name)); m >= 0)
        return decl.memos[size_t(m)].maxLength;
    return 0;
}

// A line of text: no control characters at all.
bool oneLine(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// A description keeps its line breaks and tabs, nothing else below blank.
bool plainText(const QString& text)
{
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r') || c.unicode() == 0x7F)
            return false;
    return true;
}

struct Member
{
    const char* name;
    const char* shown; // as the popup names it
    enum Type
    {
        Text,
        Line,
        Flag,
    } type;
    int size;
};

} // namespace

Frame readFrame(const ReadBytes& read)
{
    Frame out;
    char length[4];
    qint64 got = 0;
    if (!readAll(read, length, 4, &got)) {
        out.status = got == 0 ? Frame::End : Frame::Broken;
        return out;
    }
    std::memcpy(&out.length, length, 4); // the machine's own byte order
    if (out.length > MaximumRequest) {
        out.status = Frame::Oversized;
        return out;
    }
    out.body.resize(qsizetype(out.length));
    if (!readAll(read, out.body.data(), out.length, &got)) {
        out.body.truncate(qsizetype(got));
        out.status = Frame::Broken;
        return out;
    }
    out.status = Frame::Message;
    return out;
}

QByteArray frame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (body.size() > qsizetype(MaximumAnswer))
        return {};
    const quint32 length = quint32(body.size());
    QByteArray out(4, '\0');
    std::memcpy(out.data(), &length, 4);
    return out + body;
}

FieldSizes itemFieldSizes()
{
    const FileDecl& items = *Dictionary::file(QStringLiteral("NETADDR"));
    return {sizeOf(items, "NETADDR_ID"),        sizeOf(items, "TITLE"), sizeOf(items, "URL"),
            sizeOf(items, "SHORT_DESCRIPTION"), sizeOf(items, "TYPE"),  sizeOf(items, "KEYTERM")};
}

std::optional<Request> parseRequest(const QByteArray& body, QString* error)
{
    const auto refuse = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(QStringLiteral("The message is not a JSON object."));
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("type")).toString();
    static const QStringList kinds{QStringLiteral("lists"), QStringLiteral("check"),
                                   QStringLiteral("save"), QStringLiteral("open")};
    const qsizetype kind = kinds.indexOf(type);
    if (kind < 0)
        return refuse(QStringLiteral("The message asks for nothing the program knows."));
    Request r;
    r.kind = Request::Kind(kind);

    const FieldSizes sizes = itemFieldSizes();
    const std::vector<Member> members{
        {"url", "The URL", Member::Line, sizes.url},
        {"title", "The title", Member::Line, sizes.title},
        {"description", "The short description", Member::Text, sizes.description},
        {"category", "The category", Member::Line, sizes.category},
        {"keyTerm", "The key term", Member::Line, sizes.keyTerm},
        {"followUp", "The follow-up date", Member::Line, 10},
        {"important", "Important", Member::Flag, 0},
        {"saveAnyway", "Save all the same", Member::Flag, 0},
        {"id", "The item's ID", Member::Line, sizes.id}};
    QHash<QString, QString> texts;
    QHash<QString, bool> flags;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("type"))
            continue;
        const auto m = std::find_if(members.begin(), members.end(), [&](const Member& m) {
            return it.key() == QLatin1String(m.name);
        });
        if (m == members.end())
            return refuse(QStringLiteral("The message holds \"%1\", which the program does not "
                                         "know.")
                              .arg(it.key().left(40)));
        const QString shown = QLatin1String(m->shown);
        if (m->type == Member::Flag) {
            if (!it.value().isBool())
                return refuse(QStringLiteral("%1 is not yes or no.").arg(shown));
            flags.insert(it.key(), it.value().toBool());
            continue;
        }
        if (!it.value().isString())
            return refuse(QStringLiteral("%1 is not text.").arg(shown));
        const QString text = it.value().toString();
        if (text.size() > m->size)
            return refuse(QStringLiteral("%1 is longer than the %2 characters it can hold.")
                              .arg(shown)
                              .arg(m->size));
        if (m->type == Member::Line ? !oneLine(text) : !plainText(text))
            return refuse(QStringLiteral("%1 holds control characters.").arg(shown));
        texts.insert(it.key(), text);
    }
    r.url = texts.value(QStringLiteral("url")).trimmed();
    r.title = texts.value(QStringLiteral("title")).trimmed();
    r.description = texts.value(QStringLiteral("description")).trimmed();
    r.category = texts.value(QStringLiteral("category")).trimmed();
    r.keyTerm = texts.value(QStringLiteral("keyTerm")).trimmed();
    r.id = texts.value(QStringLiteral("id")).trimmed();
    r.important = flags.value(QStringLiteral("important"));
    r.saveAnyway = flags.value(QStringLiteral("saveAnyway"));

    if (r.kind == Request::Check || r.kind == Request::Save) {
        if (r.url.isEmpty())
            return refuse(QStringLiteral("The URL is missing."));
        // A scheme first: an address that starts with anything else (such
        // as "-", which a program would take for an option) is refused.
        if (!usableAddress(r.url))
            return refuse(QStringLiteral("The URL must start with its scheme (such as https:) "
                                         "and name no script."));
    }
    if (r.kind == Request::Open && r.id.isEmpty())
        return refuse(QStringLiteral("The item's ID is missing."));
    const QString followUp = texts.value(QStringLiteral("followUp")).trimmed();
    if (!followUp.isEmpty()) {
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QDate date = QDate::fromString(followUp, Qt::ISODate);
        r.followUp = date.isValid() && iso.match(followUp).hasMatch()
                         ? clock::dayNumber(date.day(), date.month(), date.year())
                         : 0;
        if (r.followUp < clock::FirstDay || r.followUp > clock::LastDay)
            return refuse(QStringLiteral("The follow-up date is no date between 1801 and 2099."));
    }
    return r;
}

QJsonObject errorAnswer(const QString& error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

} // namespace koral::browser
