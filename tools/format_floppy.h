#pragma once
// FORMATFLOPPY, from the frame's File menu, on the frame's own context: asks
// for the drive, then hands it to the platform's format dialog and tells
// its outcome. The drive chosen last is kept between calls.

#include <QString>
#include <QtGlobal>

namespace koral {

class WindowServices;

// The platform's dialog that formats a disk: on Windows the shell's own,
// elsewhere none, which answers that the disk cannot be formatted.
class DiskFormatDialog
{
public:
    // What the dialog reports besides the identity of a formatted disk.
    enum Result : qint32
    {
        FormatError = -1,
        FormatCancelled = -2,
        CannotFormat = -3,
    };
    static constexpr quint16 DefaultFormat = 0xFFFF; // the drive's usual capacity
    static constexpr quint16 FullFormat = 1;

    virtual ~DiskFormatDialog() = default;
    // Formats the disk in drive (0 for A:, 1 for B:) and returns the dialog's
    // result as a signed 32-bit value.
    virtual qint32 format(quint16 drive) = 0;
    // Whether this computer has a floppy drive (A: or B:) at all.
    virtual bool hasDrive() = 0;

    // The dialog in force; tests put one of their own in place, nullptr
    // restores the platform's.
    static DiskFormatDialog& current();
    static void setCurrent(DiskFormatDialog* dialog);
};

class FloppyFormat
{
public:
    static constexpr const char* Caption = "Format Floppy Disk";
    static constexpr const char* Question = "Select the drive you wish to format";
    static constexpr const char* Buttons = "&A:Drive|&B:Drive|&Cancel";
    static constexpr const char* NoDrive =
        "This computer has no floppy drive, so there is no disk to format.";

    // Asks for the drive and formats the disk in it; a cancelled question
    // formats nothing and shows nothing. Without a floppy drive it says so,
    // asks nothing and touches no device.
    void run();
    // The drive number as the last answer left it: 0 for A:, 1 for B:, 2 after
    // Cancel; a question closed without an answer keeps it.
    quint16 drive() const { return m_drive; }
    // The message text for a dialog result; empty for a result not told.
    static QString resultText(qint32 result);

private:
    quint16 m_drive = 0;
};

// Registers FORMATFLOPPY, with a drive number of its own kept for the
// lifetime of the services.
void registerFormatFloppy(WindowServices& services);

} // namespace koral
