#include "report/report_bindings.h"

#include "data/data_context.h"
#include "data/dictionary.h"
#include "data/record_buffer.h"

#include <QHash>

namespace koral {

namespace {

std::vector<ReportBoundName> makeNames()
{
    std::vector<ReportBoundName> out;
    for (const QString& label : ReportBindings::files()) {
        const FileDecl* decl = Dictionary::file(label);
        for (size_t f = 0; f < decl->fields.size(); ++f) {
            const FieldDecl& d = decl->fields[f];
            ReportBoundName n;
            n.name = decl->fullName(d.name);
            n.file = decl;
            n.index = int(f);
            n.secret = d.secret;
            switch (d.type) {
            case FieldType::String:
            case FieldType::CString:
                n.type = ReportBoundName::Type::String;
                n.size = d.size;
                break;
            case FieldType::Decimal:
                n.type = ReportBoundName::Type::Decimal;
                n.size = d.bytes();
                n.places = d.scale;
                break;
            case FieldType::Long:
            case FieldType::Byte:
                n.type = ReportBoundName::Type::Long;
                n.size = 4;
                break;
            }
            out.push_back(n);
        }
        for (size_t m = 0; m < decl->memos.size(); ++m) {
            ReportBoundName n;
            n.name = decl->fullName(decl->memos[m].name);
            n.file = decl;
            n.index = int(m);
            n.memo = true;
            n.size = decl->memos[m].maxLength;
            out.push_back(n);
        }
    }
    return out;
}

} // namespace

QStringList ReportBindings::files()
{
    return {QStringLiteral("NETFILES"), QStringLiteral("WEBPAGES"), QStringLiteral("WEBTYPES"),
            QStringLiteral("NETADDR")};
}

const std::vector<ReportBoundName>& ReportBindings::names()
{
    static const std::vector<ReportBoundName> names = makeNames();
    return names;
}

const ReportBoundName* ReportBindings::find(const QString& name)
{
    static const QHash<QString, const ReportBoundName*> byName = [] {
        QHash<QString, const ReportBoundName*> out;
        for (const ReportBoundName& n : names())
            out.insert(n.name.toUpper(), &n);
        return out;
    }();
    return byName.value(name.toUpper(), nullptr);
}

QVariant ReportBindings::value(const ReportBoundName& name, const RecordBuffer& buffer)
{
    if (name.memo)
        return buffer.memo(name.index);
    if (name.secret) {
        const bool held =
            !buffer.text(name.index).trimmed().isEmpty() || buffer.isLocked(name.index);
        return held ? QString::fromLatin1(AccessDetailsMask) : QString();
    }
    switch (name.type) {
    case ReportBoundName::Type::String:
        return buffer.text(name.index);
    case ReportBoundName::Type::Long:
        return buffer.longValue(name.index);
    case ReportBoundName::Type::Decimal:
        // Exact decimals take part in expressions as numbers.
        return buffer.decimal(name.index).toDouble();
    }
    return {};
}

ReportBindings::BufferOf ReportBindings::buffersOf(DataContext& context)
{
    return [&context](const QString& label) -> const RecordBuffer* {
        KeyedFile* f = context.file(label);
        return f ? &f->buffer() : nullptr;
    };
}

ReportBindings::ReportBindings(Bindings& bindings, BufferOf buffers) : m_bindings(bindings)
{
    m_bindings.push();
    m_depth = m_bindings.depth();
    QHash<const FileDecl*, const RecordBuffer*> buffer;
    for (const QString& label : files())
        buffer.insert(Dictionary::file(label), buffers(label));
    for (const ReportBoundName& n : names()) {
        const RecordBuffer* b = buffer.value(n.file);
        m_bindings.bind(n.name,
                        Bindings::Getter([&n, b] { return b ? value(n, *b) : QVariant(); }));
    }
}

ReportBindings::~ReportBindings()
{
    // Frames pushed above ours by others go with it.
    while (m_bindings.depth() >= m_depth)
        m_bindings.pop();
}

} // namespace koral
