#pragma once
// The report tools' shared variables. The report writer's window sets them
// and the report task reads them once when it starts, so every access is
// guarded; texts keep to their widths as fixed-width fields do (cut, trailing
// blanks dropped).
//
//   $FRB::COMPANYNAME       company name (64)
//   $FRB::USERNAME          user name (64)
//   $FRB::LIBLANGUAGE       the language of the report tools' texts
//   $FRB::REPORTFILENAME    the chosen report file (80)
//   $FRB::REPORTSEARCHPATH  the folder the report manager searches (128)
//   $FRB::REPORTEDITACTION  0 print, 1 design
//   $FRB::DESKTOPTHREAD     the task number of the running designer, 0 when none

#include <QString>

namespace koral {

class FrbVariables
{
public:
    static constexpr int CompanyNameWidth = 64;
    static constexpr int UserNameWidth = 64;
    static constexpr int LanguageWidth = 32;
    static constexpr int ReportFileNameWidth = 80;
    static constexpr int ReportSearchPathWidth = 128;

    enum EditAction
    {
        Print = 0,
        Design = 1,
    };

    // The texts set before each use of the report tools.
    static QString fixedUserName();    // "Koral user"
    static QString fixedCompanyName(); // "Unknown company"
    // Sets the user name, the company name and the language ("English").
    static void setUserVariables();

    static QString companyName();
    static void setCompanyName(const QString& value);
    static QString userName();
    static void setUserName(const QString& value);
    static QString libLanguage();
    static void setLibLanguage(const QString& value);

    static QString reportFileName();
    static void setReportFileName(const QString& value);
    static QString reportSearchPath();
    static void setReportSearchPath(const QString& value);
    static int reportEditAction();
    static void setReportEditAction(int action);
    // The action, cleared to 0 in the same step (the report task takes it once).
    static int takeReportEditAction();

    // The single-designer guard.
    static qint64 desktopThread();
    static void setDesktopThread(qint64 task);
    // Stores task as the running designer when none runs; false (and nothing
    // changed) while another holds it.
    static bool claimDesktopThread(qint64 task);
    // Clears the guard when task holds it.
    static void releaseDesktopThread(qint64 task);

    // Every variable back to its start (blank, 0); for tests and a new session.
    static void reset();
};

} // namespace koral
