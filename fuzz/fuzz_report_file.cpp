// Report files: any bytes are read or refused with a reason, never a crash;
// what reads writes out again as a file that reads back the same.
#include "fuzz_input.h"

#include "report/report_file.h"

using namespace koral;
using namespace koral::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportDefinition report;
    QString error;
    const ErrorCode rc = parseReportFile(bytes, &report, &error);
    if (rc != NoError) {
        FUZZ_CHECK(rc == InvalidFile || rc == LayoutDiffers, QString::number(codeNumber(rc)));
        FUZZ_CHECK(!error.isEmpty(), QString::fromUtf8(bytes.left(200)));
        return 0;
    }
    const QByteArray written = formatReportFile(report);
    ReportDefinition again;
    const ErrorCode back = parseReportFile(written, &again, &error);
    FUZZ_CHECK(back == NoError, error);
    FUZZ_CHECK(again == report, QString::fromUtf8(written.left(400)));
    FUZZ_CHECK(formatReportFile(again) == written, QString::fromUtf8(written.left(400)));
    return 0;
}
