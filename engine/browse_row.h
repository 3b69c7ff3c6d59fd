#pragma once
// One row of a browse list's row queue: the displayed columns with their
// colours, copies of the further fields the list needs without a file read,
// and the record's place in the view.

#include "data/keyed_file.h"

#include <deque>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace koral {

// Colours are 32-bit red-green-blue values (red 255, blue 16711680); -1 is the
// control's default colour.
struct BrowseColours
{
    qint32 text = -1;
    qint32 background = -1;
    qint32 selectedText = -1;
    qint32 selectedBackground = -1;
    bool operator==(const BrowseColours&) const = default;
};

struct BrowseRow
{
    QStringList texts;                  // each displayed column as its picture shows it
    std::vector<BrowseColours> colours; // one per displayed column
    QVariantList values;                // column fields, then hot fields, as stored
    Position position;                  // the record's place in the view
};

using BrowseQueue = std::deque<BrowseRow>;

} // namespace koral
