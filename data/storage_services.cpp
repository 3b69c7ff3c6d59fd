#include "data/storage_services.h"

namespace koral {

namespace {
StorageServices* g_current = nullptr;
} // namespace

StorageServices::StorageServices(MessagePresenter& presenter)
    : m_messages(presenter), m_opener(m_messages), m_upgrade(m_opener), m_previous(g_current)
{
    m_upgrade.install();
    g_current = this;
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
