#include "data/field_cipher.h"

#include "data/error_codes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace koral {

namespace {

constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(FieldCipher::KeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

struct KeyState
{
    std::mutex mutex;
    bool present = false;
    unsigned char key[FieldCipher::KeyBytes] = {};
};

KeyState& state()
{
    static KeyState s;
    return s;
}

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

int prefixLength()
{
    return int(std::strlen(FieldCipher::Prefix));
}

} // namespace

QByteArray FieldCipher::newKey()
{
    QByteArray key(KeyBytes, Qt::Uninitialized);
    if (!ready())
        return {};
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

void FieldCipher::setKey(const QByteArray& key)
{
    if (key.size() != KeyBytes || !ready()) {
        clearKey();
        return;
    }
    KeyState& s = state();
    std::lock_guard lock(s.mutex);
    std::memcpy(s.key, key.constData(), KeyBytes);
    s.present = true;
}

void FieldCipher::clearKey()
{
    KeyState& s = state();
    std::lock_guard lock(s.mutex);
    sodium_memzero(s.key, sizeof s.key);
    s.present = false;
}

bool FieldCipher::hasKey()
{
    KeyState& s = state();
    std::lock_guard lock(s.mutex);
    return s.present;
}

bool FieldCipher::isSealed(const QString& stored)
{
    return stored.startsWith(QLatin1String(Prefix));
}

std::optional<QString> FieldCipher::seal(const QString& text, const QByteArray& context)
{
    if (text.isEmpty())
        return QString();
    KeyState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.present)
        return std::nullopt;
    const QByteArray plain = text.toUtf8();
    QByteArray out(NonceBytes + plain.size() + TagBytes, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, NonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + NonceBytes, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
        size_t(plain.size()), reinterpret_cast<const unsigned char*>(context.constData()),
        size_t(context.size()), nullptr, nonce, s.key);
    return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> FieldCipher::open(const QString& stored, const QByteArray& context)
{
    if (!isSealed(stored))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(prefixLength()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < NonceBytes + TagBytes)
        return std::nullopt;
    const QByteArray& sealed = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - NonceBytes - TagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    KeyState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.present)
        return std::nullopt;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, nonce + NonceBytes,
            size_t(sealed.size() - NonceBytes),
            reinterpret_cast<const unsigned char*>(context.constData()), size_t(context.size()),
            nonce, s.key) != 0)
        return std::nullopt;
    plain.truncate(qsizetype(length));
    return QString::fromUtf8(plain);
}

int readKeyFile(const QString& path, QByteArray* key)
{
    QFile f(path);
    if (!f.exists())
        return FileNotFound;
    if (!f.open(QIODevice::ReadOnly))
        return FileSystemError;
    const QByteArray text = f.read(256).trimmed();
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != FieldCipher::KeyBytes)
        return InvalidFile;
    *key = decoded.decoded;
    return NoError;
}

int createKeyFile(const QString& path, QByteArray* key)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists()) {
        // A folder made for the key is the owner's alone as well.
        const QByteArray name = QFile::encodeName(folder.absolutePath());
        if (!QDir().mkpath(folder.absolutePath()))
            return FileSystemError;
        ::chmod(name.constData(), 0700);
    }
    const QByteArray made = FieldCipher::newKey();
    if (made.size() != FieldCipher::KeyBytes)
        return FileSystemError;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temp = target + ".new." + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileSystemError;
    const QByteArray line = made.toBase64() + '\n';
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, line.constData(), size_t(line.size())) == line.size() &&
                         ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: a key that another process has just put there
    // is kept, and read below.
    const bool linked = written && ::link(temp.constData(), target.constData()) == 0;
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked) {
        *key = made;
        return NoError;
    }
    if (written && linkError == EEXIST)
        return readKeyFile(path, key);
    return FileSystemError;
}

} // namespace koral
