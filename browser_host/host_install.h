#pragma once
// Where the browsers look for the program that answers the extension: a
// manifest per browser naming the host, the program that runs it and the
// one extension that may use it.

#include <QByteArray>
#include <QString>

namespace koral::browser {

enum class Browser
{
    Firefox,
    Chromium
};

// The host's manifest for the browser, running the program at hostPath.
QByteArray hostManifest(Browser browser, const QString& hostPath);

// Installs the host for the user: a starter beside the user's data
// (~/.local/share/koral) that runs this program with --native-host, and the
// manifests where Firefox, Chromium and Chrome of this user read them. Says on
// standard output what it wrote; the exit code.
int installForUser();

} // namespace koral::browser
