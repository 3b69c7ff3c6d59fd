#include "data/data_context.h"

namespace koral {

int GlobalCodes::request = 0;
int GlobalCodes::response = 0;
int GlobalCodes::navigation = 0;

const std::vector<KeySaveBuffers::Slot>& KeySaveBuffers::slotTable(Edition edition)
{
    // Alphabetical by the parent file's label. The slots that name a file
    // rather than a field belong to files whose keys no window edits.
    static const std::vector<Slot> full = {
        {"BRO:EXE_PATH", 200},   {"DOC:DOC_ID", 10},
        {"EMA:MAIL_PATH", 200},  {"EMC:EMAIL_CATEGORY", 40},
        {"EXPENSES", 10},        {"EXTERN01", 10},
        {"IMA:IMAGE_ID", 10},    {"KEY:KEYTERM", 200},
        {"MAI:MAIL_PATH", 200},  {"NET:NETADDR_ID", 10},
        {"NOT:NOTE_ID", 10},     {"PROCESS", 10},
        {"REVIEW", 10},          {"VIE:VIEWER_PATH", 200},
        {"WEB1:WEBPAGE_ID", 10}, {"WEB:TYPE", 100},
    };
    static const std::vector<Slot> viewer = [] {
        std::vector<Slot> v;
        for (const Slot& s : full)
            if (QLatin1String(s.mirrors) != QLatin1String("EMC:EMAIL_CATEGORY"))
                v.push_back(s);
        return v;
    }();
    return edition == Edition::Full ? full : viewer;
}

KeySaveBuffers::KeySaveBuffers(Edition edition)
    : m_edition(edition), m_values(slotTable(edition).size())
{
    clear();
}

int KeySaveBuffers::totalWidth() const
{
    int total = 0;
    for (const Slot& s : slotTable(m_edition))
        total += s.width;
    return total;
}

QString KeySaveBuffers::value(int slot) const
{
    return m_values[slot];
}

void KeySaveBuffers::setValue(int slot, const QString& value)
{
    const int width = slotTable(m_edition)[slot].width;
    QString v = value.left(width);
    m_values[slot] = v + QString(width - v.size(), u' ');
}

int KeySaveBuffers::slotFor(const QString& mirrors) const
{
    const auto& all = slotTable(m_edition);
    for (size_t i = 0; i < all.size(); ++i)
        if (mirrors.compare(QLatin1String(all[i].mirrors), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void KeySaveBuffers::clear()
{
    const auto& all = slotTable(m_edition);
    for (size_t i = 0; i < all.size(); ++i)
        m_values[i] = QString(all[i].width, u' ');
}

DataContext::DataContext(Edition edition) : m_edition(edition), m_keySave(edition) {}

DataContext::~DataContext() = default;

KeyedFile* DataContext::file(const QString& label)
{
    const QString key = label.toUpper();
    auto it = m_files.find(key);
    if (it != m_files.end())
        return it->second.get();
    const FileDecl* decl = Dictionary::file(key, m_edition);
    if (!decl)
        return nullptr;
    auto [pos, inserted] = m_files.emplace(key, std::make_unique<KeyedFile>(*decl));
    return pos->second.get();
}

} // namespace koral
