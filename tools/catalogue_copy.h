#pragma once
// The copy job behind the backups and the viewer set: the catalogue's data
// files copied whole, one after the other, from the data folder (the current
// folder) into a destination folder under their own names. Each copy is a
// consistent snapshot made by the keyed files' copy, also while other windows
// or stations write the file; never a byte copy of a live file. A missing
// destination folder is made; what could not be copied is kept, with the
// reason, for one message after the job. A copy of the whole catalogue takes
// the archive folder of the kept copies of pages along. A file the data folder does not
// hold yet (one never used) has nothing to copy.

#include <QList>
#include <QString>
#include <QStringList>

namespace koral {

struct CopyProblem
{
    QString file;   // the file's label, "NETADDR"
    QString folder; // the destination as given
    QString reason;
};

class CatalogueCopy
{
public:
    // The eleven files each job copies, in this order.
    static const QStringList& files();

    // Copies the files into folder (with or without a trailing separator),
    // made first when missing. Returns what could not be copied, in order;
    // copied, when given, gets the labels of the files copied.
    static QList<CopyProblem> copyInto(const QString& folder, const QStringList& labels = files(),
                                       QStringList* copied = nullptr);

    // The kept copies of pages of the archive folder, where it lies within the
    // data folder, into the same folder below folder (the whole catalogue's
    // copy makes this after its files).
    static QList<CopyProblem> copyKeptPages(const QString& folder);

    // One message text naming every file that was not copied, where to and
    // why; "|" separates its lines.
    static QString problemText(const QList<CopyProblem>& problems);
};

} // namespace koral
