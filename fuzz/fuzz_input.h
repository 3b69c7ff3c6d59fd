#pragma once
// Taking a fuzzer's bytes apart into the values a target needs.

#include <cstdint>
#include <cstring>
#include <QString>

namespace koral::fuzz {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_size == 0; }
    uint8_t byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    template <typename T> T number()
    {
        T v{};
        const size_t n = std::min(sizeof v, m_size);
        std::memcpy(&v, m_data, n);
        m_data += n;
        m_size -= n;
        return v;
    }
    // Up to the next newline (dropped), as UTF-8.
    QString line()
    {
        size_t n = 0;
        while (n < m_size && m_data[n] != '\n')
            ++n;
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(m_data), qsizetype(n));
        const size_t used = n < m_size ? n + 1 : n;
        m_data += used;
        m_size -= used;
        return s;
    }
    // Everything left, as UTF-8.
    QString rest()
    {
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(m_data), qsizetype(m_size));
        m_data += m_size;
        m_size = 0;
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Stops the run as a finding: the fuzzer keeps the input that led here.
[[noreturn]] inline void fail(const char* what, const QString& detail = {})
{
    fprintf(stderr, "fuzz check failed: %s %s\n", what, qPrintable(detail));
    abort();
}

#define FUZZ_CHECK(cond, detail)                                                                   \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::koral::fuzz::fail(#cond, detail);                                                    \
    } while (0)

} // namespace koral::fuzz
