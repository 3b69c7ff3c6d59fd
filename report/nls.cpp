#include "report/nls.h"

#include "report/frb_variables.h"

#include <QDebug>

namespace koral {

namespace {

const QString Quote = QStringLiteral("\"");

// Without its trailing blanks.
QString clipped(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

// The report writer's texts, in English and Russian.
const std::vector<NlsEntry>& table()
{
    static const std::vector<NlsEntry> entries = {
        {"PreviewMessage", "ReportManager",
         QStringLiteral("Do You want to preview this report from screen?"),
         QStringLiteral("Хотите ли Вы просмотреть отчет перед печатью?")},
        {"PreviewCaption", "ReportManager", QStringLiteral("Print preview"),
         QStringLiteral("Просмотр печати")},
        {"ReportTypeWarning1", "ReportManager",
         QStringLiteral(" File contains report of type ") + Quote,
         QStringLiteral(" Файл содержит отчет вида ") + Quote},
        {"ReportTypeWarning2", "ReportManager",
         Quote + QStringLiteral(". Required report type: ") + Quote,
         Quote + QStringLiteral(". Требуемый вид отчета: ") + Quote},
        {"ReportTypeCaption", "ReportManager", QStringLiteral("Different report type"),
         QStringLiteral("Другой вид отчета")},
        {"NewReportName", "Report Manager", QStringLiteral("New report"),
         QStringLiteral("Новый отчет")},
        {"ReportHeaderText", "ReportManager", QStringLiteral("Report"), QStringLiteral("Отчет")},
        {"FileHeaderText", "ReportManager", QStringLiteral("File"), QStringLiteral("Файл")},
        {"DateHeaderText", "ReportManager", QStringLiteral("Date"), QStringLiteral("Дата")},
        {"TimeHeaderText", "ReportManager", QStringLiteral("Time"), QStringLiteral("Время")},
        {"SizeHeaderText", "ReportManager", QStringLiteral("Size"), QStringLiteral("Размер")},
        {"SelectPopupText", "ReportManager", QStringLiteral("&Print"), QStringLiteral("&Печатать")},
        {"InsertPopupText", "ReportManager", QStringLiteral("&Insert"),
         QStringLiteral("&Добавить")},
        {"ChangePopupText", "ReportManager", QStringLiteral("&Change"), QStringLiteral("&Править")},
        {"DeletePopupText", "ReportManager", QStringLiteral("&Delete"), QStringLiteral("&Удалить")},
        {"ExpandPopupText", "ReportManager", QStringLiteral("&Expand all"),
         QStringLiteral("&Раскрыть все")},
        {"ContractPopupText", "ReportManager", QStringLiteral("C&ontract all"),
         QStringLiteral("&Свернуть все")},
        {"BottomToolTip", "TBarBrw", QStringLiteral("Next folder"),
         QStringLiteral("На начало следующей папки")},
        {"TopToolTip", "TBarBrw", QStringLiteral("Top of folder"),
         QStringLiteral("На начало папки")},
        {"PageDownToolTip", "TBarBrw", QStringLiteral("Next report at this level"),
         QStringLiteral("На следующий аналогичный отчет")},
        {"PageUpToolTip", "TBarBrw", QStringLiteral("Previous report at this level"),
         QStringLiteral("На предыдущий аналогичный отчет")},
        {"DownToolTip", "TBarBrw", QStringLiteral("Next report"),
         QStringLiteral("На следующий отчет")},
        {"UPToolTip", "TBarBrw", QStringLiteral("Previous report"),
         QStringLiteral("На предыдущий отчет")},
        {"InsertToolTip", "TBarBrw", QStringLiteral("New report"), QStringLiteral("Новый отчет")},
        {"ChangeToolTip", "TBarBrw", QStringLiteral("Change report"),
         QStringLiteral("Править отчет")},
        {"DeleteToolTip", "TBarBrw", QStringLiteral("Delete report"),
         QStringLiteral("Удалить отчет")},
        {"SelectToolTip", "TBarBrw", QStringLiteral("Print report"),
         QStringLiteral("Печатать отчет")},
        {"HelpToolTip", "TBarBrw", QStringLiteral("Get help"), QStringLiteral("Подсказка")},
        // The designer's question on a report of another type: the path, the
        // file's type and the required type go between the three parts.
        {"ChangeTypeQuestion1", "ReportManager", QStringLiteral("File "), QStringLiteral("Файл ")},
        {"ChangeTypeQuestion2", "ReportManager",
         QStringLiteral(" contains report of type ") + Quote,
         QStringLiteral(" содержит отчет вида ") + Quote},
        {"ChangeTypeQuestion3", "ReportManager",
         Quote + QStringLiteral(". Do you want to change the report type to ") + Quote,
         Quote + QStringLiteral(". Хотите ли Вы изменить вид отчета на ") + Quote},
    };
    return entries;
}

} // namespace

bool nlsRussian()
{
    return FrbVariables::libLanguage().compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0;
}

QString NLS(const QString& english, const QString& russian, const QString& key,
            const QString& section)
{
    return nlsRussian() ? russian : english;
}

const std::vector<NlsEntry>& nlsTable()
{
    return table();
}

std::optional<QString> nlsText(const QString& key, const QString& section)
{
    for (const NlsEntry& e : table())
        if (key == QLatin1String(e.key) && section == QLatin1String(e.section))
            return NLS(e.english, e.russian, key, section);
    return std::nullopt;
}

QString nls(const QString& key, const QString& section)
{
    if (std::optional<QString> text = nlsText(key, section))
        return *text;
    qWarning() << "No report text" << key << "in section" << section;
    return key;
}

QString reportTypeWarning(const QString& path, const QString& type, const QString& required)
{
    return clipped(path) + nls(QStringLiteral("ReportTypeWarning1")) + clipped(type) +
           nls(QStringLiteral("ReportTypeWarning2")) + required + Quote + u'!';
}

QString changeReportTypeQuestion(const QString& path, const QString& type, const QString& required)
{
    return nls(QStringLiteral("ChangeTypeQuestion1")) + clipped(path) +
           nls(QStringLiteral("ChangeTypeQuestion2")) + clipped(type) +
           nls(QStringLiteral("ChangeTypeQuestion3")) + required + Quote + u'?';
}

} // namespace koral
