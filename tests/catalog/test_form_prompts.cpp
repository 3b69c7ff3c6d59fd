// Every prompt of the reference-table forms shows in full: its label is as
// wide as its text needs, beside its control, within the form.

#include "catalog/browsers.h"
#include "catalog/key_terms.h"
#include "catalog/notes.h"
#include "catalog/viewers.h"
#include "catalog/web_types.h"
#include "reference_fixture.h"

#include <QLabel>
#include <QTabWidget>

using namespace koral;
using namespace koral::test;

class TestFormPrompts : public QObject
{
    Q_OBJECT
    ReferenceFiles files;

    static const std::vector<const FormDecl*>& forms()
    {
        static const std::vector<const FormDecl*> all{&updateWebTypes(), &updateBrowsers(),
                                                      &updateKeyTerms(), &updateNotes(),
                                                      &updateViewers()};
        return all;
    }

private slots:
    void init() { files.setUp(); }
    void cleanup() { files.tearDown(); }

    void promptsFit_data()
    {
        QTest::addColumn<int>("form");
        for (int i = 0; i < int(forms().size()); ++i)
            QTest::newRow(qPrintable(forms()[size_t(i)]->procedure)) << i;
    }
    void promptsFit()
    {
        QFETCH(int, form);
        FormWindow w(*forms()[size_t(form)], *files.data, *files.opener);
        int labels = 0;
        for (int f = 0; f < w.engine().fieldCount(); ++f) {
            QLabel* label = w.prompt(f);
            if (!label)
                continue;
            ++labels;
            QVERIFY2(!label->wordWrap(), qPrintable(label->text()));
            QVERIFY2(label->sizeHint().width() <= label->geometry().width(),
                     qPrintable(label->text()));
            QVERIFY2(label->geometry().right() < w.control(f)->geometry().left(),
                     qPrintable(label->text()));
            QVERIFY(w.control(f)->geometry().right() < w.width());
        }
        QVERIFY(labels > 0);
    }
};

QTEST_MAIN(TestFormPrompts)
#include "test_form_prompts.moc"
