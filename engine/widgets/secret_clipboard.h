#pragma once
// A secret (a site's password) on the clipboard: marked as one, so that
// clipboard managers neither show nor keep it, and taken off again after a
// while and when the program ends, unless something else has been copied
// meanwhile.

#include <QString>

namespace koral {

class SecretClipboard
{
public:
    // The type a clipboard manager reads the mark from, and the mark.
    static constexpr const char* HintType = "x-kde-passwordManagerHint";
    static constexpr const char* HintSecret = "secret";

    static void copy(const QString& text, int clearAfterMillis);
    // Takes the secret off the clipboard when it is still there; the end of
    // the program does it by itself.
    static void clear();
};

} // namespace koral
