#pragma once
// The storage of a running program, made once at start-up: the standard
// messages over the program's presenter, the counted open with its repairs,
// and the data-file upgrade behind it. Windows reach it through current().

#include "data/counted_open.h"
#include "data/standard_messages.h"
#include "data/upgrade.h"

namespace koral {

class StorageServices
{
public:
    explicit StorageServices(MessagePresenter& presenter);
    ~StorageServices(); // closes every file the counted open still holds
    StorageServices(const StorageServices&) = delete;
    StorageServices& operator=(const StorageServices&) = delete;

    StandardMessages& messages() { return m_messages; }
    CountedOpen& opener() { return m_opener; }
    Upgrade& upgrade() { return m_upgrade; }

    // The program's storage; nullptr before start-up made it (and in tests
    // that make none).
    static StorageServices* current();

private:
    StandardMessages m_messages;
    CountedOpen m_opener;
    Upgrade m_upgrade;
    StorageServices* m_previous;
};

} // namespace koral
