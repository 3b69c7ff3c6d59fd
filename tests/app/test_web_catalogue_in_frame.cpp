// The items, pages and files lists started from the full edition's frame:
// its menu items and toolbar buttons open them in its MDI area.

#include "app/frame_lists.h"
#include "app/main_frame.h"

using namespace koral;
using namespace koral::test;

class TestWebCatalogueInFrame : public QObject
{
    Q_OBJECT

private:
    ReferenceFiles files;

private slots:
    void init() { files.setUp(Edition::Full); }
    void cleanup() { files.tearDown(); }

    void menuAndToolbar()
    {
        MainFrame frame;
        opensLists(
            files, frame,
            {{"Browse/Update:   &Item List  ( Files, Home Pages ... )", "BROWSENETADDR"},
             {"Browse/Update:   Web &Pages (allocated to Home Pages / URLs )", "BROWSEWEBPAGES"},
             {"Browse Web Pages allocated to a Home Page", "BROWSEWEBPAGES"},
             {"Browse Files (graphics and documents of all kind)", "BROWSENETFILES"}});
    }
};

QTEST_MAIN(TestWebCatalogueInFrame)
#include "test_web_catalogue_in_frame.moc"
