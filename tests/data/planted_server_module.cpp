// A stranger's module under the server module's name: loaded, it leaves a
// mark in the current folder, and it offers no side of its own.
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark()
{
    const int fd = ::open("planted-module-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}
