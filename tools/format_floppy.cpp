#include "tools/format_floppy.h"

#include "engine/ask.h"
#include "tools/frame_command_window.h"

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace koral {

namespace {

class PlatformFormatDialog final : public DiskFormatDialog
{
public:
    qint32 format(quint16 drive) override
    {
#ifdef Q_OS_WIN
        // Taken from the system folder only, never from the search path.
        HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!shell)
            return CannotFormat;
        using FormatDrive = DWORD(WINAPI*)(HWND, UINT, UINT, UINT);
        const auto formatDrive =
            reinterpret_cast<FormatDrive>(GetProcAddress(shell, "SHFormatDrive"));
        const qint32 result = formatDrive
                                  ? qint32(formatDrive(nullptr, drive, DefaultFormat, FullFormat))
                                  : qint32(CannotFormat);
        FreeLibrary(shell);
        return result;
#else
        // No format dialog to call here.
        Q_UNUSED(drive);
        return CannotFormat;
#endif
    }
    bool hasDrive() override
    {
#ifdef Q_OS_WIN
        for (const wchar_t* root : {L"A:\\", L"B:\\"})
            if (GetDriveTypeW(root) == DRIVE_REMOVABLE)
                return true;
        return false;
#else
        // The format dialog exists only on Windows: elsewhere no drive can be
        // formatted from here, whatever is attached.
        return false;
#endif
    }
};

DiskFormatDialog* g_dialog = nullptr;

} // namespace

DiskFormatDialog& DiskFormatDialog::current()
{
    static PlatformFormatDialog platform;
    return g_dialog ? *g_dialog : platform;
}

void DiskFormatDialog::setCurrent(DiskFormatDialog* dialog)
{
    g_dialog = dialog;
}

QString FloppyFormat::resultText(qint32 result)
{
    switch (result) {
    case DiskFormatDialog::FormatError:
        return QStringLiteral("Formatting Error");
    case DiskFormatDialog::FormatCancelled:
        return QStringLiteral("Format Canceled");
    case DiskFormatDialog::CannotFormat:
        return QStringLiteral("Unable to Format this disk");
    default:
        return {}; // the identity of the formatted disk
    }
}

void FloppyFormat::run()
{
    if (!DiskFormatDialog::current().hasDrive()) {
        ask::message(QString::fromLatin1(Caption), QString::fromLatin1(NoDrive));
        return;
    }
    switch (ask::choice(QString::fromLatin1(Caption), QString::fromLatin1(Question),
                        QString::fromLatin1(Buttons))) {
    case 1:
        m_drive = 0;
        break;
    case 2:
        m_drive = 1;
        break;
    case 3:
        m_drive = 2;
        return;
    default:
        return; // closed without an answer
    }
    const QString text = resultText(DiskFormatDialog::current().format(m_drive));
    if (!text.isEmpty())
        ask::message({}, text);
}

void registerFormatFloppy(WindowServices& services)
{
    auto format = std::make_shared<FloppyFormat>();
    services.registerProcedure(QStringLiteral("FORMATFLOPPY"), [format](const ProcedureStart& s) {
        return new FrameCommandWindow(s, [format](FrameCommandWindow&) { format->run(); });
    });
}

} // namespace koral
