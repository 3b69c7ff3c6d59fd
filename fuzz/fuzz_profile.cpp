// The profile reader: any file content read as a profile, with any section
// and key. A value that was written reads back as it was written.
#include "fuzz_input.h"

#include "engine/profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace koral;
using namespace koral::fuzz;

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // A folder in memory where there is one: the profile is written each run.
    const QString shm = QStringLiteral("/dev/shm");
    folder = QFileInfo(shm).isWritable()
                 ? new QTemporaryDir(shm + QStringLiteral("/koral-fuzz-XXXXXX"))
                 : new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const QString section = in.line();
    const QString key = in.line();
    const QString value = in.line();
    const QByteArray content = in.rest().toUtf8();

    // A file of its own each time, so that nothing read before is reused.
    static quint64 run = 0;
    const QString path = folder->filePath(QStringLiteral("profile%1.ini").arg(++run));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            fail("cannot write the profile file", path);
        file.write(content);
    }
    Profile profile(path);
    profile.value(section, key, QStringLiteral("default"));
    profile.value(QStringLiteral("KORAL"), QStringLiteral("ReportWriterSortOrder"));
    if (profile.setValue(section, key, value)) {
        const QString read = profile.value(section, key, QStringLiteral("none"));
        FUZZ_CHECK(
            read == value,
            QStringLiteral("[%1] %2 = \"%3\" reads back as \"%4\"").arg(section, key, value, read));
    }
    QFile::remove(path);
    return 0;
}
