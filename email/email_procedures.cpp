#include "email/email_procedures.h"

#include "catalog/catalog_procedures.h"
#include "data/storage_services.h"
#include "email/email_addresses.h"
#include "email/email_categories.h"
#include "email/email_tree.h"
#include "email/mail_applications.h"

namespace koral {

namespace {

const std::vector<BrowseOf>& browses()
{
    static const std::vector<BrowseOf> all{&browseEmail, &browseEmailCategories, &browseMailApp};
    return all;
}

const std::vector<FormOf>& forms()
{
    static const std::vector<FormOf> all{&updateEmail, &updateEmCateg, &updateMailApp};
    return all;
}

const std::vector<const TreeDecl*>& trees()
{
    static const std::vector<const TreeDecl*> all{&treeEmailByCategory()};
    return all;
}

} // namespace

void registerEmailProcedures(WindowServices& services, CountedOpen& opener)
{
    registerDeclaredProcedures(services, opener, browses(), forms(), trees());
}

void registerEmailProcedures(WindowServices& services)
{
    StorageServices* storage = StorageServices::current();
    Q_ASSERT(storage);
    registerEmailProcedures(services, storage->opener());
}

QStringList emailProcedureNames()
{
    return declaredProcedureNames(browses(), forms(), trees());
}

} // namespace koral
