#include "data/view.h"

namespace koral {

View::View(KeyedFile& file, const QString& key) : m_file(file), m_key(key), m_startKey(file.decl())
{}

int View::start(bool fromBuffer)
{
    m_at = {};
    m_fromBuffer = fromBuffer;
    m_startKey = m_file.buffer();
    if (m_seek.isEmpty())
        return fromBuffer ? m_file.setFromBuffer(m_key) : m_file.set(m_key);
    return m_file.setWithin(m_key, m_seek, fromBuffer);
}

int View::set()
{
    return start(false);
}

int View::setFromBuffer()
{
    return start(true);
}

int View::reset(const Position& position)
{
    if (int err = m_file.set(m_key); err != NoError)
        return err;
    if (!m_seek.isEmpty())
        m_file.setWithin(m_key, m_seek);
    m_at = {};
    return m_file.reset(position);
}

int View::next()
{
    return step(true);
}

int View::previous()
{
    return step(false);
}

int View::step(bool forward)
{
    // Records that the filter rejects are passed over; at the end the buffer
    // and the place in the sequence are those of the last record accepted.
    const RecordBuffer saved = m_file.buffer();
    for (;;) {
        const int err = forward ? m_file.next() : m_file.previous();
        if (err == NoError && (!m_accepts || m_accepts())) {
            m_at = m_file.position();
            return NoError;
        }
        if (err == NoError)
            continue;
        if (m_accepts) {
            if (m_at.isValid()) {
                m_file.reset(m_at);
                m_file.next();
            } else {
                m_file.buffer() = m_startKey;
                start(m_fromBuffer);
            }
        }
        m_file.buffer() = saved;
        return err;
    }
}

} // namespace koral
