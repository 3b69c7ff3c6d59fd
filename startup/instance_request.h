#pragma once
// The requests a running program takes on its single start's socket: one
// line each, of three fixed forms. The line carries a name at most, never
// anything that acts.

#include <QByteArray>
#include <QString>

namespace koral {

struct InstanceRequest
{
    enum Kind
    {
        None,     // not one of the requests: ignored
        Forward,  // "forward": come forward
        OpenItem, // "open ID": come forward with the form of the item ID
        Written,  // "written FILE": another process wrote records of FILE
    } kind = None;
    QString name; // the item's ID or the file's label

    // The longest line a peer may send, its line end included.
    static constexpr int MaximumLine = 256;

    // The request that what a peer sent begins with; None for anything but
    // one whole line of a known form, its name UTF-8 text of no control
    // character.
    static InstanceRequest read(const QByteArray& received);
    // The line that asks for it; empty when the name cannot be sent.
    QByteArray line() const;
};

} // namespace koral
