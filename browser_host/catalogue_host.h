#pragma once
// The catalogue's side of the browser button: answers the extension's
// requests on the catalogue of the current folder (or the server the profile
// names), through the item form's own engine, so that a page saved from the
// browser meets the same rules as one typed into the form: the counted open,
// the integrity rules, the duplicate-URL check, the change detection.

#include "browser_host/native_messaging.h"

#include <functional>
#include <QJsonObject>
#include <QStringList>

namespace koral::browser {

// The name the browsers know the host by, and the extension's own ids.
inline constexpr char HostName[] = "org.koral.koral";
inline constexpr char ChromiumExtensionId[] = "nopehilnkokbhhdmfjigmmgcdgckomlb";
inline constexpr char FirefoxExtensionId[] = "save@koral.invalid";

// True when the arguments the browser starts the host with name the
// extension: Chromium passes its origin ("chrome-extension://ID/"), Firefox
// the path of the host's manifest and the extension's id.
bool callerIsExtension(const QStringList& arguments);

// One request answered: {"ok": true, ...} or {"ok": false, "error": ...}.
QJsonObject answer(const Request& request);

// Told the file that a saved item went into, so that a program running on
// the catalogue can show it.
using WrittenNote = std::function<void(const QString& file)>;

// The session: frames read from in and answered on out until the input
// ends. The exit code: 0 at an orderly end, 1 when the caller was refused or
// the input broke off. With unavailable set (the catalogue cannot be
// reached), every request is answered with it.
int serve(int in, int out, const QStringList& callerArguments, const QString& unavailable = {},
          const WrittenNote& written = {});

} // namespace koral::browser
