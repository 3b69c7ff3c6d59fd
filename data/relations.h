#pragma once
// The links between data files, declared once as data. A child record refers
// to a parent by holding a copy of the parent's key value in a linking field,
// found through a child key whose first component is that field. The
// integrity delete and update of every parent file are built from this table.

#include "data/dictionary.h"

#include <QString>
#include <vector>

namespace koral {

enum class DeleteRule
{
    Restrict,   // refused while a child exists
    Cascade,    // children deleted (with their own children first)
    ClearLinks, // linking field blanked in the children
};

struct Relation
{
    const char* parent;      // "WEBTYPES"
    const char* parentField; // "WEB:TYPE"
    const char* child;       // "EXTERN01"
    const char* childField;  // "EXT:WEB_TYPE"
    const char* childKey;    // "EXT:WEB_TYPE_KEY"
    DeleteRule onDelete;
    // Every relation carries a change of the parent's key value to its
    // children.
};

// What the integrity operations of one parent file touch. The child actions
// are the parent's relations, in table order, for both operations.
struct ParentRule
{
    const char* parent;   // "NETADDR"
    const char* keyField; // the value the children hold, mirrored by the key save buffer
    std::vector<const char*> deleteFiles; // opened and joined in the delete transaction
    std::vector<const char*> updateFiles; // ... in the update transaction
};

class Relations
{
public:
    static const std::vector<Relation>& all();
    // The relations of a parent, in the order its actions run.
    static std::vector<const Relation*> childrenOf(const QString& parent);
    // The rule of a parent file, or nullptr where the file has no integrity
    // operations (or the edition does not declare it).
    static const ParentRule* parentRule(const QString& parent, Edition edition = Edition::Full);
    static const std::vector<ParentRule>& parentRules();
};

// Splits "EXT:WEB_TYPE" into the prefix-less field name "WEB_TYPE".
QString fieldPart(const char* fullName);

} // namespace koral
