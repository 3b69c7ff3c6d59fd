#pragma once
// The declaration of a tree list: up to four related files shown as one
// hierarchy under a root line. Each level names its file, the key its records
// are read in, the field that links a record to its parent, the field shown,
// the colour rule, the icon, the memos blanked before an insert and the update
// form that inserts, changes and deletes its records. Procedures declare a
// tree with a TreeDecl; the tree engine (engine/tree_engine.h) does the rest.

#include "data/record_buffer.h"
#include "engine/browse_row.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

// The four colours of a record's row from its record buffer.
using TreeColourRule = std::function<BrowseColours(const RecordBuffer& record)>;

struct TreeLevelDecl
{
    QString file;        // "NETADDR"
    QString key;         // level 1: the order of all records; deeper: the key on the link
    QString linkField;   // deeper levels: "NET:TYPE", holding the parent's key value
    QString parentField; // deeper levels: "WEB:TYPE", the parent record's key field
    QString textField;   // the field or memo shown on the row
    TreeColourRule colours;
    int icon = 2;      // 1 "~edit.ico", 2 "~open.ico"
    QStringList memos; // blanked before an insert
    QString form;      // "UPDATENETADDR"
};

struct TreeDecl
{
    QString procedure; // "TREEBYCATEGORYTITLE": names the single-instance marker
    QString title;     // the window's title
    QString icon;      // the window's icon (a resource); empty for the tree icon
    QString rootText;  // the root line
    QString legend;    // a line of text above the tree; empty for none
    QString changeText = QStringLiteral("&Change");
    QString popup = QStringLiteral("&Insert|&Change|&Delete|-|&Expand All|Co&ntract All");
    QStringList hints{QStringLiteral("Press"),
                      QStringLiteral("ENTER"),
                      QStringLiteral("twice"),
                      QStringLiteral("to access Web Site"),
                      QStringLiteral("or to view item !"),
                      QStringLiteral("Ctrl --->"),
                      QStringLiteral("Ctrl <---"),
                      QStringLiteral("to expand / contract")};
    std::vector<TreeLevelDecl> levels; // level 1 first
    int timer = 100;                   // hundredths of a second
};

} // namespace koral
