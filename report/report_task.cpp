#include "report/report_task.h"

#include "data/counted_open.h"
#include "data/error_codes.h"
#include "engine/ask.h"
#include "report/frb_variables.h"
#include "report/nls.h"
#include "report/report_bindings.h"
#include "report/report_dictionary.h"
#include "report/report_file.h"
#include "report/report_manager.h"
#include "report/report_pages.h"
#include "report/report_view.h"

#include <optional>
#include <QApplication>
#include <QPointer>
#include <vector>

namespace koral {

namespace {

QPointer<ReportTask>& runningTask()
{
    static QPointer<ReportTask> task;
    return task;
}

// Every task alive, so that the frames' close rule finds the designer's.
QList<QPointer<ReportTask>>& liveTasks()
{
    static QList<QPointer<ReportTask>> tasks;
    return tasks;
}

QString internetType()
{
    return QString::fromLatin1(InternetReportType);
}

} // namespace

ReportTask::ReportTask(const ProcedureStart& start, CountedOpen& opener)
    : ProcedureWindow(start), m_opener(opener)
{
    liveTasks().removeAll(nullptr);
    liveTasks().append(this);
}

ReportTask::~ReportTask()
{
    liveTasks().removeAll(this);
    if (FrbVariables::desktopThread() == context().id())
        FrbVariables::releaseDesktopThread(context().id());
}

RuntimeReport& ReportTask::report()
{
    static RuntimeReport theReport;
    return theReport;
}

ReportTask* ReportTask::running()
{
    return runningTask();
}

void ReportTask::handleWindowEvent(WindowEvent event, int control)
{
    switch (event) {
    case WindowEvent::Opened:
        if (!m_started) {
            m_started = true;
            (void)run();
        }
        break;
    case WindowEvent::CloseDown:
        // The frame is closing: the designer is asked to close, and the task
        // ends once it has.
        m_closingDown = true;
        if (runningTask() == this)
            report().stop();
        if (ProcedureWindow* open = callee()) {
            open->post(WindowEvent::CloseDown);
            open->closeWindow();
        }
        break;
    default:
        break;
    }
    ProcedureWindow::handleWindowEvent(event, control);
}

QCoro::Task<> ReportTask::run()
{
    QPointer<ReportTask> self(this);
    // What to do, read once.
    const int action = FrbVariables::takeReportEditAction();
    FrbVariables::setUserVariables();
    const QString fileName = FrbVariables::reportFileName().trimmed();
    const QString searchPath = FrbVariables::reportSearchPath().trimmed();
    const QString path = joinReportPath(searchPath, fileName);

    int response = GlobalCodes::RequestCancelled;
    if (runningTask()) {
        // The report object is in use: whatever uses it comes forward.
        QApplication::beep();
        ReportTask* busy = runningTask();
        (busy->callee() ? busy->callee() : static_cast<ProcedureWindow*>(busy))->bringForward();
    } else {
        runningTask() = this;
        response = action == FrbVariables::Design ? co_await design(path) : co_await print(path);
        if (self && runningTask() == self)
            runningTask() = nullptr;
    }
    if (!self)
        co_return;
    setResponse(response);
    closeWindow();
}

ErrorCode ReportTask::fileError(ErrorCode code, const QString& path)
{
    ErrorState error;
    error.code = code;
    error.text = report().errorText();
    m_opener.messages().show(Message::FileAccessError, path, {}, error);
    return code;
}

QCoro::Task<int> ReportTask::print(const QString& path)
{
    RuntimeReport& r = report();
    r.definition() = ReportDefinition{};
    r.dictionary = internetDictionary();

    const int answer =
        ask::message(nls(QStringLiteral("PreviewCaption")), nls(QStringLiteral("PreviewMessage")),
                     MessageIcon::Information, ButtonYes | ButtonNo | ButtonCancel, ButtonYes);
    if (answer == ButtonCancel)
        co_return GlobalCodes::RequestCancelled;
    r.preview = answer == ButtonYes;
    r.setType(internetType());
    r.reportPath = localReportPath(path);

    // The catalogue's view opens NETADDR, NETFILES, WEBPAGES and WEBTYPES
    // and binds their names for as long as the print runs.
    ReportView view(context().data(), m_opener);
    // The task's response is a response code, or the number of the error
    // that stopped the report.
    if (const ErrorCode code = r.openReportFile(); code != NoError)
        co_return codeNumber(fileError(code, path));
    if (r.type() != internetType()) {
        QApplication::beep();
        ask::message(nls(QStringLiteral("ReportTypeCaption")),
                     reportTypeWarning(path, r.type(), internetType()), MessageIcon::Warning);
        co_return GlobalCodes::RequestCancelled;
    }
    r.recordsToProcess = view.recordsToProcess();
    int result = GlobalCodes::RequestCancelled;
    if (r.preview || r.printDialog(*this))
        result = codeNumber(co_await r.processData(view, *this));
    co_return result;
}

QCoro::Task<int> ReportTask::design(const QString& path)
{
    // One designer at a time: a second design ends at once.
    const int task = context().id();
    if (!FrbVariables::claimDesktopThread(task))
        co_return GlobalCodes::RequestCancelled;
    // The report's names over this task's buffers, while the design runs.
    Bindings names;
    ReportBindings bound(names, ReportBindings::buffersOf(context().data()));
    RuntimeReport& r = report();
    r.definition() = ReportDefinition{};
    r.dictionary = internetDictionary();
    r.reportPath = localReportPath(path);

    int result = GlobalCodes::RequestCancelled;
    bool go = true;
    if (!path.isEmpty()) {
        if (const ErrorCode code = r.openReportFile(); code != NoError) {
            fileError(code, path);
            go = false;
        } else if (r.type() != internetType()) {
            const int answer =
                ask::message(nls(QStringLiteral("ReportTypeCaption")),
                             changeReportTypeQuestion(path, r.type(), internetType()),
                             MessageIcon::Warning, ButtonYes | ButtonCancel, ButtonCancel);
            if (answer == ButtonYes)
                r.setType(internetType());
            else
                go = false;
        }
    } else {
        r.setType(internetType());
        r.setName(nls(QStringLiteral("NewReportName"), QLatin1String(ReportManagerSpacedSection)));
        // A new report has the bands nearly every report has, so that the
        // tools work from the start.
        r.definition().bands = {reportBand(ReportBandKind::PageHeader, 8, {}),
                                reportBand(ReportBandKind::Detail, 6, {}),
                                reportBand(ReportBandKind::PageFooter, 8, {})};
    }
    if (go && !m_closingDown)
        result = co_await r.editPage(*this);
    FrbVariables::releaseDesktopThread(task);
    co_return result;
}

QCoro::Task<int> ReportTask::previewPages(std::shared_ptr<const ReportPages> pages)
{
    setPreviewPages(std::move(pages));
    const int response = co_await call(QStringLiteral("REPORTPREVIEW"), 0);
    setPreviewPages(nullptr);
    co_return response;
}

void ReportTask::showError(const QString& caption, const QString& text)
{
    ask::message(caption, text, MessageIcon::Warning);
}

Asker& ReportTask::asker()
{
    return ask::current();
}

QPrinter& ReportTask::printer()
{
    return services().printer();
}

bool closeDownReportDesigner()
{
    const qint64 designer = FrbVariables::desktopThread();
    if (designer == 0)
        return false;
    for (ReportTask* window : liveTasks()) {
        if (window && !window->isFinished() && window->context().id() == designer) {
            window->post(WindowEvent::CloseDown);
            return true;
        }
    }
    // No task holds the guard any more: nothing keeps the frame open.
    FrbVariables::releaseDesktopThread(designer);
    return false;
}

} // namespace koral
