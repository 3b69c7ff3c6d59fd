#include "catalog/catalog_procedures.h"

#include "catalog/launch_buttons.h"

#include "catalog/bookmark_windows.h"
#include "catalog/browsers.h"
#include "catalog/category_trees.h"
#include "catalog/check_links_window.h"
#include "catalog/duplicate_urls_window.h"
#include "catalog/embedded_list_follower.h"
#include "catalog/key_terms.h"
#include "catalog/net_files.h"
#include "catalog/notes.h"
#include "catalog/quick_lists.h"
#include "catalog/search_window.h"
#include "catalog/viewers.h"
#include "catalog/web_pages.h"
#include "catalog/web_sites.h"
#include "catalog/web_types.h"
#include "data/storage_services.h"
#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/tree_window.h"

namespace koral {

namespace {

const std::vector<BrowseOf>& browses()
{
    static const std::vector<BrowseOf> all{
        &selectWebTypes,  &browseWebTypes,   &browseBrowsers, &browseKeyTerms,
        &browseNotes,     &browseViewers,    &browseNetAddr,  &selectNetAddr,
        &browseWebPages,  &selectWebPages,   &browseNetFiles, &listBoxInternetCategories,
        &listBoxWebPages, &listBoxHomePages, &listBoxNetFiles};
    return all;
}

const std::vector<FormOf>& forms(Edition edition = Edition::Full)
{
    // The viewer edition's own variants of the item and page forms.
    static const std::vector<FormOf> viewer{
        &updateWebTypes, &updateBrowsers,      &updateKeyTerms,       &updateNotes,
        &updateViewers,  &updateNetAddrViewer, &updateWebPagesViewer, &updateNetFiles};
    if (edition == Edition::Viewer)
        return viewer;
    static const std::vector<FormOf> all{&updateWebTypes, &updateBrowsers, &updateKeyTerms,
                                         &updateNotes,    &updateViewers,  &updateNetAddr,
                                         &updateWebPages, &updateNetFiles};
    return all;
}

// The category trees; the viewer edition shows titles only.
std::vector<const TreeDecl*> trees(Edition edition)
{
    std::vector<const TreeDecl*> all{&treeByCategoryTitle(edition)};
    if (edition == Edition::Full)
        all.push_back(&treeWebSitesByCategory());
    return all;
}

} // namespace

void registerCatalogProcedures(WindowServices& services, CountedOpen& opener)
{
    rememberProgramsTypedInForms();
    registerDeclaredProcedures(services, opener, browses(), forms(services.edition()),
                               trees(services.edition()));
    if (services.edition() != Edition::Full)
        return;
    registerBookmarkProcedures(services, opener);
    services.registerProcedure(QStringLiteral("CHECKLINKS"), [&opener](const ProcedureStart& s) {
        return new CheckLinksWindow(s, opener);
    });
    services.registerProcedure(
        QStringLiteral("KEEPPAGECOPIES"),
        [&opener](const ProcedureStart& s) { return CheckLinksWindow::keepingCopies(s, opener); });
    services.registerProcedure(
        QStringLiteral("FINDDUPLICATEURLS"),
        [&opener](const ProcedureStart& s) { return new DuplicateUrlsWindow(s, opener); });
    services.registerProcedure(
        QStringLiteral("SEARCHCATALOGUE"),
        [&opener](const ProcedureStart& s) { return new SearchWindow(s, opener); });
}

void registerDeclaredProcedures(WindowServices& services, CountedOpen& opener,
                                const std::vector<BrowseOf>& browses,
                                const std::vector<FormOf>& forms,
                                const std::vector<const TreeDecl*>& trees)
{
    for (BrowseOf b : browses) {
        const BrowseDecl& decl = b();
        services.registerProcedure(decl.procedure, [&decl, &opener](const ProcedureStart& s) {
            return new BrowseWindow(s, decl, opener);
        });
    }
    for (FormOf f : forms) {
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
    for (const TreeDecl* t : trees)
        services.registerProcedure(t->procedure, [t, &opener](const ProcedureStart& s) {
            return new TreeWindow(s, *t, opener);
        });
}

void registerCatalogProcedures(WindowServices& services)
{
    StorageServices* storage = StorageServices::current();
    Q_ASSERT(storage);
    registerCatalogProcedures(services, storage->opener());
}

QStringList catalogProcedureNames()
{
    return declaredProcedureNames(browses(), forms(), trees(Edition::Full))
           << QStringLiteral("CHECKLINKS") << QStringLiteral("KEEPPAGECOPIES")
           << QStringLiteral("FINDDUPLICATEURLS") << QStringLiteral("SEARCHCATALOGUE");
}

QStringList declaredProcedureNames(const std::vector<BrowseOf>& browses,
                                   const std::vector<FormOf>& forms,
                                   const std::vector<const TreeDecl*>& trees)
{
    QStringList names;
    for (BrowseOf b : browses)
        names << b().procedure;
    for (FormOf f : forms)
        names << f().procedure;
    for (const TreeDecl* t : trees)
        names << t->procedure;
    return names;
}

} // namespace koral
