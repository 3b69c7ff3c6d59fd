#include "data/keyed_file.h"

#include "data/store/store_choice.h"

#include <algorithm>

namespace koral {

namespace {

int keyIndex(const FileDecl& decl, const QString& key)
{
    const KeyDecl* k = decl.key(key);
    return k ? int(k - decl.keys.data()) : -1;
}

} // namespace

KeyedFile::KeyedFile(const FileDecl& decl, const QString& name, Store store)
    : m_state(decl, name.isEmpty() ? QString::fromLatin1(decl.label) : name),
      m_store(makeStore(m_state, store == Store::Chosen && !m_state.name.contains(u'/')))
{}

KeyedFile::~KeyedFile()
{
    close();
}

bool KeyedFile::damageNoted(const QString& path)
{
    return FileStore::damageNoted(path);
}

void KeyedFile::clearDamageNote(const QString& path)
{
    FileStore::clearDamageNote(path);
}

void KeyedFile::noteDamage(const QString& path)
{
    FileStore::noteDamage(path);
}

void KeyedFile::setName(const QString& name)
{
    m_state.name = name;
}

QString KeyedFile::pathFor(const QString& name)
{
    return dataFolderPath(name);
}

QString KeyedFile::path() const
{
    return m_store->path();
}

bool KeyedFile::exists() const
{
    return m_store->exists();
}

bool KeyedFile::isOpen() const
{
    return m_store->isOpen();
}

int KeyedFile::open(int mode)
{
    return m_store->open(mode);
}

int KeyedFile::close()
{
    return m_store->close();
}

int KeyedFile::create()
{
    return m_store->create();
}

void KeyedFile::setConversionProgress(ConversionProgress progress)
{
    FileStore::setConversionProgress(std::move(progress));
}

void KeyedFile::reportConversion(const KeyConversionProgress& progress)
{
    FileStore::reportConversion(progress);
}

int KeyedFile::set(const QString& key)
{
    const int k = keyIndex(decl(), key);
    if (k < 0)
        return fail(FileSystemError, QStringLiteral("no key %1").arg(key));
    return m_store->set(k, false);
}

int KeyedFile::setFromBuffer(const QString& key)
{
    const int k = keyIndex(decl(), key);
    if (k < 0)
        return fail(FileSystemError, QStringLiteral("no key %1").arg(key));
    return m_store->set(k, true);
}

int KeyedFile::setWithin(const QString& key, const QVariantList& prefix, bool fromBuffer)
{
    if (int err = fromBuffer ? setFromBuffer(key) : set(key); err != NoError)
        return err;
    return m_store->setPrefix(prefix);
}

int KeyedFile::setPhysical()
{
    return m_store->setPhysical();
}

int KeyedFile::next()
{
    return m_store->step(+1);
}

int KeyedFile::previous()
{
    return m_store->step(-1);
}

int KeyedFile::get(const QString& key)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const int k = keyIndex(decl(), key);
    if (k < 0)
        return fail(FileSystemError, QStringLiteral("no key %1").arg(key));
    return m_store->get(k);
}

Position KeyedFile::position() const
{
    return m_state.current;
}

Position KeyedFile::keyPosition(const QString& key) const
{
    Position p;
    p.key = keyIndex(decl(), key);
    if (p.key >= 0)
        p.values = m_store->form().keyValuesOf(m_state.buffer, p.key);
    return p;
}

int KeyedFile::reset(const Position& position)
{
    return m_store->reset(position);
}

void KeyedFile::expectSteps(int count)
{
    m_store->expectSteps(count);
}

int KeyedFile::reget(const Position& position)
{
    return m_store->reget(position);
}

int KeyedFile::add()
{
    return m_store->add(false);
}

int KeyedFile::append()
{
    return m_store->add(true);
}

int KeyedFile::put()
{
    return m_store->put();
}

int KeyedFile::remove()
{
    return m_store->remove();
}

int KeyedFile::putWithin(const QString& key, const QVariantList& prefix, const QString& field,
                         const QVariant& value, qint64* changed)
{
    if (changed)
        *changed = 0;
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const FileDecl& d = decl();
    const int k = keyIndex(d, key);
    const QString name = field.mid(field.indexOf(u':') + 1);
    const int f = d.fieldIndex(name);
    if (k < 0 || f < 0 || prefix.isEmpty() ||
        prefix.size() > qsizetype(d.keys[size_t(k)].components.size()))
        return fail(FileSystemError, QStringLiteral("no key %1 or field %2").arg(key, field));
    // The value as a put stores it: cut to the field, in its stored form.
    RecordBuffer b(d);
    if (!b.setValue(field, value))
        return fail(FileSystemError, QStringLiteral("no field %1").arg(field));
    return m_store->putWithin(k, prefix, f, b, changed);
}

bool KeyedFile::duplicate(const QString& key)
{
    if (!isOpen())
        return false;
    const int k = keyIndex(decl(), key);
    if (k < 0)
        return false;
    return m_store->duplicate(k);
}

qint64 KeyedFile::records()
{
    return m_store->records();
}

void KeyedFile::watch()
{
    m_store->watch();
}

int KeyedFile::addCopy(qint64 row, qint64 change)
{
    return m_store->addAsStored(row, change);
}

qint64 KeyedFile::currentChange() const
{
    return m_store->currentChange();
}

bool KeyedFile::changedSinceRead(int field) const
{
    const RecordBuffer* asRead = m_store->recordAsRead();
    return !asRead || !asRead->sameField(field, m_state.buffer);
}

int KeyedFile::build()
{
    return m_store->build();
}

int KeyedFile::refillKeyColumns()
{
    return m_store->refillKeyColumns();
}

int KeyedFile::send(const QString& option)
{
    const QString o = option.trimmed();
    if (o.startsWith(QLatin1String("Recover"), Qt::CaseInsensitive)) {
        // Waits that long for a lock left by another process the next time the
        // file is opened, which rolls back what a crashed process left behind.
        const int eq = o.indexOf(u'=');
        return m_store->send(eq > 0 ? std::max(1, o.mid(eq + 1).trimmed().toInt()) : 10);
    }
    return fail(NoError);
}

int KeyedFile::stream()
{
    return m_store->stream();
}

int KeyedFile::flush()
{
    return m_store->flush();
}

int KeyedFile::copyRecordsFrom(KeyedFile& source, const QStringList& columns)
{
    return m_store->copyRowsFrom(*source.m_store, columns);
}

int KeyedFile::replaceFile(KeyedFile& source)
{
    if (int err = m_store->replace(*source.m_store); err != NoError)
        return err;
    m_state.name = source.name();
    return NoError;
}

int KeyedFile::copyTo(const QString& targetName)
{
    return m_store->copyTo(pathFor(targetName));
}

int KeyedFile::renameTo(const QString& newName)
{
    return m_store->renameTo(newName);
}

int KeyedFile::removeFile()
{
    return m_store->removeFile();
}

// ---------------------------------------------------------------------------

Transaction::Transaction() = default;

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

int Transaction::failed(int code, const QString& text, int driverCode)
{
    m_error = code;
    m_errorText = text;
    m_driverCode = driverCode;
    return code;
}

int Transaction::logout(int timeoutSeconds, const std::vector<KeyedFile*>& files)
{
    if (m_active)
        return failed(FileSystemError, QStringLiteral("a transaction is already running"));
    failed(NoError);
    if (files.empty())
        return NoError;
    // Every transaction takes its files' locks in one order, by name, so that
    // two transactions never hold one file each while waiting for the other's.
    std::vector<KeyedFile*> ordered = files;
    std::stable_sort(ordered.begin(), ordered.end(), [](KeyedFile* a, KeyedFile* b) {
        const int byName = a->name().compare(b->name(), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a->path() < b->path();
    });
    std::vector<FileStore*> stores;
    for (KeyedFile* f : ordered) {
        if (!f->isOpen())
            return failed(FileSystemError, QStringLiteral("%1 is not open").arg(f->name()));
        stores.push_back(&f->store());
    }
    // The first file's store runs the transaction; it takes only files of its
    // own kind.
    std::unique_ptr<StoreTransaction> tx = stores[0]->transaction();
    if (tx->begin(timeoutSeconds, stores) != NoError)
        return failed(tx->error, tx->errorText, tx->driverCode);
    m_store = std::move(tx);
    m_active = true;
    return NoError;
}

int Transaction::commit()
{
    if (!m_active)
        return NoError;
    const int err = m_store->commit();
    if (err != NoError)
        failed(err, m_store->errorText, m_store->driverCode);
    m_store.reset();
    m_active = false;
    return err;
}

int Transaction::rollback()
{
    if (!m_active)
        return NoError;
    m_store->rollback();
    m_store.reset();
    m_active = false;
    return NoError;
}

} // namespace koral
