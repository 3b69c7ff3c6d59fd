#pragma once
// The report task: one print or one design of a report, started by the report
// writer on a context of its own and ended with it. It shows no window of its
// own: it asks its questions, calls the preview or the designer, and gives the
// report what it needs from outside (ReportHost). What it is to do it reads
// from the shared report variables once, as it starts: the action (print or
// design), the report file and the folder it lies in.
//
// The report object exists once in the program; one task at a time uses it.
// Only one design runs at a time: the task holding the designer guard
// ($FRB::DESKTOPTHREAD) is the one the frames ask to close down.

#include "engine/widgets/window_services.h"
#include "report/runtime_report.h"

#include <memory>

namespace koral {

class CountedOpen;

// The procedure name the report writer starts a task by.
inline constexpr const char* ReportTaskProcedure = "REPORTTASK";

class ReportTask : public ProcedureWindow, public ReportHost
{
    Q_OBJECT
public:
    ReportTask(const ProcedureStart& start, CountedOpen& opener);
    ~ReportTask() override;
    bool showsWindow() const override { return false; }

    // The program's one report object.
    static RuntimeReport& report();
    // The task using the report object at present, if any.
    static ReportTask* running();

    // ReportHost
    QCoro::Task<int> previewPages(std::shared_ptr<const ReportPages> pages) override;
    void showError(const QString& caption, const QString& text) override;
    Asker& asker() override;
    QPrinter& printer() override;
    ProcedureWindow& window() override { return *this; }

protected:
    void handleWindowEvent(WindowEvent event, int control) override;

private:
    QCoro::Task<> run();
    QCoro::Task<int> print(const QString& path);
    QCoro::Task<int> design(const QString& path);
    // Shows why the report file could not be read; its code.
    ErrorCode fileError(ErrorCode code, const QString& path);

    CountedOpen& m_opener;
    bool m_started = false;
    bool m_closingDown = false;
};

// The frames' close rule: while a design runs, its task is told to close
// down and the frame stays open (true); false when no design runs.
bool closeDownReportDesigner();

} // namespace koral
