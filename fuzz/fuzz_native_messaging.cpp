// The browser host's reader: any bytes on its standard input, read as frames
// in reads of any size, each message read as a request. A frame is never
// longer than the host takes; a request it takes holds only what the item
// file can store and a URL with a scheme; every refusal can be sent back.
#include "fuzz_input.h"

#include "browser_host/native_messaging.h"
#include "catalog/web_address.h"
#include "engine/clock.h"

#include <algorithm>
#include <cstring>
#include <QCoreApplication>

using namespace koral;
using namespace koral::browser;
using namespace koral::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte sets how much each read returns at most, as a pipe
    // hands a message over in pieces.
    const size_t chunk = size ? (data[0] % 7) + 1 : 1;
    size_t at = size ? 1 : 0;
    const ReadBytes read = [&](char* out, qint64 wanted) -> qint64 {
        const size_t n = std::min({size_t(wanted), chunk, size - at});
        std::memcpy(out, data + at, n);
        at += n;
        return qint64(n);
    };
    const FieldSizes sizes = itemFieldSizes();
    for (int frames = 0; frames < 64; ++frames) {
        const Frame f = readFrame(read);
        FUZZ_CHECK(f.body.size() <= qsizetype(MaximumRequest),
                   QStringLiteral("a frame of %1 bytes was read").arg(f.body.size()));
        if (f.status != Frame::Message)
            break;
        FUZZ_CHECK(f.body.size() == qsizetype(f.length), QStringLiteral("a frame lost bytes"));
        QString error;
        const std::optional<Request> r = parseRequest(f.body, &error);
        if (!r) {
            FUZZ_CHECK(!error.isEmpty(), QStringLiteral("a refusal without a reason"));
            FUZZ_CHECK(!frame(errorAnswer(error)).isEmpty(),
                       QStringLiteral("a refusal too long to send"));
            continue;
        }
        FUZZ_CHECK(r->title.size() <= sizes.title && r->url.size() <= sizes.url &&
                       r->description.size() <= sizes.description &&
                       r->category.size() <= sizes.category && r->keyTerm.size() <= sizes.keyTerm &&
                       r->id.size() <= sizes.id,
                   QStringLiteral("a field longer than the item file takes"));
        if (r->kind == Request::Save || r->kind == Request::Check)
            FUZZ_CHECK(usableAddress(r->url) && !r->url.startsWith(u'-'),
                       QStringLiteral("the URL \"%1\" was taken").arg(r->url));
        FUZZ_CHECK(r->followUp == 0 || clock::isValidDay(r->followUp),
                   QStringLiteral("the follow-up day %1 was taken").arg(r->followUp));
    }
    return 0;
}
