#include "startup/instance_request.h"

#include <algorithm>

namespace koral {

namespace {

const QByteArray ForwardVerb = "forward";
const QByteArray OpenVerb = "open";
const QByteArray WrittenVerb = "written";

bool plainText(const QByteArray& bytes, QString* text)
{
    *text = QString::fromUtf8(bytes);
    return !bytes.isEmpty() && text->toUtf8() == bytes &&
           std::none_of(text->begin(), text->end(), [](QChar c) {
               return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
           });
}

} // namespace

InstanceRequest InstanceRequest::read(const QByteArray& received)
{
    const qsizetype end = received.indexOf('\n');
    if (end < 0 || end >= MaximumLine)
        return {};
    const QByteArray request = received.left(end);
    if (request == ForwardVerb)
        return {Forward, {}};
    const qsizetype blank = request.indexOf(' ');
    if (blank < 0)
        return {};
    const QByteArray verb = request.left(blank);
    InstanceRequest out;
    if (!plainText(request.mid(blank + 1), &out.name))
        return {};
    if (verb == OpenVerb)
        out.kind = OpenItem;
    else if (verb == WrittenVerb)
        out.kind = Written;
    else
        return {};
    return out;
}

QByteArray InstanceRequest::line() const
{
    QByteArray out;
    switch (kind) {
    case None:
        return {};
    case Forward:
        out = ForwardVerb;
        break;
    case OpenItem:
        out = OpenVerb + ' ' + name.toUtf8();
        break;
    case Written:
        out = WrittenVerb + ' ' + name.toUtf8();
        break;
    }
    out += '\n';
    // Only what the reader takes back as the same request is sent.
    const InstanceRequest back = read(out);
    return back.kind == kind && back.name == name ? out : QByteArray();
}

} // namespace koral
