#include "data/store/sqlite/sqlite_key_triggers.h"

#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "data/store/stored_form.h"

#include <QStringList>

namespace koral {

using namespace own_columns;

namespace {

const char* const NamePrefix = "_keys_";
const char* const Kinds[] = {"_insert", "_update"};

// Whether a text is ASCII alone: as many characters as bytes.
QString isAscii(const QString& value)
{
    return QStringLiteral("(length(CAST(") + value + QStringLiteral(" AS BLOB))=length(") + value +
           QStringLiteral("))");
}

// keyText() of an ASCII text: trailing blanks dropped, letters in capitals.
QString asciiKeyText(const QString& value)
{
    return QStringLiteral("upper(rtrim(") + value + QStringLiteral(",' '))");
}

QString refusal(const FileDecl& decl)
{
    return QStringLiteral("SELECT RAISE(ABORT,'") + QLatin1String(decl.table) +
           QStringLiteral(": a key field holding letters beyond ASCII can be written only by "
                          "Koral, which keys it') WHERE ");
}

} // namespace

std::vector<KeyTrigger> keyTriggers(const FileDecl& decl)
{
    const std::vector<int> fields = keyTextFields(decl);
    if (fields.empty())
        return {};
    const QString table = quoted(decl.table);
    const QString row = quoted(IdColumn);
    const QString change = quoted(ChangeColumn);
    // An added row: a key column that differs from its ASCII text's folding,
    // or left empty beside a text beyond ASCII, was not filled by the program.
    QStringList addedWrong;
    QStringList addedUnfoldable;
    QStringList addedSets;
    // A changed row: a text changed without the change counter, by another tool.
    QStringList changedTexts;
    QStringList changedUnfoldable;
    QStringList changedSets;
    QStringList texts; // a write of other columns alone passes by the trigger
    for (int f : fields) {
        const QString field = quoted(decl.fields[size_t(f)].name);
        const QString key = quoted(keyColumn(decl.fields[size_t(f)].name));
        const QString text = QStringLiteral("new.") + field;
        texts << field;
        const QString unfoldable =
            QStringLiteral("(NOT ") + isAscii(text) + QStringLiteral(" AND new.") + key +
            QStringLiteral("='' AND rtrim(") + text + QStringLiteral(",' ')<>'')");
        addedWrong << QStringLiteral("(") + isAscii(text) + QStringLiteral(" AND new.") + key +
                          QStringLiteral(" IS NOT ") + asciiKeyText(text) + QStringLiteral(")") +
                          QStringLiteral(" OR ") + unfoldable;
        addedUnfoldable << unfoldable;
        addedSets << key + QStringLiteral("=CASE WHEN ") + isAscii(text) +
                         QStringLiteral(" THEN ") + asciiKeyText(text) + QStringLiteral(" ELSE ") +
                         key + QStringLiteral(" END");
        const QString changed = text + QStringLiteral(" IS NOT old.") + field;
        changedTexts << changed;
        changedUnfoldable << QStringLiteral("(") + changed + QStringLiteral(" AND NOT ") +
                                 isAscii(text) + QStringLiteral(")");
        changedSets << key + QStringLiteral("=CASE WHEN ") + changed + QStringLiteral(" THEN ") +
                           asciiKeyText(text) + QStringLiteral(" ELSE ") + key +
                           QStringLiteral(" END");
    }
    const QString where = QStringLiteral(" WHERE ") + row + QStringLiteral("=new.") + row;
    auto trigger = [&](const char* what, const QString& when, const QString& body) {
        const QString name =
            QLatin1String(NamePrefix) + QLatin1String(decl.table) + QLatin1String(what);
        return KeyTrigger{name, QStringLiteral("CREATE TRIGGER ") + quoted(name) + u' ' + when +
                                    QStringLiteral(" BEGIN ") + body + QStringLiteral(" END")};
    };
    return {
        trigger(Kinds[0],
                QStringLiteral("AFTER INSERT ON ") + table + QStringLiteral(" WHEN ") +
                    addedWrong.join(QStringLiteral(" OR ")),
                refusal(decl) + addedUnfoldable.join(QStringLiteral(" OR ")) +
                    QStringLiteral("; UPDATE ") + table + QStringLiteral(" SET ") +
                    addedSets.join(u',') + where + u';'),
        trigger(Kinds[1],
                QStringLiteral("AFTER UPDATE OF ") + texts.join(u',') + QStringLiteral(" ON ") +
                    table + QStringLiteral(" WHEN new.") + change + QStringLiteral(" IS old.") +
                    change + QStringLiteral(" AND (") + changedTexts.join(QStringLiteral(" OR ")) +
                    u')',
                refusal(decl) + changedUnfoldable.join(QStringLiteral(" OR ")) +
                    QStringLiteral("; UPDATE ") + table + QStringLiteral(" SET ") +
                    changedSets.join(u',') + u',' + change + u'=' + change + QStringLiteral("+1") +
                    where + u';'),
    };
}

QString keyColumnsRefill(const FileDecl& decl, const QString& table, const QString& verb)
{
    QStringList sets;
    QStringList differs;
    for (int f : keyTextFields(decl)) {
        const QString fold =
            QLatin1String(KeyTextFunctionName) + u'(' + quoted(decl.fields[size_t(f)].name) + u')';
        const QString key = quoted(keyColumn(decl.fields[size_t(f)].name));
        sets << key + u'=' + fold;
        differs << key + QStringLiteral(" IS NOT ") + fold;
    }
    if (sets.isEmpty())
        return {};
    return verb + u' ' + table + QStringLiteral(" SET ") + sets.join(u',') +
           QStringLiteral(" WHERE ") + differs.join(QStringLiteral(" OR "));
}

QString keyTriggerTable(const QString& name)
{
    if (!name.startsWith(QLatin1String(NamePrefix), Qt::CaseInsensitive))
        return {};
    for (const char* kind : Kinds)
        if (name.endsWith(QLatin1String(kind), Qt::CaseInsensitive)) {
            const qsizetype prefix = qsizetype(qstrlen(NamePrefix));
            return name.mid(prefix, name.size() - prefix - qsizetype(qstrlen(kind)));
        }
    return {};
}

} // namespace koral
