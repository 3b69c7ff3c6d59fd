#pragma once
// Reports in the real frame: the catalogue's files with the report
// procedures registered, the frame shown, the report writer opened from the
// menu, and a PDF file read back as text.

#include "app/frame_harness.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "engine/profile.h"
#include "report/frb_variables.h"
#include "report/report_procedures.h"
#include "report/report_writer_window.h"

#include <optional>
#include <QProcess>
#include <QStandardPaths>

namespace koral::test {

struct ReportFrameFiles : ReferenceFiles
{
    void setUp()
    {
        ReferenceFiles::setUp();
        Profile::setApplicationPath(QDir::current().filePath(QStringLiteral("profile.ini")));
        FrbVariables::reset();
        registerReportProcedures(*services, *opener);
    }

    // The open window of a procedure, if any.
    ProcedureWindow* windowOf(const char* procedure) const
    {
        for (ProcedureWindow* w : services->windows())
            if (w->procedure() == QLatin1String(procedure))
                return w;
        return nullptr;
    }
};

// Shows the frame over the files' window services; false when it never
// becomes the active window.
inline bool showFrame(MainFrame& frame, ReferenceFiles& files)
{
    frame.useWindowServices(*files.services);
    frame.show();
    frame.activateWindow();
    return QTest::qWaitForWindowActive(&frame);
}

// The report writer as its Data menu item opens it; nullptr when the item is
// missing or no writer opens.
inline ReportWriterWindow* openWriterFromMenu(MainFrame& frame, ReferenceFiles& files)
{
    QAction* item = findMenuAction(
        frame.menuBar(), QStringLiteral("&Data && Web Information > &Internal Report Writer"));
    if (!item)
        return nullptr;
    item->trigger();
    ReportWriterWindow* writer = nullptr;
    QTest::qWaitFor([&] {
        writer = qobject_cast<ReportWriterWindow*>(
            files.services->instance(QStringLiteral("REPORTWRITER")));
        return writer != nullptr;
    });
    return writer;
}

// The text of a PDF file as `pdftotext -layout` reads it; nothing when the
// program is missing or fails.
inline std::optional<QString> pdfText(const QString& pdf)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess reader;
    reader.start(program, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(10000) || reader.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace koral::test
