#pragma once
// The report writer (REPORTWRITER): the reports of the reports folder as a
// tree list, from which the user prints a report, starts a new one, changes
// one's design or deletes it. Each print and each design runs as a report
// task of its own (report_task.h). While the window is active it serves the
// frame toolbar's browse buttons (toolbar mode 3). Its column widths, the
// selected row and the sort are kept in the profile under "KORAL".

#include "engine/list_format.h"
#include "engine/widgets/engine_window.h"
#include "report/report_manager.h"

#include <QPointer>
#include <vector>

class QModelIndex;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace koral {

class CountedOpen;
class KeyedFile;
class ReportTreeModel;

class ReportWriterWindow : public EngineWindow
{
    Q_OBJECT
public:
    enum Control
    {
        ListControl = 1,
        SheetControl,
        PrintControl,
        NewControl,
        ChangeControl,
        DeleteControl,
        ExpandAllControl,
        ContractAllControl,
        CloseControl,
    };
    static constexpr int WidthUnits = 470;
    static constexpr int HeightUnits = 220;
    static constexpr const char* ProfileSection = "KORAL";

    ReportWriterWindow(const ProcedureStart& start, CountedOpen& opener, QWidget* parent = nullptr);
    ~ReportWriterWindow() override;

    ReportManager& manager() { return m_manager; }
    QTreeView* list() const { return m_list; }
    QTabWidget* sheet() const { return m_sheet; }
    QPushButton* button(Control control) const;
    const ListFormat& listFormat() const { return m_format; }
    // The list's format as built from the texts.
    static QString listFormatText();
    // The popup's items, as written.
    static QString popupText();
    QSize sizeHint() const override;

    // The gestures, as the buttons, popup, toolbar and keys carry them out.
    void print();
    void newReport();
    void changeDesign();
    void removeReport();
    void expandAll();
    void contractAll();
    // A click on a column's heading.
    void sortByColumn(int column);
    // A design started from this window has not yet been seen to end.
    int pendingDesign() const { return m_pendingDesign; }

    // BrowseTarget
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;

protected:
    // EngineWindow
    bool isEngineOpen() const override { return m_open; }
    void engineOpened() override;
    void engineGainFocus() override;
    void engineTimerTick() override;
    int closeEngine() override;

    void handleWindowEvent(WindowEvent event, int control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accepted(int control);
    void popup(const QPoint& at);
    void showTree();     // the list anew from the manager's rows
    void showRows();     // the rows that show, after a folder opened or closed
    void showSelected(); // the manager's selected row highlighted in the list
    void fitColumns();   // no column narrower than its longest text
    void refreshTree();
    void startTask(int editAction);
    // Says why a report file cannot be used, once; false for a file that reads.
    bool showFault(const ReportRow& row);
    void openFiles();
    void closeFiles();
    int columnWidth(int column) const; // in dialog units, as the list shows it

    CountedOpen& m_opener;
    ReportManager m_manager;
    ListFormat m_format;
    QTabWidget* m_sheet;
    QTreeView* m_list;
    ReportTreeModel* m_model;
    std::vector<QPushButton*> m_buttons;
    std::vector<KeyedFile*> m_files;
    bool m_open = false;
    bool m_showing = false; // the list is being brought up to date

    // What the profile held at open, written back only where it changed.
    std::vector<int> m_widthsRead;
    std::vector<int> m_fitted; // pixels, as fitColumns() left each column
    int m_selectedRead = 1;
    int m_sortOrderRead = 0;
    int m_sortDirectionRead = 0;

    int m_pendingDesign = 0; // 1 new, 2 change
    bool m_maximisedBefore = false;
    int m_rowsBeforeDesign = 0;
    int m_selectedBeforeDesign = 0;
};

} // namespace koral
