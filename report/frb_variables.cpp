#include "report/frb_variables.h"

#include "data/record_buffer.h"

#include <mutex>

namespace koral {

namespace {

struct Variables
{
    QString companyName;
    QString userName;
    QString libLanguage;
    QString reportFileName;
    QString reportSearchPath;
    int reportEditAction = FrbVariables::Print;
    qint64 desktopThread = 0;
};

std::mutex g_mutex;
Variables g_vars;

template <typename T> T read(T Variables::*member)
{
    std::lock_guard lock(g_mutex);
    return g_vars.*member;
}

void write(QString Variables::*member, const QString& value, int width)
{
    const QString fitted = fitText(value, width);
    std::lock_guard lock(g_mutex);
    g_vars.*member = fitted;
}

} // namespace

QString FrbVariables::fixedUserName()
{
    return QStringLiteral("Koral user");
}

QString FrbVariables::fixedCompanyName()
{
    return QStringLiteral("Unknown company");
}

void FrbVariables::setUserVariables()
{
    setUserName(fixedUserName());
    setCompanyName(fixedCompanyName());
    setLibLanguage(QStringLiteral("English"));
}

QString FrbVariables::companyName()
{
    return read(&Variables::companyName);
}

void FrbVariables::setCompanyName(const QString& value)
{
    write(&Variables::companyName, value, CompanyNameWidth);
}

QString FrbVariables::userName()
{
    return read(&Variables::userName);
}

void FrbVariables::setUserName(const QString& value)
{
    write(&Variables::userName, value, UserNameWidth);
}

QString FrbVariables::libLanguage()
{
    return read(&Variables::libLanguage);
}

void FrbVariables::setLibLanguage(const QString& value)
{
    write(&Variables::libLanguage, value, LanguageWidth);
}

QString FrbVariables::reportFileName()
{
    return read(&Variables::reportFileName);
}

void FrbVariables::setReportFileName(const QString& value)
{
    write(&Variables::reportFileName, value, ReportFileNameWidth);
}

QString FrbVariables::reportSearchPath()
{
    return read(&Variables::reportSearchPath);
}

void FrbVariables::setReportSearchPath(const QString& value)
{
    write(&Variables::reportSearchPath, value, ReportSearchPathWidth);
}

int FrbVariables::reportEditAction()
{
    return read(&Variables::reportEditAction);
}

void FrbVariables::setReportEditAction(int action)
{
    std::lock_guard lock(g_mutex);
    g_vars.reportEditAction = action;
}

int FrbVariables::takeReportEditAction()
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_vars.reportEditAction, int(Print));
}

qint64 FrbVariables::desktopThread()
{
    return read(&Variables::desktopThread);
}

void FrbVariables::setDesktopThread(qint64 task)
{
    std::lock_guard lock(g_mutex);
    g_vars.desktopThread = task;
}

bool FrbVariables::claimDesktopThread(qint64 task)
{
    std::lock_guard lock(g_mutex);
    if (g_vars.desktopThread != 0)
        return false;
    g_vars.desktopThread = task;
    return true;
}

void FrbVariables::releaseDesktopThread(qint64 task)
{
    std::lock_guard lock(g_mutex);
    if (g_vars.desktopThread == task)
        g_vars.desktopThread = 0;
}

void FrbVariables::reset()
{
    std::lock_guard lock(g_mutex);
    g_vars = Variables{};
}

} // namespace koral
