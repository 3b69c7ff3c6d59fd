#pragma once
// The address book's addresses (EMAIL): the list BROWSEEMAIL with its run
// button and the form UPDATEEMAIL with its category and mail-application drop
// lists.

#include "engine/browse_engine.h"
#include "engine/form_decl.h"

namespace koral {

// The picture of the buttons that start a mail application.
inline const QString MailIcon = QStringLiteral(":/icons/mail.svg");

const BrowseDecl& browseEmail();
const FormDecl& updateEmail();

} // namespace koral
