#pragma once
// The colours the catalogue's lists give their rows: a set importance flag
// shows red, a ticked record a silver background, a record holding access
// details purple or magenta, and a follow-up date red when overdue, blue when
// today and green in the future.

#include "engine/browse_row.h"

#include <QString>

namespace koral {

class RecordBuffer;

namespace colour {
constexpr qint32 Default = -1;
constexpr qint32 Red = 255;
constexpr qint32 Green = 32768;
constexpr qint32 Yellow = 65535;
constexpr qint32 Silver = 12632256;
constexpr qint32 Blue = 16711680;
constexpr qint32 Purple = 8388736;
constexpr qint32 Magenta = 16711935;
} // namespace colour

// A text colour on the default background, that colour on yellow when selected.
BrowseColours highlightedText(qint32 text);

// The follow-up date column. With noDateOverdue a date of 0 counts as before
// today; otherwise it keeps the default colours.
BrowseColours followUpColours(qint32 date, bool noDateOverdue = false);

// The identifier column by the importance and tick flags, first rule that
// holds: both set, red on silver; important, red (on yellow when selected);
// ticked, silver background. tickFirst puts the ticked rule before the
// important one (the ticked record then shows default text on silver).
BrowseColours flagColours(const RecordBuffer& record, const QString& importance,
                          const QString& tick, bool bothRule, bool tickFirst);

// True when the record holds a user ID or a password, also one that is kept
// sealed and cannot be opened here.
bool hasAccessDetails(const RecordBuffer& record, const QString& userId, const QString& password);

} // namespace koral
