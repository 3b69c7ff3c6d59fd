// A second process for the single-start tests: listens on the socket path
// given as the user given (bound first, then the user taken on, so that the
// socket is that user's), answers every connection as a running program
// would, and says "listening" once it does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    ::unlink(argv[1]);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 3;
    const uid_t user = uid_t(std::strtoul(argv[2], nullptr, 10));
    if (user != ::getuid() && (::setgid(user) != 0 || ::setuid(user) != 0))
        return 4;
    if (::listen(fd, 8) != 0)
        return 5;
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int peer = ::accept(fd, nullptr, nullptr);
        if (peer < 0)
            continue;
        char buffer[64];
        if (::read(peer, buffer, sizeof buffer) > 0 && ::write(peer, "ok\n", 3) < 0)
            return 6;
        ::close(peer);
    }
}
