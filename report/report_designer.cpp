#include "report/report_designer.h"

#include "data/counted_open.h"
#include "engine/ask.h"
#include "engine/profile.h"
#include "report/frb_variables.h"
#include "report/report_designer_canvas.h"
#include "report/report_dictionary.h"
#include "report/report_file.h"
#include "report/report_layout.h"
#include "report/report_manager.h"
#include "report/report_pages.h"
#include "report/report_view.h"
#include "report/runtime_report.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The guide is a resource of the report library, brought in by name outside
// any namespace.
static void initDesignerResources()
{
    Q_INIT_RESOURCE(report_icons);
}

namespace koral {

namespace {

RuntimeReport* designed = nullptr;

constexpr int FieldRole = Qt::UserRole + 1;

struct Paper
{
    const char* name;
    QSizeF size; // mm, portrait
};
const Paper Papers[] = {
    {"A4", {210, 297}},
    {"A5", {148, 210}},
    {"Letter", {215.9, 279.4}},
    {"Legal", {215.9, 355.6}},
};

const ReportGroupLevel Levels[] = {ReportGroupLevel::Category, ReportGroupLevel::Site,
                                   ReportGroupLevel::Page};

// The dictionary tree: its fields drag out as bound names.
class DictionaryTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override
    {
        return {QString::fromLatin1(ReportDesignView::FieldMimeType)};
    }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        const QString field =
            items.isEmpty() ? QString() : items.first()->data(0, FieldRole).toString();
        if (field.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(ReportDesignView::FieldMimeType), field.toUtf8());
        data->setText(field);
        return data;
    }
};

QDoubleSpinBox* millimetres(QWidget* parent, const QString& name, double maximum)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0, maximum);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    spin->setAccessibleName(name);
    return spin;
}

QCheckBox* check(QWidget* parent, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(QString(text).remove(u'&'));
    return box;
}

// Report files carry names of up to eight characters and the extension.
bool isShortName(const QFileInfo& file)
{
    const QString base = file.completeBaseName();
    return !base.isEmpty() && base.size() <= 8 && !base.contains(u' ') && !base.contains(u'.');
}

} // namespace

void ReportDesignerWindow::setDesignedReport(RuntimeReport* report)
{
    designed = report;
}

RuntimeReport* ReportDesignerWindow::designedReport()
{
    return designed;
}

void registerReportDesigner(WindowServices& services, CountedOpen& opener)
{
    services.registerProcedure(QString::fromLatin1(ReportDesignerProcedure),
                               [&opener](const ProcedureStart& start) -> ProcedureWindow* {
                                   RuntimeReport* report = ReportDesignerWindow::designedReport();
                                   // The designer works on the report the report task hands it; on
                                   // its own it has none.
                                   return report ? new ReportDesignerWindow(start, *report, opener)
                                                 : nullptr;
                               });
}

ReportDesignerWindow::ReportDesignerWindow(const ProcedureStart& start, RuntimeReport& report,
                                           CountedOpen& opener)
    : ProcedureWindow(start), m_report(report), m_opener(opener),
      m_document(std::make_unique<ReportDesignDocument>(report.definition()))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setAccessibleName(QString::fromLatin1(Caption));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("document-edit")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scene = new ReportDesignScene(*m_document, this);
    m_view = new ReportDesignView(m_scene, this);
    m_view->setObjectName(QStringLiteral("canvas"));
    m_view->setAccessibleName(QStringLiteral("Page canvas"));

    m_tree = new DictionaryTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("dictionary"));
    m_tree->setAccessibleName(QStringLiteral("Files and fields"));
    m_tree->setHeaderLabel(QStringLiteral("Files and fields"));
    m_tree->header()->setAccessibleName(QStringLiteral("Files and fields heading"));
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    buildDictionary();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setAccessibleName(QStringLiteral("Design and preview"));
    m_tabs->addTab(m_view, QStringLiteral("&Design"));
    auto* previewArea = new QScrollArea(this);
    previewArea->setAccessibleName(QStringLiteral("First page preview"));
    previewArea->setBackgroundRole(QPalette::Dark);
    auto* previewPane = new QWidget(previewArea);
    auto* previewLayout = new QVBoxLayout(previewPane);
    m_previewStatus = new QLabel(previewPane);
    m_previewStatus->setAccessibleName(QStringLiteral("Preview status"));
    m_previewImage = new QLabel(previewPane);
    m_previewImage->setAccessibleName(QStringLiteral("First page"));
    m_previewImage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    previewLayout->addWidget(m_previewStatus);
    previewLayout->addWidget(m_previewImage, 1);
    previewArea->setWidget(previewPane);
    previewArea->setWidgetResizable(true);
    m_tabs->addTab(previewArea, QStringLiteral("&Preview"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1)
            showPreview();
    });

    auto* panel = new QScrollArea(this);
    panel->setAccessibleName(QStringLiteral("Properties"));
    panel->setWidgetResizable(true);
    auto* panelContent = new QWidget(panel);
    buildPanel(panelContent);
    panel->setWidget(panelContent);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_tabs);
    splitter->addWidget(panel);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    panel->setMinimumWidth(panelContent->sizeHint().width() +
                           panel->verticalScrollBar()->sizeHint().width() + 4);
    // The tree as wide as the user left it last time.
    m_splitter = splitter;
    bool known = false;
    const int kept = Profile::application()
                         .value(QLatin1String(ProfileSection), QLatin1String(TreeWidthKey))
                         .toInt(&known);
    m_treeWidth = known && kept > 40 ? kept : 240;
    m_treeWidthRead = m_treeWidth;
    splitter->setSizes({m_treeWidth, 640, panel->minimumWidth()});
    connect(splitter, &QSplitter::splitterMoved, this,
            [this] { m_treeWidth = m_splitter->sizes().value(0, m_treeWidth); });

    buildMenus();
    layout->addWidget(splitter, 1);

    connect(m_document.get(), &ReportDesignDocument::changed, this, [this] {
        refreshPanel();
        refreshActions();
        refreshTitle();
    });
    connect(m_document.get(), &ReportDesignDocument::clipped, this,
            &ReportDesignerWindow::showClipped);
    connect(&m_document->undoStack(), &QUndoStack::cleanChanged, this,
            &ReportDesignerWindow::refreshTitle);
    connect(m_scene, &ReportDesignScene::elementSelectionChanged, this, [this] {
        refreshPanel();
        refreshActions();
        // What a screen reader says of the canvas: the band and the selection.
        const ReportElement* e = m_document->element(selected().value(0));
        const int band = m_scene->currentBand();
        m_view->setAccessibleDescription(
            (band >= 0 ? bandCaption(m_document->band(band)) : QStringLiteral("No band")) +
            QStringLiteral(", ") + (e ? elementCaption(*e) : QStringLiteral("nothing selected")));
    });
    connect(m_scene, &ReportDesignScene::currentBandChanged, this, [this] {
        refreshPanel();
        refreshActions();
    });
    // The detail band current, so that the tools work at once.
    for (int b = 0; b < m_document->bandCount() && m_scene->currentBand() < 0; ++b)
        if (m_document->band(b).kind == ReportBandKind::Detail)
            m_scene->setCurrentBand(b);
    refreshPanel();
    refreshActions();
    refreshTitle();
    resize(1120, 720);
}

ReportDesignerWindow::~ReportDesignerWindow()
{
    // Kept only where the user changed it.
    if (m_treeWidth != m_treeWidthRead)
        Profile::application().setValue(QLatin1String(ProfileSection), QLatin1String(TreeWidthKey),
                                        QString::number(m_treeWidth));
    // The scene watches the document; it goes first, and the view before it.
    delete m_view;
    delete m_scene;
    m_view = nullptr;
    m_scene = nullptr;
}

QAction* ReportDesignerWindow::addAction(QMenu* menu, const QString& name, const QString& text,
                                         const QKeySequence& shortcut, std::function<void()> run,
                                         QWidget* scope)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Keys that mean something else in an entry (arrows, Delete) work on the
    // canvas only; the others wherever the focus is in the designer.
    action->setShortcutContext(scope ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
    (scope ? scope : static_cast<QWidget*>(this))->addAction(action);
    connect(action, &QAction::triggered, this, std::move(run));
    menu->addAction(action);
    m_actions.insert(name, action);
    return action;
}

void ReportDesignerWindow::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);
    bar->setAccessibleName(QStringLiteral("Designer menu"));
    static_cast<QVBoxLayout*>(this->layout())->setMenuBar(bar);
    const auto key = [](const char* k) { return QKeySequence(QString::fromLatin1(k)); };

    QMenu* file = bar->addMenu(QStringLiteral("&Report"));
    addAction(file, QStringLiteral("save"), QStringLiteral("&Save"), QKeySequence::Save,
              [this] { save(); });
    addAction(file, QStringLiteral("preview"), QStringLiteral("&Preview first page"), key("F5"),
              [this] {
                  m_tabs->setCurrentIndex(1);
                  showPreview();
              });
    addAction(file, QStringLiteral("design"), QStringLiteral("Back to the &design"), key("F6"),
              [this] {
                  m_tabs->setCurrentIndex(0);
                  m_view->setFocus();
              });
    file->addSeparator();
    // Ctrl+F4 is the child window's own Close, which asks the same.
    addAction(file, QStringLiteral("close"), QStringLiteral("&Close designer"), {},
              [this] { closeWindow(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction* undo = m_document->undoStack().createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_document->undoStack().createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcuts({key("Ctrl+Y"), key("Ctrl+Shift+Z")});
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(a);
        edit->addAction(a);
        m_actions.insert(a->objectName(), a);
    }
    edit->addSeparator();
    addAction(
        edit, QStringLiteral("delete"), QStringLiteral("&Delete"), QKeySequence::Delete,
        [this] { m_document->removeElements(selected()); }, m_view);
    addAction(edit, QStringLiteral("duplicate"), QStringLiteral("D&uplicate"), key("Ctrl+D"),
              [this] { m_scene->selectElements(m_document->duplicateElements(selected())); });
    addAction(
        edit, QStringLiteral("selectAll"), QStringLiteral("Select &all in band"),
        QKeySequence::SelectAll,
        [this] {
            QList<ReportElementRef> refs;
            const int band = m_scene->currentBand();
            for (int e = 0; band >= 0 && e < int(m_document->band(band).elements.size()); ++e)
                refs.append({band, e});
            m_scene->selectElements(refs);
        },
        m_view);
    addAction(
        edit, QStringLiteral("nextElement"), QStringLiteral("Select &next element"),
        key("Ctrl+Right"), [this] { m_scene->selectNext(true); }, m_view);
    addAction(
        edit, QStringLiteral("previousElement"), QStringLiteral("Select &previous element"),
        key("Ctrl+Left"), [this] { m_scene->selectNext(false); }, m_view);

    QMenu* insert = bar->addMenu(QStringLiteral("&Insert"));
    addAction(insert, QStringLiteral("insertField"), QStringLiteral("&Field from the dictionary"),
              key("Ctrl+Shift+F"), [this] { insertCurrentField(); });
    addAction(insert, QStringLiteral("insertText"), QStringLiteral("&Text"), key("Ctrl+Shift+T"),
              [this] { insertElement(ReportElementKind::Text); });
    addAction(insert, QStringLiteral("insertLine"), QStringLiteral("&Line"), key("Ctrl+Shift+L"),
              [this] { insertElement(ReportElementKind::Line); });
    addAction(insert, QStringLiteral("insertBox"), QStringLiteral("&Box"), key("Ctrl+Shift+B"),
              [this] { insertElement(ReportElementKind::Box); });
    insert->addSeparator();
    struct PageField
    {
        const char* name;
        const char* text;
    };
    for (const PageField f :
         {PageField{"PAGE", "Page &number"}, PageField{"PAGES", "Page &count"},
          PageField{"DATE", "&Date of the run"}, PageField{"TIME", "T&ime of the run"}}) {
        const QString field = QString::fromLatin1(f.name);
        addAction(insert, QStringLiteral("insert") + field, QString::fromLatin1(f.text), {},
                  [this, field] {
                      const int band = m_scene->currentBand();
                      if (band < 0)
                          return;
                      const ReportElementRef ref =
                          m_document->addField(band, field, m_document->freePlace(band, 40));
                      m_scene->selectElements({ref});
                  });
    }

    QMenu* bands = bar->addMenu(QStringLiteral("&Band"));
    QMenu* add = bands->addMenu(QStringLiteral("&Add band"));
    add->setAccessibleName(QStringLiteral("Add band"));
    struct BandChoice
    {
        ReportBandKind kind;
        ReportGroupLevel level;
    };
    std::vector<BandChoice> choices = {{ReportBandKind::ReportHeader, ReportGroupLevel::None},
                                       {ReportBandKind::PageHeader, ReportGroupLevel::None}};
    for (ReportGroupLevel level : Levels)
        choices.push_back({ReportBandKind::GroupHeader, level});
    choices.push_back({ReportBandKind::Detail, ReportGroupLevel::None});
    for (ReportGroupLevel level : Levels)
        choices.push_back({ReportBandKind::GroupFooter, level});
    choices.push_back({ReportBandKind::PageFooter, ReportGroupLevel::None});
    choices.push_back({ReportBandKind::ReportFooter, ReportGroupLevel::None});
    for (const BandChoice c : choices) {
        ReportBand band;
        band.kind = c.kind;
        band.level = c.level;
        const QString name = QStringLiteral("addBand:%1:%2").arg(int(c.kind)).arg(int(c.level));
        QAction* a = addAction(add, name, bandCaption(band), {}, [this, c] {
            const int index = m_document->addBand(c.kind, c.level);
            if (index >= 0)
                m_scene->setCurrentBand(index);
        });
        m_bandActions.insert(name, a);
    }
    addAction(bands, QStringLiteral("removeBand"), QStringLiteral("&Remove band"),
              key("Ctrl+Shift+Del"), [this] { m_document->removeBand(m_scene->currentBand()); });
    QMenu* level = bands->addMenu(QStringLiteral("Group &level"));
    level->setAccessibleName(QStringLiteral("Group level"));
    for (ReportGroupLevel l : Levels) {
        ReportBand probe;
        probe.kind = ReportBandKind::GroupHeader;
        probe.level = l;
        QString text = bandCaption(probe).section(u':', 1).trimmed();
        QAction* a = addAction(level, QStringLiteral("level:%1").arg(int(l)), u'&' + text, {},
                               [this, l] { setCurrentBandLevel(l); });
        m_levelActions.append(a);
    }
    bands->addSeparator();
    addAction(bands, QStringLiteral("bandTaller"), QStringLiteral("Band &higher by 1 mm"),
              key("Ctrl+Shift+Down"), [this] {
                  const int b = m_scene->currentBand();
                  if (b >= 0)
                      m_document->setBandHeight(b, m_document->band(b).height + 1);
              });
    addAction(bands, QStringLiteral("bandShorter"), QStringLiteral("Band &lower by 1 mm"),
              key("Ctrl+Shift+Up"), [this] {
                  const int b = m_scene->currentBand();
                  if (b >= 0)
                      m_document->setBandHeight(b, m_document->band(b).height - 1);
              });
    addAction(bands, QStringLiteral("nextBand"), QStringLiteral("&Next band"), key("Ctrl+PgDown"),
              [this] {
                  m_scene->clearSelection();
                  m_scene->setCurrentBand(m_scene->currentBand() + 1);
              });
    addAction(bands, QStringLiteral("previousBand"), QStringLiteral("&Previous band"),
              key("Ctrl+PgUp"), [this] {
                  m_scene->clearSelection();
                  m_scene->setCurrentBand(m_scene->currentBand() - 1);
              });

    QMenu* arrange = bar->addMenu(QStringLiteral("&Arrange"));
    struct Step
    {
        const char* name;
        const char* text;
        const char* key;
        double dx, dy;
        bool resize;
    };
    const Step steps[] = {
        {"moveLeft", "Move &left", "Left", -1, 0, false},
        {"moveRight", "Move &right", "Right", 1, 0, false},
        {"moveUp", "Move &up", "Up", 0, -1, false},
        {"moveDown", "Move &down", "Down", 0, 1, false},
        {"narrower", "&Narrower", "Shift+Left", -1, 0, true},
        {"wider", "&Wider", "Shift+Right", 1, 0, true},
        {"lower", "L&ower", "Shift+Up", 0, -1, true},
        {"higher", "&Higher", "Shift+Down", 0, 1, true},
    };
    for (const Step& s : steps) {
        addAction(
            arrange, QString::fromLatin1(s.name), QString::fromLatin1(s.text), key(s.key),
            [this, s] {
                if (s.resize)
                    m_document->resizeElements(selected(), QSizeF(s.dx, s.dy));
                else
                    m_document->moveElements(selected(), QPointF(s.dx, s.dy));
            },
            m_view);
        if (QByteArray(s.name) == "moveDown")
            arrange->addSeparator();
    }
    arrange->addSeparator();
    for (const int step : {1, -1}) {
        addAction(arrange,
                  step > 0 ? QStringLiteral("toNextBand") : QStringLiteral("toPreviousBand"),
                  step > 0 ? QStringLiteral("Into the ne&xt band")
                           : QStringLiteral("Into the pre&vious band"),
                  key(step > 0 ? "Alt+Shift+Down" : "Alt+Shift+Up"), [this, step] {
                      const QList<ReportElementRef> refs = selected();
                      if (refs.isEmpty())
                          return;
                      m_scene->selectElements(
                          m_document->moveElementsToBand(refs, refs.first().band + step));
                  });
    }
    arrange->addSeparator();
    struct Align
    {
        const char* name;
        const char* text;
        const char* key;
        ReportEdge edge;
    };
    for (const Align a :
         {Align{"alignLeft", "Align l&eft edges", "Ctrl+Alt+Left", ReportEdge::Left},
          Align{"alignRight", "Align r&ight edges", "Ctrl+Alt+Right", ReportEdge::Right},
          Align{"alignTop", "Align &top edges", "Ctrl+Alt+Up", ReportEdge::Top},
          Align{"alignBottom", "Align &bottom edges", "Ctrl+Alt+Down", ReportEdge::Bottom}}) {
        const ReportEdge edge = a.edge;
        addAction(arrange, QString::fromLatin1(a.name), QString::fromLatin1(a.text), key(a.key),
                  [this, edge] { m_document->alignElements(selected(), edge); });
    }

    QMenu* format = bar->addMenu(QStringLiteral("F&ormat"));
    addAction(format, QStringLiteral("bold"), QStringLiteral("&Bold"), QKeySequence::Bold, [this] {
        const ReportElement* e = m_document->element(selected().value(0));
        const bool on = e && !e->font.bold;
        changeSelected(QStringLiteral("Bold"), [on](ReportElement& x) { x.font.bold = on; });
    });
    addAction(format, QStringLiteral("italic"), QStringLiteral("&Italic"), QKeySequence::Italic,
              [this] {
                  const ReportElement* e = m_document->element(selected().value(0));
                  const bool on = e && !e->font.italic;
                  changeSelected(QStringLiteral("Italic"),
                                 [on](ReportElement& x) { x.font.italic = on; });
              });
    addAction(format, QStringLiteral("underline"), QStringLiteral("&Underline"),
              QKeySequence::Underline, [this] {
                  const ReportElement* e = m_document->element(selected().value(0));
                  const bool on = e && !e->font.underline;
                  changeSelected(QStringLiteral("Underline"),
                                 [on](ReportElement& x) { x.font.underline = on; });
              });
    addAction(format, QStringLiteral("largerFont"), QStringLiteral("&Larger font"),
              key("Ctrl+Shift+>"), [this] {
                  changeSelected(QStringLiteral("Font size"), [](ReportElement& x) {
                      x.font.pointSize = std::min(72.0, x.font.pointSize + 1);
                  });
              });
    addAction(format, QStringLiteral("smallerFont"), QStringLiteral("&Smaller font"),
              key("Ctrl+Shift+<"), [this] {
                  changeSelected(QStringLiteral("Font size"), [](ReportElement& x) {
                      x.font.pointSize = std::max(4.0, x.font.pointSize - 1);
                  });
              });
    format->addSeparator();
    struct TextAlign
    {
        const char* name;
        const char* text;
        const char* key;
        ReportAlignment alignment;
    };
    for (const TextAlign t :
         {TextAlign{"textLeft", "Text to the l&eft", "Ctrl+L", ReportAlignment::Left},
          TextAlign{"textCentre", "Text &centred", "Ctrl+E", ReportAlignment::Centre},
          TextAlign{"textRight", "Text to the &right", "Ctrl+R", ReportAlignment::Right}}) {
        const ReportAlignment alignment = t.alignment;
        addAction(format, QString::fromLatin1(t.name), QString::fromLatin1(t.text), key(t.key),
                  [this, alignment] {
                      changeSelected(QStringLiteral("Alignment"),
                                     [alignment](ReportElement& x) { x.alignment = alignment; });
                  });
    }
    addAction(
        format, QStringLiteral("border"), QStringLiteral("B&order"), key("Ctrl+Shift+O"), [this] {
            const ReportElement* e = m_document->element(selected().value(0));
            const bool on = e && !e->border;
            changeSelected(QStringLiteral("Border"), [on](ReportElement& x) { x.border = on; });
        });

    QMenu* page = bar->addMenu(QStringLiteral("&Page"));
    addAction(page, QStringLiteral("landscape"), QStringLiteral("&Landscape"), key("Ctrl+Shift+P"),
              [this] { changePage([](ReportPageSetup& p) { p.landscape = !p.landscape; }); });
    QMenu* paper = page->addMenu(QStringLiteral("&Paper"));
    paper->setAccessibleName(QStringLiteral("Paper"));
    for (const Paper& p : Papers) {
        const QSizeF size = p.size;
        addAction(paper, QStringLiteral("paper:") + QString::fromLatin1(p.name),
                  QString::fromLatin1(p.name), {},
                  [this, size] { changePage([size](ReportPageSetup& s) { s.size = size; }); });
    }
    page->addSeparator();
    addAction(page, QStringLiteral("zoomIn"), QStringLiteral("Zoom &in"), QKeySequence::ZoomIn,
              [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    addAction(page, QStringLiteral("zoomOut"), QStringLiteral("Zoom &out"), QKeySequence::ZoomOut,
              [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    addAction(page, QStringLiteral("fitWidth"), QStringLiteral("&Fit page width"), key("Ctrl+0"),
              [this] { fitPageWidth(); });

    QMenu* go = bar->addMenu(QStringLiteral("&Go"));
    addAction(go, QStringLiteral("focusDictionary"), QStringLiteral("&Files and fields"),
              key("Ctrl+1"), [this] { m_tree->setFocus(); });
    addAction(go, QStringLiteral("focusCanvas"), QStringLiteral("Page &canvas"), key("Ctrl+2"),
              [this] {
                  m_tabs->setCurrentIndex(0);
                  m_view->setFocus();
              });
    addAction(go, QStringLiteral("focusProperties"), QStringLiteral("&Properties"), key("Ctrl+3"),
              [this] {
                  if (m_elementBox->isEnabled())
                      m_elementText->setFocus();
                  else if (m_bandBox->isEnabled())
                      m_bandHeight->setFocus();
                  else
                      m_name->setFocus();
              });
    addAction(go, QStringLiteral("focusPage"), QStringLiteral("Page &set-up"), key("Ctrl+4"),
              [this] { m_name->setFocus(); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    addAction(help, QStringLiteral("guide"), QStringLiteral("Designer's &guide"),
              QKeySequence::HelpContents, [this] { showHelp(false); });
    addAction(help, QStringLiteral("keys"), QStringLiteral("&Keys"), {},
              [this] { showHelp(true); });

    auto* tools = new QToolBar(this);
    tools->setAccessibleName(QStringLiteral("Designer tools"));
    for (const char* name : {"save", "undo", "redo", "insertField", "insertText", "insertLine",
                             "insertBox", "delete", "preview"}) {
        QAction* action = m_actions.value(QString::fromLatin1(name));
        if (action->objectName() == u"undo" || action->objectName() == u"redo") {
            // The menu's item names the step; the tool keeps one text, so
            // that no tool moves as the steps change.
            const bool undo = action->objectName() == u"undo";
            auto* tool = new QAction(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"), tools);
            tool->setObjectName(action->objectName() + QStringLiteral("Tool"));
            tool->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, tool, [tool, action] {
                tool->setEnabled(action->isEnabled());
                tool->setToolTip(action->text().remove(u'&'));
            });
            connect(tool, &QAction::triggered, action, &QAction::trigger);
            tools->addAction(tool);
            continue;
        }
        tools->addAction(action);
    }
    static_cast<QVBoxLayout*>(this->layout())->addWidget(tools);
}

void ReportDesignerWindow::showHelp(bool keys)
{
    QString text;
    if (keys) {
        // Every action that has a key, as the menus name it.
        text = QStringLiteral("# Keys of the report designer\n\n| Key | Action |\n|---|---|\n");
        QList<QAction*> all = m_actions.values();
        std::sort(all.begin(), all.end(), [](QAction* a, QAction* b) {
            return a->text().remove(u'&') < b->text().remove(u'&');
        });
        for (QAction* a : all)
            for (const QKeySequence& key : a->shortcuts())
                text += QStringLiteral("| %1 | %2 |\n")
                            .arg(key.toString(QKeySequence::NativeText), a->text().remove(u'&'));
    } else {
        initDesignerResources();
        QFile guide(QStringLiteral(":/report/report_designer.md"));
        text = guide.open(QIODevice::ReadOnly) ? QString::fromUtf8(guide.readAll())
                                               : QStringLiteral("The guide is missing.");
    }
    if (!m_help) {
        m_help = new QTextBrowser(this);
        m_help->setWindowFlag(Qt::Window);
        m_help->setObjectName(QStringLiteral("help"));
        m_help->setAccessibleName(QStringLiteral("Designer help"));
        m_help->setOpenExternalLinks(false);
        m_help->resize(720, 640);
    }
    m_help->setWindowTitle(keys ? QStringLiteral("Report Designer - Keys")
                                : QStringLiteral("Report Designer - Guide"));
    m_help->setMarkdown(text);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void ReportDesignerWindow::buildDictionary()
{
    DictionaryTree tree;
    QString error;
    const QString text = m_report.dictionary.isEmpty() ? internetDictionary() : m_report.dictionary;
    if (!parseDictionary(text, &tree, &error)) {
        auto* item = new QTreeWidgetItem(m_tree, {QStringLiteral("The dictionary cannot be read")});
        item->setToolTip(0, error);
        return;
    }
    for (const DictionaryGroup& group : tree.groups) {
        std::vector<QTreeWidgetItem*> files;
        for (const DictionaryFile& file : group.files) {
            QTreeWidgetItem* parent = file.parent >= 0 && size_t(file.parent) < files.size()
                                          ? files[size_t(file.parent)]
                                          : nullptr;
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, file.caption + QStringLiteral(" (") + file.label + u')');
            item->setToolTip(0, item->text(0));
            item->setFlags(Qt::ItemIsEnabled);
            for (const DictionaryField& field : file.fields) {
                auto* f = new QTreeWidgetItem(item);
                f->setText(0, field.name + QStringLiteral("  ") + field.caption.simplified());
                f->setData(0, FieldRole, field.name);
                f->setToolTip(0, field.name + QStringLiteral(": ") + field.caption.simplified());
                f->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            }
            files.push_back(item);
        }
    }
    m_tree->expandToDepth(0);
    // Enter or a double click on a field puts it on the current band.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item->data(0, FieldRole).toString().isEmpty())
            insertCurrentField();
    });
}

void ReportDesignerWindow::buildPanel(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);

    m_bandBox = new QGroupBox(QStringLiteral("Band"), panel);
    m_bandBox->setAccessibleName(QStringLiteral("Band"));
    auto* bandForm = new QFormLayout(m_bandBox);
    m_bandKind = new QLabel(m_bandBox);
    m_bandKind->setAccessibleName(QStringLiteral("Band kind"));
    bandForm->addRow(QStringLiteral("Kind:"), m_bandKind);
    m_bandLevel = new QComboBox(m_bandBox);
    m_bandLevel->setAccessibleName(QStringLiteral("Group level"));
    for (ReportGroupLevel l : Levels) {
        ReportBand probe;
        probe.kind = ReportBandKind::GroupHeader;
        probe.level = l;
        m_bandLevel->addItem(bandCaption(probe).section(u':', 1).trimmed(), int(l));
    }
    bandForm->addRow(QStringLiteral("Group &level:"), m_bandLevel);
    m_bandHeight = millimetres(m_bandBox, QStringLiteral("Band height"), 250);
    m_bandHeight->setMinimum(ReportDesignDocument::MinimumSize);
    bandForm->addRow(QStringLiteral("&Height:"), m_bandHeight);
    m_bandNewPage = check(m_bandBox, QStringLiteral("&New page before"));
    m_bandKeep = check(m_bandBox, QStringLiteral("&Keep together"));
    m_bandKeepNext = check(m_bandBox, QStringLiteral("Keep with ne&xt"));
    m_bandKeepNext->setToolTip(QStringLiteral("Never the last band of a page: it goes on to the "
                                              "next page with the band that follows it"));
    m_bandRepeat = check(m_bandBox, QStringLiteral("&Repeat on each page"));
    m_bandRepeat->setToolTip(QStringLiteral("A group header printed again at the top of each "
                                            "page its group runs on to"));
    bandForm->addRow(m_bandNewPage);
    bandForm->addRow(m_bandKeep);
    bandForm->addRow(m_bandKeepNext);
    bandForm->addRow(m_bandRepeat);
    layout->addWidget(m_bandBox);
    connect(m_bandLevel, &QComboBox::activated, this, [this](int index) {
        if (!setCurrentBandLevel(ReportGroupLevel(m_bandLevel->itemData(index).toInt())))
            refreshPanel();
    });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (!m_refreshing)
            m_document->setBandHeight(m_scene->currentBand(), h);
    });
    connect(m_bandNewPage, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_document->setBandNewPageBefore(m_scene->currentBand(), on);
    });
    connect(m_bandKeep, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_document->setBandKeepTogether(m_scene->currentBand(), on);
    });
    connect(m_bandKeepNext, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_document->setBandKeepWithNext(m_scene->currentBand(), on);
    });
    connect(m_bandRepeat, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_document->setBandRepeatOnEachPage(m_scene->currentBand(), on);
    });

    m_elementBox = new QGroupBox(QStringLiteral("Element"), panel);
    m_elementBox->setAccessibleName(QStringLiteral("Element"));
    auto* form = new QFormLayout(m_elementBox);
    m_elementKind = new QLabel(m_elementBox);
    m_elementKind->setAccessibleName(QStringLiteral("Element kind"));
    form->addRow(QStringLiteral("Kind:"), m_elementKind);
    m_elementText = new QLineEdit(m_elementBox);
    m_elementText->setAccessibleName(QStringLiteral("Text or display picture"));
    form->addRow(QStringLiteral("&Text / picture:"), m_elementText);
    m_x = millimetres(m_elementBox, QStringLiteral("Left"), 500);
    m_y = millimetres(m_elementBox, QStringLiteral("Top"), 500);
    m_width = millimetres(m_elementBox, QStringLiteral("Width"), 500);
    m_height = millimetres(m_elementBox, QStringLiteral("Height"), 500);
    form->addRow(QStringLiteral("&Left:"), m_x);
    form->addRow(QStringLiteral("To&p:"), m_y);
    form->addRow(QStringLiteral("&Width:"), m_width);
    form->addRow(QStringLiteral("H&eight:"), m_height);
    m_fontFamily = new QFontComboBox(m_elementBox);
    m_fontFamily->setAccessibleName(QStringLiteral("Font"));
    m_fontFamily->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontFamily->setMinimumContentsLength(12);
    form->addRow(QStringLiteral("&Font:"), m_fontFamily);
    m_fontSize = new QDoubleSpinBox(m_elementBox);
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    m_fontSize->setKeyboardTracking(false);
    m_fontSize->setAccessibleName(QStringLiteral("Font size"));
    form->addRow(QStringLiteral("&Size:"), m_fontSize);
    m_bold = check(m_elementBox, QStringLiteral("&Bold"));
    m_italic = check(m_elementBox, QStringLiteral("&Italic"));
    m_underline = check(m_elementBox, QStringLiteral("&Underline"));
    form->addRow(m_bold);
    form->addRow(m_italic);
    form->addRow(m_underline);
    m_alignment = new QComboBox(m_elementBox);
    m_alignment->setAccessibleName(QStringLiteral("Text alignment"));
    m_alignment->addItem(QStringLiteral("Left"), int(ReportAlignment::Left));
    m_alignment->addItem(QStringLiteral("Centre"), int(ReportAlignment::Centre));
    m_alignment->addItem(QStringLiteral("Right"), int(ReportAlignment::Right));
    form->addRow(QStringLiteral("&Alignment:"), m_alignment);
    m_wrap = check(m_elementBox, QStringLiteral("Wra&p lines"));
    m_border = check(m_elementBox, QStringLiteral("B&order"));
    form->addRow(m_wrap);
    form->addRow(m_border);
    m_lineWidth = millimetres(m_elementBox, QStringLiteral("Line width"), 5);
    m_lineWidth->setDecimals(2);
    m_lineWidth->setSingleStep(0.1);
    form->addRow(QStringLiteral("Line wi&dth:"), m_lineWidth);
    m_fill = check(m_elementBox, QStringLiteral("F&illed"));
    form->addRow(m_fill);
    layout->addWidget(m_elementBox);

    connect(m_elementText, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_elementText->text();
        changeSelected(QStringLiteral("Text"), [text](ReportElement& e) { e.text = text; });
    });
    const auto rectChanged = [this] {
        if (m_refreshing)
            return;
        const ReportElementRef ref = selected().value(0);
        m_document->setElementRect(
            ref, QRectF(m_x->value(), m_y->value(), m_width->value(), m_height->value()));
    };
    for (QDoubleSpinBox* spin : {m_x, m_y, m_width, m_height})
        connect(spin, &QDoubleSpinBox::valueChanged, this, rectChanged);
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        const QString family = f.family();
        changeSelected(QStringLiteral("Font"),
                       [family](ReportElement& e) { e.font.family = family; });
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        changeSelected(QStringLiteral("Font size"),
                       [size](ReportElement& e) { e.font.pointSize = size; });
    });
    const auto flag = [this](QCheckBox* box, const QString& what, bool ReportElement::*member) {
        connect(box, &QCheckBox::toggled, this, [this, what, member](bool on) {
            changeSelected(what, [member, on](ReportElement& e) { e.*member = on; });
        });
    };
    flag(m_wrap, QStringLiteral("Wrap lines"), &ReportElement::wordWrap);
    flag(m_border, QStringLiteral("Border"), &ReportElement::border);
    flag(m_fill, QStringLiteral("Filled"), &ReportElement::fill);
    const auto fontFlag = [this](QCheckBox* box, const QString& what, bool ReportFont::*member) {
        connect(box, &QCheckBox::toggled, this, [this, what, member](bool on) {
            changeSelected(what, [member, on](ReportElement& e) { e.font.*member = on; });
        });
    };
    fontFlag(m_bold, QStringLiteral("Bold"), &ReportFont::bold);
    fontFlag(m_italic, QStringLiteral("Italic"), &ReportFont::italic);
    fontFlag(m_underline, QStringLiteral("Underline"), &ReportFont::underline);
    connect(m_alignment, &QComboBox::activated, this, [this](int index) {
        const auto alignment = ReportAlignment(m_alignment->itemData(index).toInt());
        changeSelected(QStringLiteral("Alignment"),
                       [alignment](ReportElement& e) { e.alignment = alignment; });
    });
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        changeSelected(QStringLiteral("Line width"), [w](ReportElement& e) { e.lineWidth = w; });
    });

    auto* pageBox = new QGroupBox(QStringLiteral("Page set-up"), panel);
    pageBox->setAccessibleName(QStringLiteral("Page set-up"));
    auto* pageForm = new QFormLayout(pageBox);
    m_name = new QLineEdit(pageBox);
    m_name->setMaxLength(64);
    m_name->setAccessibleName(QStringLiteral("Report name"));
    pageForm->addRow(QStringLiteral("Report &name:"), m_name);
    m_sort = new QLineEdit(pageBox);
    m_sort->setMaxLength(ReportDesignDocument::MaxExpression);
    m_sort->setAccessibleName(QStringLiteral("Order of the records"));
    m_sort->setToolTip(QStringLiteral("Expressions separated by commas; a leading - sorts "
                                      "descending: -NET:DATE_UPDATED, UPPER(NET:TITLE)"));
    pageForm->addRow(QStringLiteral("&Order:"), m_sort);
    m_filter = new QLineEdit(pageBox);
    m_filter->setMaxLength(ReportDesignDocument::MaxExpression);
    m_filter->setAccessibleName(QStringLiteral("Filter of the records"));
    m_filter->setToolTip(QStringLiteral("The records the report prints: NET1:NETFILE_ID <> ''"));
    pageForm->addRow(QStringLiteral("F&ilter:"), m_filter);
    m_paper = new QComboBox(pageBox);
    m_paper->setAccessibleName(QStringLiteral("Paper"));
    for (const Paper& p : Papers)
        m_paper->addItem(QString::fromLatin1(p.name), p.size);
    pageForm->addRow(QStringLiteral("Pape&r:"), m_paper);
    m_landscape = check(pageBox, QStringLiteral("Lan&dscape"));
    pageForm->addRow(m_landscape);
    m_marginLeft = millimetres(pageBox, QStringLiteral("Left margin"), 100);
    m_marginTop = millimetres(pageBox, QStringLiteral("Top margin"), 100);
    m_marginRight = millimetres(pageBox, QStringLiteral("Right margin"), 100);
    m_marginBottom = millimetres(pageBox, QStringLiteral("Bottom margin"), 100);
    pageForm->addRow(QStringLiteral("Left margin:"), m_marginLeft);
    pageForm->addRow(QStringLiteral("Top margin:"), m_marginTop);
    pageForm->addRow(QStringLiteral("Right margin:"), m_marginRight);
    pageForm->addRow(QStringLiteral("Bottom margin:"), m_marginBottom);
    layout->addWidget(pageBox);
    layout->addStretch(1);

    connect(m_name, &QLineEdit::editingFinished, this,
            [this] { m_document->setReportName(m_name->text()); });
    for (QLineEdit* entry : {m_sort, m_filter}) {
        connect(entry, &QLineEdit::editingFinished, this,
                [this] { m_document->setViewExpressions(m_sort->text(), m_filter->text()); });
    }
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const QSizeF size = m_paper->itemData(index).toSizeF();
        changePage([size](ReportPageSetup& p) { p.size = size; });
    });
    connect(m_landscape, &QCheckBox::toggled, this,
            [this](bool on) { changePage([on](ReportPageSetup& p) { p.landscape = on; }); });
    for (QDoubleSpinBox* spin : {m_marginLeft, m_marginTop, m_marginRight, m_marginBottom}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            const QMarginsF margins(m_marginLeft->value(), m_marginTop->value(),
                                    m_marginRight->value(), m_marginBottom->value());
            changePage([margins](ReportPageSetup& p) { p.margins = margins; });
        });
    }
}

bool ReportDesignerWindow::setCurrentBandLevel(ReportGroupLevel level)
{
    // The band moves to its level's place; it stays the current one.
    int moved = -1;
    if (!m_document->setBandLevel(m_scene->currentBand(), level, &moved))
        return false;
    m_scene->setCurrentBand(moved);
    return true;
}

QList<ReportElementRef> ReportDesignerWindow::selected() const
{
    return m_scene->selectedElements();
}

void ReportDesignerWindow::changeSelected(const QString& what,
                                          const std::function<void(ReportElement&)>& change)
{
    if (!m_refreshing)
        m_document->changeElements(selected(), what, change);
}

void ReportDesignerWindow::changePage(const std::function<void(ReportPageSetup&)>& change)
{
    if (m_refreshing)
        return;
    ReportPageSetup page = m_document->definition().page;
    change(page);
    if (!m_document->setPageSetup(page))
        refreshPanel(); // refused: the panel shows the page as it is
}

void ReportDesignerWindow::insertElement(ReportElementKind kind)
{
    const int band = m_scene->currentBand();
    if (band < 0)
        return;
    ReportElement element;
    element.kind = kind;
    const double bandHeight = m_document->band(band).height;
    switch (kind) {
    case ReportElementKind::Text:
        element.text = QStringLiteral("Text");
        element.rect.setSize(QSizeF(30, std::min(5.0, bandHeight)));
        break;
    case ReportElementKind::Line:
        element.rect.setSize(QSizeF(std::min(60.0, m_document->printableWidth()), 0));
        break;
    case ReportElementKind::Box:
        element.rect.setSize(QSizeF(30, std::min(5.0, bandHeight)));
        break;
    case ReportElementKind::Field:
        return;
    }
    element.rect.moveTopLeft(m_document->freePlace(band, element.rect.width()));
    const ReportElementRef ref = m_document->addElement(band, element);
    m_scene->selectElements({ref});
    if (kind == ReportElementKind::Text) {
        m_elementText->setFocus();
        m_elementText->selectAll();
    }
}

bool ReportDesignerWindow::insertCurrentField()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const QString field = item ? item->data(0, FieldRole).toString() : QString();
    const int band = m_scene->currentBand();
    if (field.isEmpty() || band < 0)
        return false;
    const ReportElementRef ref = m_document->addField(band, field, m_document->freePlace(band, 40));
    m_scene->selectElements({ref});
    return ref.isValid();
}

void ReportDesignerWindow::refreshPanel()
{
    m_refreshing = true;
    const ReportDefinition& d = m_document->definition();
    const int band = m_scene->currentBand();
    m_bandBox->setEnabled(band >= 0);
    if (band >= 0) {
        const ReportBand& b = m_document->band(band);
        const bool group =
            b.kind == ReportBandKind::GroupHeader || b.kind == ReportBandKind::GroupFooter;
        m_bandKind->setText(bandCaption(b));
        m_bandLevel->setEnabled(group);
        m_bandLevel->setCurrentIndex(group ? m_bandLevel->findData(int(b.level)) : -1);
        m_bandHeight->setValue(b.height);
        m_bandNewPage->setChecked(b.newPageBefore);
        m_bandKeep->setChecked(b.keepTogether);
        m_bandKeepNext->setChecked(b.keepWithNext);
        m_bandRepeat->setChecked(b.repeatOnEachPage);
        m_bandRepeat->setEnabled(b.kind == ReportBandKind::GroupHeader);
    } else {
        m_bandKind->setText(QStringLiteral("The report has no band"));
    }

    const QList<ReportElementRef> refs = selected();
    const ReportElement* e = m_document->element(refs.value(0));
    m_elementBox->setEnabled(e != nullptr);
    if (e) {
        m_elementKind->setText(
            refs.size() > 1
                ? QStringLiteral("%1 and %2 more").arg(elementCaption(*e)).arg(refs.size() - 1)
                : elementCaption(*e));
        const bool textual =
            e->kind == ReportElementKind::Text || e->kind == ReportElementKind::Field;
        m_elementText->setEnabled(textual);
        m_elementText->setText(e->text);
        m_x->setValue(e->rect.x());
        m_y->setValue(e->rect.y());
        m_width->setValue(e->rect.width());
        m_height->setValue(e->rect.height());
        m_fontFamily->setCurrentFont(QFont(e->font.family));
        m_fontSize->setValue(e->font.pointSize);
        m_bold->setChecked(e->font.bold);
        m_italic->setChecked(e->font.italic);
        m_underline->setChecked(e->font.underline);
        m_alignment->setCurrentIndex(m_alignment->findData(int(e->alignment)));
        m_wrap->setChecked(e->wordWrap);
        m_border->setChecked(e->border);
        m_lineWidth->setValue(e->lineWidth);
        m_fill->setChecked(e->fill);
        m_fill->setEnabled(e->kind == ReportElementKind::Box);
    } else {
        m_elementKind->setText(QStringLiteral("Nothing selected"));
        m_elementText->clear();
    }

    if (!m_name->hasFocus())
        m_name->setText(d.name);
    if (!m_sort->hasFocus())
        m_sort->setText(d.sortExpression);
    if (!m_filter->hasFocus())
        m_filter->setText(d.filterExpression);
    int paper = -1;
    for (int i = 0; i < m_paper->count(); ++i) {
        if (m_paper->itemData(i).toSizeF() == d.page.size)
            paper = i;
    }
    m_paper->setCurrentIndex(paper);
    m_landscape->setChecked(d.page.landscape);
    m_marginLeft->setValue(d.page.margins.left());
    m_marginTop->setValue(d.page.margins.top());
    m_marginRight->setValue(d.page.margins.right());
    m_marginBottom->setValue(d.page.margins.bottom());
    m_refreshing = false;
}

void ReportDesignerWindow::refreshActions()
{
    const bool any = !selected().isEmpty();
    const int band = m_scene->currentBand();
    for (const char* name :
         {"delete", "moveLeft", "moveRight", "moveUp", "moveDown", "narrower", "wider", "lower",
          "higher", "bold", "italic", "underline", "largerFont", "smallerFont", "textLeft",
          "textCentre", "textRight", "border"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(any);
    const bool several = selected().size() > 1;
    for (const char* name : {"alignLeft", "alignRight", "alignTop", "alignBottom"})
        m_actions.value(QString::fromLatin1(name))->setEnabled(several);
    for (const char* name : {"insertField", "insertText", "insertLine", "insertBox", "removeBand",
                             "bandTaller", "bandShorter", "selectAll"}) {
        QAction* a = m_actions.value(QString::fromLatin1(name));
        a->setEnabled(band >= 0);
        // A greyed tool says what it waits for.
        const QString text = a->text().remove(u'&');
        a->setToolTip(band >= 0 ? text
                                : text + QStringLiteral(": first choose a band on the page, or "
                                                        "add one (Band > Add band)"));
    }
    for (auto it = m_bandActions.begin(); it != m_bandActions.end(); ++it) {
        const QStringList parts = it.key().split(u':');
        it.value()->setEnabled(m_document->canAddBand(ReportBandKind(parts[1].toInt()),
                                                      ReportGroupLevel(parts[2].toInt())));
    }
    const ReportBand* current = band >= 0 ? &m_document->band(band) : nullptr;
    const bool group = current && (current->kind == ReportBandKind::GroupHeader ||
                                   current->kind == ReportBandKind::GroupFooter);
    for (QAction* a : m_levelActions) {
        const auto level = ReportGroupLevel(a->objectName().section(u':', 1).toInt());
        a->setEnabled(group && m_document->canAddBand(current->kind, level));
    }
}

void ReportDesignerWindow::refreshTitle()
{
    const QString name = m_document->definition().name;
    setWindowTitle(QString::fromLatin1(Caption) + QStringLiteral(" - ") +
                   (name.isEmpty() ? QStringLiteral("(no name)") : name) +
                   (m_document->isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesignerWindow::showClipped(const QStringList& elements)
{
    // Those parts of the elements that lay beyond the side margins or below
    // their band are cut off; the user is told which elements changed.
    ask::message(QString::fromLatin1(Caption),
                 QStringLiteral("These elements lay outside the page and were clipped to it:|") +
                     elements.join(u'|'),
                 MessageIcon::Information);
}

QString ReportDesignerWindow::chooseNewFile()
{
    QString folder = localReportPath(FrbVariables::reportSearchPath().trimmed());
    if (folder.isEmpty())
        folder = QStringLiteral("REPORTS");
    QDir dir(folder);
    const QString extension = QString::fromLatin1(ReportFileExtension);
    auto fileOf = [extension](const QString& typed) {
        QString name = typed.trimmed();
        if (!name.isEmpty() && QFileInfo(name).suffix().compare(extension, Qt::CaseInsensitive))
            name += u'.' + extension;
        return name;
    };
    // A file name made from the report's name, free in the folder.
    auto suggestedFor = [&](const QString& name) {
        QString stem;
        for (QChar c : name.toUpper())
            if (stem.size() < 6 && c.isLetterOrNumber() && c.unicode() < 128)
                stem += c;
        if (stem.isEmpty())
            stem = QStringLiteral("REPORT");
        QString suggested;
        for (int n = 1; n < 100; ++n) {
            suggested =
                QStringLiteral("%1%2.%3").arg(stem).arg(n, 2, 10, QLatin1Char('0')).arg(extension);
            if (!dir.exists(suggested))
                break;
        }
        return suggested;
    };

    // The report's name, as the list of reports shows it, and its file in the
    // reports folder, asked together until both can be taken.
    FieldsRequest request;
    request.caption = QStringLiteral("Save report");
    request.labels = QStringList{
        QStringLiteral("Report &name:"),
        QStringLiteral("&File name (in %1):").arg(QDir::toNativeSeparators(dir.absolutePath()))};
    request.texts =
        QStringList{m_document->definition().name, suggestedFor(m_document->definition().name)};
    // The refusal outlives this call in a recorded question: it holds its own copies.
    request.refusal = [dir, extension, fileOf](const QStringList& lines) {
        const QString name = lines.value(0).trimmed();
        if (name.isEmpty())
            return QStringLiteral("The report needs a name.");
        if (name.size() > 64)
            return QStringLiteral("A report's name has at most 64 characters.");
        const QString file = fileOf(lines.value(1));
        if (file.isEmpty())
            return QStringLiteral("The report needs a file name.");
        if (file.contains(u'/') || file.contains(u'\\') || !isShortName(QFileInfo(file)))
            return QStringLiteral("A report file name has at most 8 characters before \".%1\", "
                                  "without blanks, further points or folders.")
                .arg(extension);
        if (dir.exists(file))
            return QStringLiteral("A report file %1 exists already: choose another name.")
                .arg(file);
        return QString();
    };
    const std::optional<QStringList> lines = ask::fields(request);
    if (!lines)
        return {};
    const QString name = lines->at(0).trimmed();
    if (name != m_document->definition().name)
        m_document->setReportName(name);
    dir.mkpath(QStringLiteral("."));
    return dir.absoluteFilePath(fileOf(lines->at(1)));
}

bool ReportDesignerWindow::save()
{
    QString path = localReportPath(m_report.reportPath);
    if (path.trimmed().isEmpty()) {
        path = chooseNewFile();
        if (path.isEmpty())
            return false;
    }
    QString error;
    const ErrorCode rc = writeReportFile(path, m_document->definition(), &error);
    if (rc != NoError) {
        ask::message(QString::fromLatin1(Caption),
                     QStringLiteral("The report could not be saved:|") + error,
                     MessageIcon::Warning);
        return false;
    }
    m_report.reportPath = path;
    m_report.definition() = m_document->definition();
    m_document->markSaved();
    m_saved = true;
    refreshTitle();
    return true;
}

bool ReportDesignerWindow::showPreview()
{
    // The catalogue as the report reads it when printed, through the same layout.
    ReportView view(context().data(), m_opener);
    ReportLayoutResult laid = layoutReport(m_document->definition(), view);
    m_previewPages = laid.pages;
    if (!m_previewPages) {
        m_previewImage->clear();
        m_previewStatus->setText(QStringLiteral("No preview: ") + laid.errorText);
        ask::message(QString::fromLatin1(Caption),
                     QStringLiteral("The report cannot be laid out:|") + laid.errorText,
                     MessageIcon::Warning);
        return false;
    }
    const int pages = m_previewPages->pageCount();
    m_previewStatus->setText(pages == 0 ? QStringLiteral("The report has no pages")
                                        : QStringLiteral("Page 1 of %1").arg(pages));
    m_previewImage->setPixmap(pages == 0 ? QPixmap()
                                         : QPixmap::fromImage(renderPageImage(*m_previewPages, 1)));
    return true;
}

void ReportDesignerWindow::fitPageWidth()
{
    m_view->fitPageWidth();
}

void ReportDesignerWindow::handleWindowEvent(WindowEvent event, int control)
{
    if (event == WindowEvent::Opened) {
        // A design made elsewhere may not fit this page: clip it now, so
        // that the user sees the report as it will print.
        m_document->clipOpened();
        // As large as the frame has room for, the page across the canvas.
        if (QMdiSubWindow* sub = subWindow(); sub && sub->mdiArea())
            sub->resize(sub->mdiArea()->viewport()->size().boundedTo(QSize(1240, 820)));
        fitPageWidth();
        m_view->setFocus();
    }
    ProcedureWindow::handleWindowEvent(event, control);
}

void ReportDesignerWindow::closeEvent(QCloseEvent* event)
{
    if (!isFinished() && !isWaiting() && m_document->isModified()) {
        const int answer =
            ask::message(QString::fromLatin1(Caption),
                         QStringLiteral("The report has changed.|Do you want to save the changes?"),
                         MessageIcon::Warning, ButtonYes | ButtonNo | ButtonCancel, ButtonYes);
        if (answer == ButtonCancel || (answer == ButtonYes && !save())) {
            event->ignore();
            return;
        }
    }
    setResponse(m_saved ? GlobalCodes::RequestCompleted : GlobalCodes::RequestCancelled);
    ProcedureWindow::closeEvent(event);
}

} // namespace koral
