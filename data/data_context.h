#pragma once
// Per-context data state: a window started on a context of its own reads and
// writes its own handle (and so its own record buffer) of every declared file,
// and has its own key save buffers. Windows called on their caller's context
// share the caller's DataContext.

#include "data/dictionary.h"
#include "data/keyed_file.h"

#include <map>
#include <memory>
#include <QString>
#include <vector>

namespace koral {

// Copies of parent key values as read, one per parent file of the integrity
// rules, in alphabetical order of the labels; each as wide as the field it
// mirrors. Every buffer starts as spaces.
class KeySaveBuffers
{
public:
    struct Slot
    {
        const char* mirrors; // "KEY:KEYTERM", or the file label where no field is named
        int width;
    };
    explicit KeySaveBuffers(Edition edition);
    static const std::vector<Slot>& slotTable(Edition edition);
    int count() const { return int(m_values.size()); }
    int totalWidth() const;        // 1230 in the full edition, 1190 in the viewer edition
    QString value(int slot) const; // blank padded to the slot's width
    void setValue(int slot, const QString& value);
    int slotFor(const QString& mirrors) const; // by the field it mirrors; -1 if none
    void clear();                              // every buffer back to spaces

private:
    Edition m_edition;
    std::vector<QString> m_values;
};

class DataContext
{
public:
    explicit DataContext(Edition edition);
    ~DataContext();
    Edition edition() const { return m_edition; }

    // The context's handle of a declared file; made on first use, not opened.
    // nullptr for a label the edition does not declare.
    KeyedFile* file(const QString& label);
    KeySaveBuffers& keySave() { return m_keySave; }

private:
    Edition m_edition;
    std::map<QString, std::unique_ptr<KeyedFile>> m_files;
    KeySaveBuffers m_keySave;
};

// The process-wide request, response and navigation codes.
struct GlobalCodes
{
    enum Request
    {
        FromFrame = 0,
        InsertRecord = 1,
        ChangeRecord = 2,
        DeleteRecord = 3,
        SelectRecord = 4
    };
    enum Response
    {
        RequestCompleted = 1,
        RequestCancelled = 2
    };
    static int request;
    static int response;
    static int navigation;
    static void clear() { request = response = navigation = 0; }
};

} // namespace koral
