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

constexpr int PrefixLength = 3;

// The sealed bytes of a value of the given prefix, or nothing when the value
// is not that prefix followed by the base64 of at least a nonce and a tag.
std::optional<QByteArray> sealedBytes(const QString& stored, const char* prefix)
{
    if (stored.size() < FieldCipher::ShortestSealed || !stored.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(PrefixLength).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < NonceBytes + TagBytes)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> openBytes(const QByteArray& sealed, const QByteArray& context)
{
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

} // namespace

const int FieldCipher::ShortestSealed = PrefixLength + (NonceBytes + TagBytes + 2) / 3 * 4;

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

int FieldCipher::version(const QString& stored)
{
    if (sealedBytes(stored, Prefix))
        return 2;
    return sealedBytes(stored, FieldOnlyPrefix) ? 1 : 0;
}

QByteArray FieldCipher::context(const QByteArray& field, const QStringList& identity)
{
    // Each part with its length, so that no two identities read the same.
    QByteArray out = field;
    for (const QString& part : identity) {
        const QByteArray utf8 = part.toUtf8();
        out += '\0' + QByteArray::number(utf8.size()) + ':' + utf8;
    }
    return out;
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
    const auto sealed = sealedBytes(stored, Prefix);
    return sealed ? openBytes(*sealed, context) : std::nullopt;
}

std::optional<QString> FieldCipher::openFieldOnly(const QString& stored, const QByteArray& field)
{
    const auto sealed = sealedBytes(stored, FieldOnlyPrefix);
    return sealed ? openBytes(*sealed, field) : std::nullopt;
}

ErrorCode readKeyFile(const QString& path, QByteArray* key, QString* why, long owner)
{
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return FileSystemError;
    };
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileNotFound
                               : refuse(QStringLiteral("the key file %1 cannot be read").arg(path));
    // The file as opened, not as named: nothing can be swapped in between.
    struct stat st = {};
    const bool stated = ::fstat(fd, &st) == 0;
    const uid_t user = owner < 0 ? ::getuid() : uid_t(owner);
    QString problem;
    if (!stated || !S_ISREG(st.st_mode))
        problem = QStringLiteral("the key file %1 is no plain file").arg(path);
    else if (st.st_uid != user)
        problem = QStringLiteral("the key file %1 belongs to another user").arg(path);
    else if ((st.st_mode & 077) != 0)
        problem = QStringLiteral("the key file %1 can be read or written by other users (it "
                                 "must be the owner's alone, mode 0600)")
                      .arg(path);
    QByteArray text;
    if (problem.isEmpty()) {
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        text = QByteArray(buffer, got > 0 ? qsizetype(got) : 0).trimmed();
        sodium_memzero(buffer, sizeof buffer);
    }
    ::close(fd);
    if (!problem.isEmpty())
        return refuse(problem);
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != FieldCipher::KeyBytes) {
        if (why)
            *why = QStringLiteral("the key file %1 holds no key").arg(path);
        return InvalidFile;
    }
    *key = decoded.decoded;
    return NoError;
}

ErrorCode createKeyFile(const QString& path, QByteArray* key, QString* why)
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
        return readKeyFile(path, key, why);
    if (why)
        *why = QStringLiteral("the key file %1 cannot be made").arg(path);
    return FileSystemError;
}

} // namespace koral
