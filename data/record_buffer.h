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
    // input is cut to the field's width.
    QString text(int field) const { return m_text[field]; }
    void setText(int field, const QString& value);
    // The text blank padded to the full width, as the fixed record holds it.
    QString paddedText(int field) const;

    // LONG and BYTE fields.
    qint32 longValue(int field) const { return qint32(m_number[field]); }
    void setLong(int field, qint64 value);

    // DECIMAL fields, in the field's own scale.
    Decimal decimal(int field) const;
    void setDecimal(int field, const Decimal& value);
    qint64 decimalUnits(int field) const { return m_number[field]; }
    void setDecimalUnits(int field, qint64 units);

    QString memo(int memo) const { return m_memo[memo]; }
    void setMemo(int memo, const QString& value); // cut to the memo's maximum length

    // By full name ("NET:URL", "NET:TITLE"); fields and memos alike.
    // Texts and memos are QString, LONG and BYTE qint32/int, DECIMAL a QString
    // in its exact decimal form. An unknown name yields an invalid QVariant.
    QVariant value(const QString& fullName) const;
    bool setValue(const QString& fullName, const QVariant& value);
    // By field index (not memo): the same representation as value().
    QVariant fieldValue(int field) const;
    void setFieldValue(int field, const QVariant& value);

    // Whole record with its memos; trailing blanks are not significant.
    bool operator==(const RecordBuffer& other) const;
    bool operator!=(const RecordBuffer& other) const { return !(*this == other); }

private:
    const FileDecl* m_decl;
    std::vector<QString> m_text;  // per field; unused for numbers
    std::vector<qint64> m_number; // per field; unused for texts
    std::vector<QString> m_memo;
};

// Cuts text to at most width characters and drops trailing blanks.
QString fitText(const QString& value, int width);

} // namespace koral
