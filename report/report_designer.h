#pragma once
// The report designer (EDITPAGE): the report object's definition on a page
// canvas, with the dictionary's files and fields beside it, a panel of the
// selected band's, element's and page's properties, and a preview of the
// first page through the same layout as printing. Every change goes through
// the undo stack; Save writes the report file, and leaving with changes not
// saved asks first. The window runs on the report task's context and is
// called from it; its response is 1 when the report was saved, 2 otherwise.

#include "engine/widgets/window_services.h"
#include "report/report_designer_document.h"

#include <memory>
#include <QHash>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace koral {

class CountedOpen;
class ReportDesignScene;
class ReportDesignView;
class ReportPages;
class RuntimeReport;

// The procedure name under which the designer is registered.
inline constexpr const char* ReportDesignerProcedure = "EDITPAGE";

// Registers EDITPAGE. The preview reads the catalogue through opener.
void registerReportDesigner(WindowServices& services, CountedOpen& opener);

class ReportDesignerWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    static constexpr const char* Caption = "Report Designer";
    // The profile's section and key of the tree's width.
    static constexpr const char* ProfileSection = "KORAL";
    static constexpr const char* TreeWidthKey = "ReportDesignerTreeWidth";

    ReportDesignerWindow(const ProcedureStart& start, RuntimeReport& report, CountedOpen& opener);
    ~ReportDesignerWindow() override;

    // The report object the next EDITPAGE works on (set by the report while
    // it calls the designer, cleared after).
    static void setDesignedReport(RuntimeReport* report);
    static RuntimeReport* designedReport();

    ReportDesignDocument& document() { return *m_document; }
    ReportDesignScene* scene() const { return m_scene; }
    ReportDesignView* view() const { return m_view; }
    QTreeWidget* dictionaryTree() const { return m_tree; }
    QTabWidget* tabs() const { return m_tabs; }
    // Actions by their object name ("save", "undo", "insertText", ...).
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QList<QAction*> actions() const { return m_actions.values(); }
    // The preview's pages, after the last preview; nullptr before one.
    std::shared_ptr<const ReportPages> previewPages() const { return m_previewPages; }
    QLabel* previewImage() const { return m_previewImage; }
    // The guide (keys false) or the keys, in a window of their own.
    void showHelp(bool keys);
    QTextBrowser* helpWindow() const { return m_help; }
    int treeWidth() const { return m_treeWidth; }

    // Writes the report file; asks for a file name when the report has none.
    // False when it was not written (the user was told why).
    bool save();
    // Lays the report out over the catalogue and shows its first page.
    bool showPreview();
    // Adds the dictionary's current field to the current band.
    bool insertCurrentField();

protected:
    void handleWindowEvent(WindowEvent event, int control) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildPanel(QWidget* panel);
    void buildDictionary();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text,
                       const QKeySequence& shortcut, std::function<void()> run,
                       QWidget* scope = nullptr);
    QList<ReportElementRef> selected() const;
    void insertElement(ReportElementKind kind);
    bool setCurrentBandLevel(ReportGroupLevel level);
    void refreshPanel();
    void fitPageWidth();
    void refreshActions();
    void refreshTitle();
    void showClipped(const QStringList& elements);
    QString chooseNewFile();
    // Applies change to the selected elements as one step.
    void changeSelected(const QString& what, const std::function<void(ReportElement&)>& change);
    void changePage(const std::function<void(ReportPageSetup&)>& change);

    RuntimeReport& m_report;
    CountedOpen& m_opener;
    std::unique_ptr<ReportDesignDocument> m_document;
    bool m_saved = false;
    bool m_refreshing = false;

    ReportDesignScene* m_scene = nullptr;
    ReportDesignView* m_view = nullptr;
    QTreeWidget* m_tree = nullptr;
    QSplitter* m_splitter = nullptr;
    int m_treeWidth = 0;
    int m_treeWidthRead = 0;
    QTextBrowser* m_help = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_previewImage = nullptr;
    QLabel* m_previewStatus = nullptr;
    std::shared_ptr<const ReportPages> m_previewPages;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QAction*> m_bandActions; // "kind:level"
    QList<QAction*> m_levelActions;

    QGroupBox* m_bandBox = nullptr;
    QLabel* m_bandKind = nullptr;
    QComboBox* m_bandLevel = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QCheckBox* m_bandNewPage = nullptr;
    QCheckBox* m_bandKeep = nullptr;
    QCheckBox* m_bandKeepNext = nullptr;
    QCheckBox* m_bandRepeat = nullptr;

    QGroupBox* m_elementBox = nullptr;
    QLabel* m_elementKind = nullptr;
    QLineEdit* m_elementText = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QFontComboBox* m_fontFamily = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_alignment = nullptr;
    QCheckBox* m_wrap = nullptr;
    QCheckBox* m_border = nullptr;
    QDoubleSpinBox* m_lineWidth = nullptr;
    QCheckBox* m_fill = nullptr;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_sort = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_paper = nullptr;
    QCheckBox* m_landscape = nullptr;
    QDoubleSpinBox* m_marginLeft = nullptr;
    QDoubleSpinBox* m_marginTop = nullptr;
    QDoubleSpinBox* m_marginRight = nullptr;
    QDoubleSpinBox* m_marginBottom = nullptr;
};

} // namespace koral
