#pragma once
// A file's record buffer: the fields of one record and its memos, addressed by
// index or by full name ("NET:URL").

#include "data/decimal.h"
#include "data/dictionary.h"

#include <QVariant>
#include <vector>

namespace koral {

class RecordBuffer
{
public:
    explicit RecordBuffer(const FileDecl& decl);

    const FileDecl& decl() const { return *m_decl; }

    // Texts to blanks, numbers and dates to 0, memos to empty.
    void clear();

    // STRING and CSTRING fields. Text is kept without trailing blanks; longer
    // input is cut to the field's width. Setting a locked field to a text of
    // its own (blank) leaves it locked; any other text unlocks it.
    QString text(int field) const { return m_text[field]; }
    void setText(int field, const QString& value);

    // A secret field's value as the file holds it (sealed), kept beside its
    // text as read, so that writing the same text back keeps the stored value.
    // A locked field is one whose stored value could not be opened: its text
    // is blank and a write puts the stored value back exactly as it was.
    QString storedSecret(int field) const;
    bool isLocked(int field) const;
    void setStoredSecret(int field, const QString& stored, bool locked);
    bool anyLocked() const;
    // The text blank padded to the full width, as the fixed record holds it.
    QString paddedText(int field) const;

    // LONG and BYTE fields.
    qint32 longValue(int field) const { return qint32(m_number[field]); }
    void setLong(int field, qint64 value);

    // DECIMAL fields, in the field's own scale. A value is rounded half away
    // from zero to the field's places; one that needs more digits than the
    // field holds is refused (OutOfRange) and the field keeps its value.
    Decimal decimal(int field) const;
    DecimalStatus setDecimal(int field, const Decimal& value);
    qint64 decimalUnits(int field) const { return m_number[field]; }
    // The units as the file holds them, taken as they are.
    void setDecimalUnits(int field, qint64 units) { m_number[field] = units; }

    QString memo(int memo) const { return m_memo[memo]; }
    void setMemo(int memo, const QString& value); // cut to the memo's maximum length

    // By full name ("NET:URL", "NET:TITLE"); fields and memos alike.
    // Texts and memos are QString, LONG and BYTE qint32/int, DECIMAL a QString
    // in its exact decimal form. An unknown name yields an invalid QVariant.
    // False for an unknown name, and for a value that a DECIMAL field refuses
    // (see setFieldValue).
    QVariant value(const QString& fullName) const;
    bool setValue(const QString& fullName, const QVariant& value);
    // By field index (not memo): the same representation as value(). A DECIMAL
    // takes a text (a blank one is 0), a double or an integer; a text that is
    // not a number, a double that is none, and a value with more digits than
    // the field holds are refused and leave the field as it was. Other fields
    // always take the value (Ok).
    QVariant fieldValue(int field) const;
    DecimalStatus setFieldValue(int field, const QVariant& value);

    // One field, as operator== compares it: the texts, and for a locked field
    // its stored value.
    bool sameField(int field, const RecordBuffer& other) const;

    // Whole record with its memos; trailing blanks are not significant. A
    // secret field is compared by its text, not by its sealing.
    bool operator==(const RecordBuffer& other) const;
    bool operator!=(const RecordBuffer& other) const { return !(*this == other); }

private:
    const FileDecl* m_decl;
    std::vector<QString> m_text;  // per field; unused for numbers
    std::vector<qint64> m_number; // per field; unused for texts
    std::vector<QString> m_memo;
    struct Sealed
    {
        QString stored;
        bool locked = false;
    };
    std::vector<Sealed> m_sealed; // per field where the file has secret fields, else empty

    // Takes a value already in the field's scale and digits, or its refusal.
    DecimalStatus takeDecimal(int field, const DecimalResult& converted);
};

// Cuts text to at most width characters and drops trailing blanks.
QString fitText(const QString& value, int width);

} // namespace koral
