// The items, pages and files lists started from the viewer edition's menu.

#include "app/frame_lists.h"
#include "viewer/viewer_frame.h"

using namespace koral;
using namespace koral::test;

class TestWebCatalogueInViewer : public QObject
{
    Q_OBJECT

private:
    ReferenceFiles files;

private slots:
    void init() { files.setUp(Edition::Viewer); }
    void cleanup() { files.tearDown(); }

    void menu()
    {
        ViewerFrame frame;
        opensLists(
            files, frame,
            {{"Browse/Update:   &Item List (Files, Home Pages)", "BROWSENETADDR"},
             {"Browse/Update:   Web &Pages (allocated to Home Pages)", "BROWSEWEBPAGES"},
             {"Browse/Update:   &Files (allocated to Items / Web Pages)", "BROWSENETFILES"}});
    }
};

QTEST_MAIN(TestWebCatalogueInViewer)
#include "test_web_catalogue_in_viewer.moc"
