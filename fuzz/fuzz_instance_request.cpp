// The requests of the single start's socket: any bytes a peer sends. A
// request taken is one of the fixed forms, read from the first line alone,
// and its line says the same request again.
#include "fuzz_input.h"

#include "startup/instance_request.h"

using namespace koral;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
    const InstanceRequest request = InstanceRequest::read(received);
    if (request.kind == InstanceRequest::None)
        return 0;
    const qsizetype end = received.indexOf('\n');
    FUZZ_CHECK(end >= 0 && end < InstanceRequest::MaximumLine, "a request past its first line");
    FUZZ_CHECK(request.line() == received.left(end + 1), "a request that reads otherwise");
    FUZZ_CHECK(!request.name.contains(u'\n'), "a name over two lines");
    return 0;
}
