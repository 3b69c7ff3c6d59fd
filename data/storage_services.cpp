#include "data/storage_services.h"

#include "data/leftovers.h"
#include "data/startup.h"

namespace koral {

namespace {
StorageServices* g_current = nullptr;
} // namespace

StorageServices::StorageServices(MessagePresenter& presenter)
    : m_messages(presenter), m_opener(m_messages), m_upgrade(m_opener), m_previous(g_current)
{
    m_upgrade.install();
    g_current = this;
    // Made once as the program starts: what work cut off in an earlier run
    // left beside the data files goes first.
    QStringList labels;
    for (const FileDecl* f : Dictionary::files(Startup::edition()))
        labels << QString::fromLatin1(f->label);
    labels << QString::fromLatin1(Dictionary::versionFile().label);
    Leftovers::removeAtStart(labels);
}

StorageServices::~StorageServices()
{
    m_opener.closeAll();
    g_current = m_previous;
}

StorageServices* StorageServices::current()
{
    return g_current;
}

} // namespace koral
