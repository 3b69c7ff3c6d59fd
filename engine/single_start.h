#pragma once
// Where a running program listens so that a second start on the same data
// folder brings it forward instead: a folder that is the user's alone, so
// that no other user can take the name first, and a check of who answers
// there, so that only a program of the same user is ever taken for one.

#include <QString>
#include <sys/types.h>

namespace koral {

class SingleStart
{
public:
    // $XDG_RUNTIME_DIR where it is a private folder of the user's, else
    // "koral-run" in the user's cache folder, made owner-only when missing.
    // Empty, with the reason in *why, when neither is fit.
    static QString folder(QString* why = nullptr);
    // Whether path is a folder (not a link to one) of the user, that no other
    // user can enter or write.
    static bool isPrivateFolder(const QString& path, uid_t user);
    // Whether the other end of a connected local socket runs as user.
    static bool peerIsUser(qintptr descriptor, uid_t user);
    static bool peerIsUser(qintptr descriptor);
};

} // namespace koral
