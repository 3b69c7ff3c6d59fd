#include "catalog/catalog_procedures.h"

#include "catalog/browsers.h"
#include "catalog/embedded_list_follower.h"
#include "catalog/key_terms.h"
#include "catalog/net_files.h"
#include "catalog/notes.h"
#include "catalog/quick_lists.h"
#include "catalog/viewers.h"
#include "catalog/web_pages.h"
#include "catalog/web_sites.h"
#include "catalog/web_types.h"
#include "data/storage_services.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"

namespace koral {

namespace {

using BrowseOf = const BrowseDecl& (*)();
using FormOf = const FormDecl& (*)();

const std::vector<BrowseOf>& browses()
{
    static const std::vector<BrowseOf> all{
        &selectWebTypes,  &browseWebTypes,   &browseBrowsers, &browseKeyTerms,
        &browseNotes,     &browseViewers,    &browseNetAddr,  &selectNetAddr,
        &browseWebPages,  &selectWebPages,   &browseNetFiles, &listBoxInternetCategories,
        &listBoxWebPages, &listBoxHomePages, &listBoxNetFiles};
    return all;
}

const std::vector<FormOf>& forms()
{
    static const std::vector<FormOf> all{&updateWebTypes, &updateBrowsers, &updateKeyTerms,
                                         &updateNotes,    &updateViewers,  &updateNetAddr,
                                         &updateWebPages, &updateNetFiles};
    return all;
}

} // namespace

void registerCatalogProcedures(WindowServices& services, CountedOpen& opener)
{
    for (BrowseOf b : browses()) {
        const BrowseDecl& decl = b();
        services.registerProcedure(decl.procedure, [&decl, &opener](const ProcedureStart& s) {
            return new BrowseWindow(s, decl, opener);
        });
    }
    for (FormOf f : forms()) {
        const FormDecl& decl = f();
        WindowServices::Options options;
        options.singleInstance = decl.singleInstance;
        services.registerProcedure(
            decl.procedure,
            [&decl, &opener](const ProcedureStart& s) {
                auto* window = new FormProcedureWindow(s, decl, opener);
                EmbeddedListFollower::attach(*window);
                return window;
            },
            options);
    }
}

void registerCatalogProcedures(WindowServices& services)
{
    StorageServices* storage = StorageServices::current();
    Q_ASSERT(storage);
    registerCatalogProcedures(services, storage->opener());
}

QStringList catalogProcedureNames()
{
    QStringList names;
    for (BrowseOf b : browses())
        names << b().procedure;
    for (FormOf f : forms())
        names << f().procedure;
    return names;
}

} // namespace koral
