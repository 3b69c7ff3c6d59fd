#pragma once
// The buttons the catalogue's lists and forms share: running the program of a
// record with one of its fields (a browser with a URL, a viewer with a file),
// starting a quick list or another browse, and calling a lookup.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"
#include "engine/launcher.h"

#include <functional>

namespace koral {

// How a launch passes an argument field: a URL field ("NET:URL") as a URL,
// any other as a file name.
Launcher::Argument argumentKindOf(const QString& argumentField);

// A program path that the user typed or picked in the form (it differs from
// the record as stored) is the user's own: it runs without asking.
void allowIfTypedHere(FormEngine& form, const QString& programField);

// Program paths typed or picked in any form and saved are the user's own
// from then on (Launcher::allow). Installed once by the catalogue's procedures.
void rememberProgramsTypedInForms();

// Hands run the file of the list and the position of its highlighted record
// (nothing happens on an empty list), then rereads that record with
// watching, so that a save from its form still detects a change made
// meanwhile by another station.
void withHighlighted(BrowseEngine& list, const std::function<void(KeyedFile&, Position)>& run);

// Runs the program field of the list's highlighted record with its argument
// field (program and argument passed apart, no shell), then rereads that
// record with watching.
void runHighlightedWith(BrowseEngine& list, const QString& program, const QString& argument);

BrowseOwnButtonDecl listRunButton(const QString& text, const QString& tip, const QString& program,
                                  const QString& argument);
BrowseOwnButtonDecl listStartButton(const QString& text, const QString& procedure);
BrowseOwnButtonDecl listLookupButton(const QString& text, const QString& lookup, int tab);

// Runs the program field of the form's record (or of the highlighted row of
// one of its lists) with its argument field.
FormButtonDecl formRunButton(const QString& text, const QString& tip, const QString& program,
                             const QString& argument);
FormButtonDecl formStartButton(const QString& text, const QString& procedure);

} // namespace koral
