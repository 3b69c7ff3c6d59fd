#include "catalog/colour_rules.h"

#include "data/record_buffer.h"
#include "engine/clock.h"

namespace koral {

namespace {

bool isSet(const RecordBuffer& record, const QString& field)
{
    return !record.value(field).toString().trimmed().isEmpty();
}

} // namespace

BrowseColours highlightedText(qint32 text)
{
    return {text, colour::Default, text, colour::Yellow};
}

BrowseColours followUpColours(qint32 date, bool noDateOverdue)
{
    if (date == 0 && !noDateOverdue)
        return {};
    const qint32 today = clock::today();
    if (date > today)
        return highlightedText(colour::Green);
    if (date == today)
        return highlightedText(colour::Blue);
    return highlightedText(colour::Red);
}

BrowseColours flagColours(const RecordBuffer& record, const QString& importance,
                          const QString& tick, bool bothRule, bool tickFirst)
{
    const bool important = isSet(record, importance);
    const bool ticked = isSet(record, tick);
    const BrowseColours onSilver{colour::Default, colour::Silver, colour::Default, colour::Silver};
    if (bothRule && important && ticked)
        return {colour::Red, colour::Silver, colour::Red, colour::Silver};
    if (tickFirst && ticked)
        return onSilver;
    if (important)
        return highlightedText(colour::Red);
    if (ticked)
        return onSilver;
    return {};
}

bool hasAccessDetails(const RecordBuffer& record, const QString& userId, const QString& password)
{
    // A password that cannot be opened without the key (always so in the
    // viewer edition) reads blank, yet the record holds one.
    const int sealed = record.decl().fieldIndex(password.mid(password.indexOf(u':') + 1));
    return isSet(record, userId) || isSet(record, password) ||
           (sealed >= 0 && record.isLocked(sealed));
}

} // namespace koral
