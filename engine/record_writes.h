#pragma once
// Tells every window of this program that a form has written a record (added,
// changed or deleted it), so that the lists and trees that show records read
// them anew at once instead of showing what they read before.

#include <QObject>
#include <QString>

namespace koral {

class RecordWrites : public QObject
{
    Q_OBJECT
public:
    static RecordWrites& instance();
    void tell(const QString& file) { emit written(file); }

signals:
    void written(const QString& file);
};

} // namespace koral
