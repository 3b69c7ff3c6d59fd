#pragma once
// Web browsers and editors (BROWSERS): the list BROWSEBROWSERS with its run
// button and the form UPDATEBROWSERS with its own.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

const BrowseDecl& browseBrowsers();
const FormDecl& updateBrowsers();

// Runs the program named by pathField of the list's highlighted record in its
// own folder (or, without inItsFolder, in the process's folder), then rereads
// that record with watching, so that a save from its form still detects a
// change made meanwhile by another station.
void runHighlightedProgram(BrowseEngine& list, const QString& pathField, bool inItsFolder = true);

} // namespace koral
