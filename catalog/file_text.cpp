#include "catalog/file_text.h"

#include "data/own_module.h"

#include <QDir>
#include <QFileInfo>

namespace koral {

QString fileTextKind(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName.trimmed()).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm" || suffix == u"xhtml")
        return QStringLiteral("html");
    if (suffix == u"txt" || suffix == u"text")
        return QStringLiteral("text");
    if (suffix == u"pdf")
        return QStringLiteral("pdf");
    return {};
}

FileText readFileText(const QString& path, const FileTextLimits& limits)
{
    using Entry = bool (*)(const char* version, const QString& path, const FileTextLimits& limits,
                           FileText* out);
    const QString folder = ownModuleFolder();
    const QString name = QStringLiteral("koral_links.so");
    QString why;
    const auto entry =
        reinterpret_cast<Entry>(ownModuleEntry(folder, name, "koral_file_text", &why));
    FileText out;
    if (entry && entry(KORAL_VERSION, path, limits, &out))
        return out;
    out.error =
        QStringLiteral("the program's link check module %1 cannot be loaded (%2)")
            .arg(QDir::toNativeSeparators(QDir(folder).filePath(name)),
                 entry ? QStringLiteral("it belongs to another version of the program") : why);
    return out;
}

} // namespace koral
