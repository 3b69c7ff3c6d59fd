#pragma once
// The program's own modules: parts that bring libraries of their own (the
// server store with the database client, the link check with the network
// classes), loaded when first used so that a start loads none of them.
// They come only from the program's own library folder (in the build, the
// build's module folder), never from the data folder, the current folder or
// a path the environment names: a module is code that runs as the user.

#include <QString>

namespace koral {

// The one folder the program loads its modules from.
QString ownModuleFolder();
// The entry point named entry of the module file name in folder; nullptr,
// with the reason in *why, when the file is missing, may be changed by other
// users, does not load or has no such entry.
void* ownModuleEntry(const QString& folder, const QString& name, const char* entry, QString* why);

} // namespace koral
