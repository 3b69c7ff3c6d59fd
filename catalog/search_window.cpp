#include "catalog/search_window.h"

#include "data/search_index.h"

#include "catalog/file_words_indexer.h"
#include "catalog/url_record_form.h"
#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/keyed_file.h"

#include <algorithm>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace koral {

namespace {

enum Column
{
    KindColumn,
    IdColumn,
    TitleColumn,
    FoundColumn,
    Columns
};

constexpr int MarkedRole = Qt::UserRole + 1;

QString withoutMarks(QString text)
{
    text.remove(QChar(HitStart));
    text.remove(QChar(HitEnd));
    return text;
}

// The snippet as rich text: the words found in bold on their marker.
QString markedHtml(const QString& snippet, const CellColours& found)
{
    QString out;
    QString plain;
    auto flush = [&] {
        out += plain.toHtmlEscaped();
        plain.clear();
    };
    for (const QChar c : snippet) {
        if (c == QChar(HitStart)) {
            flush();
            out += QStringLiteral("<b style=\"color:%1; background-color:%2\">")
                       .arg(found.text.name(), found.background.name());
        } else if (c == QChar(HitEnd)) {
            flush();
            out += QStringLiteral("</b>");
        } else {
            plain += c;
        }
    }
    flush();
    return out;
}

class MarkedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QTextDocument doc;
        doc.setDefaultFont(o.font);
        doc.setDocumentMargin(2);
        const bool selected = o.state & QStyle::State_Selected;
        const QColor text = o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        doc.setHtml(QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(text.name(), markedHtml(index.data(MarkedRole).toString(),
                                                     foundWordColours(o.palette, selected))));
        painter->save();
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
        painter->translate(r.topLeft());
        painter->setClipRect(r.translated(-r.topLeft()));
        doc.drawContents(painter);
        painter->restore();
    }
};

} // namespace

CellColours foundWordColours(const QPalette& palette, bool selected)
{
    const QColor marker(0xff, 0xe6, 0x80);
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    return {readableOn(text, marker), marker};
}

class SearchResultModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<SearchHit> hits;

    void setHits(std::vector<SearchHit> h)
    {
        beginResetModel();
        hits = std::move(h);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(hits.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(hits.size()))
            return {};
        const SearchHit& h = hits[size_t(index.row())];
        if (role == MarkedRole)
            return h.snippet;
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case KindColumn:
            return h.kind();
        case IdColumn:
            return h.id;
        case TitleColumn:
            return h.title;
        case FoundColumn:
            return withoutMarks(h.snippet);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* names[] = {"Kind", "ID", "Title", "Found"};
        return QString::fromLatin1(names[section]);
    }
};

SearchWindow::SearchWindow(const ProcedureStart& start, CountedOpen& opener)
    : ProcedureWindow(start), m_opener(opener)
{
    setWindowTitle(QStringLiteral("Search the Catalogue"));
    auto* prompt = new QLabel(QStringLiteral("&Find:"), this);
    m_entry = new QLineEdit(this);
    m_entry->setPlaceholderText(
        QStringLiteral("words, word* , \"a phrase\", AND, OR, NOT, (groups)"));
    prompt->setBuddy(m_entry);
    m_message = new QLabel(this);
    m_filesNote = new QLabel(this);
    m_filesNote->setAccessibleName(QStringLiteral("Files not read"));
    m_filesNote->hide();
    m_message->setWordWrap(true);
    m_model = new SearchResultModel(this);
    m_results = new QTableView(this);
    m_results->setModel(m_model);
    m_results->setItemDelegateForColumn(FoundColumn, new MarkedTextDelegate(m_results));
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->verticalHeader()->hide();
    m_results->horizontalHeader()->setStretchLastSection(true);
    m_results->setWordWrap(false);
    m_results->setAccessibleName(QStringLiteral("Records found"));
    m_previous = resultButton(QStringLiteral("&Previous Page"), this);
    m_next = resultButton(QStringLiteral("&Next Page"), this);
    auto* open = resultButton(QStringLiteral("&Open Record"), this);
    auto* close = resultButton(QStringLiteral("C&lose"), this);

    auto* line = new QHBoxLayout;
    line->addWidget(prompt);
    line->addWidget(m_entry, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(m_message);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_filesNote);
    layout->addLayout(buttons);

    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPause);
    connect(m_typing, &QTimer::timeout, this, [this] { searchNow(); });
    connect(m_entry, &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
    connect(m_results, &QTableView::doubleClicked, this, [this] { (void)openHighlighted(); });
    connect(open, &QPushButton::clicked, this, [this] { (void)openHighlighted(); });
    connect(m_next, &QPushButton::clicked, this, [this] { nextPage(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { previousPage(); });
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });
    m_entry->installEventFilter(this);
    m_results->installEventFilter(this);
    // The searched files are held open while the window is, through the
    // counted open as every window opens its files: a file of a catalogue
    // made before the index gets its index there (with the progress window),
    // so the search never reads a file without one.
    for (const SearchSource& source : searchSources())
        if (KeyedFile* f = contextPtr()->data().file(QLatin1String(source.label))) {
            m_opener.open(*f);
            m_held.push_back(f);
        }
    openSearch();
    showHits({});
    m_entry->setFocus();
    // The words of the catalogue's files are brought up to date meanwhile;
    // the search reads them anew once they are.
    FileWordsIndexer& words = FileWordsIndexer::instance();
    connect(&words, &FileWordsIndexer::finished, this, [this] {
        const QStringList& notes = FileWordsIndexer::instance().notes();
        m_filesNote->setText(notes.isEmpty()
                                 ? QString()
                                 : QStringLiteral("The words of %1 could not be read.")
                                       .arg(notes.size() == 1
                                                ? QStringLiteral("1 file")
                                                : QStringLiteral("%1 files").arg(notes.size())));
        m_filesNote->setToolTip(notes.join(u'\n'));
        m_filesNote->setVisible(!notes.isEmpty());
        openSearch();
        if (!m_entry->text().trimmed().isEmpty())
            searchNow();
    });
    words.refresh();
}

void SearchWindow::openSearch()
{
    m_search = std::make_unique<CatalogueSearch>(Edition::Full, FileWordsIndexer::wordsPath());
    // An index the search meets damaged is rebuilt as any damaged key is.
    m_search->setRepair([this](const QString& label) {
        KeyedFile* f = contextPtr()->data().file(label);
        if (f)
            m_opener.repair(*f);
        return f != nullptr;
    });
}

SearchWindow::~SearchWindow()
{
    for (KeyedFile* f : m_held)
        m_opener.close(*f);
}

const std::vector<SearchHit>& SearchWindow::hits() const
{
    return m_model->hits;
}

int SearchWindow::pageRows() const
{
    const int rowHeight = std::max(1, m_results->verticalHeader()->defaultSectionSize());
    const int header = m_results->horizontalHeader()->height();
    return std::max(5, (m_results->height() - header) / rowHeight);
}

void SearchWindow::searchNow()
{
    m_typing->stop();
    if (!m_search->setQuery(m_entry->text())) {
        showHits({});
        m_message->setText(m_search->message());
        return;
    }
    readPage({}, false);
}

void SearchWindow::readPage(const SearchPlace& place, bool backward)
{
    const int rows = pageRows();
    std::vector<SearchHit> hits = m_search->page(place, backward ? rows : rows + 1, backward);
    if (!m_search->errorText().isEmpty()) {
        showHits({});
        m_message->setText(QStringLiteral("The catalogue could not be searched: ") +
                           m_search->errorText());
        return;
    }
    if (backward) {
        if (int(hits.size()) < rows) {
            readPage({}, false);
            return;
        }
        m_more = true;
    } else {
        m_more = int(hits.size()) > rows;
        if (m_more)
            hits.pop_back();
    }
    showHits(std::move(hits));
}

void SearchWindow::showHits(std::vector<SearchHit> hits)
{
    const bool first = !hits.empty() && m_model->hits.empty();
    m_model->setHits(std::move(hits));
    const bool any = !m_model->hits.empty();
    // Hits before the page: one seek back from its first.
    m_less =
        any &&
        !m_search->page({m_model->hits.front().source, m_model->hits.front().row}, 1, true).empty();
    m_next->setEnabled(any && m_more);
    m_previous->setEnabled(m_less);
    if (any && (first || !m_results->currentIndex().isValid()))
        m_results->selectRow(0);
    m_message->setText(m_search->empty() ? QStringLiteral("Type the words to find.")
                       : any             ? QString()
                                         : QStringLiteral("No record holds these words."));
}

void SearchWindow::nextPage()
{
    if (m_model->hits.empty() || !m_more)
        return;
    const SearchHit& last = m_model->hits.back();
    readPage({last.source, last.row}, false);
}

void SearchWindow::previousPage()
{
    if (m_model->hits.empty() || !m_less)
        return;
    const SearchHit& first = m_model->hits.front();
    readPage({first.source, first.row}, true);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_entry || watched == m_results)) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_typing->isActive())
                searchNow();
            // Once the key has been handled, as a button's click would be.
            QTimer::singleShot(0, this, [this] { (void)openHighlighted(); });
            return true;
        case Qt::Key_PageDown:
            nextPage();
            return true;
        case Qt::Key_PageUp:
            previousPage();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // From Find the arrows move the highlight, and typing still
            // reaches the entry.
            if (watched == m_entry && !m_model->hits.empty()) {
                const int current = m_results->currentIndex().row();
                const int next = std::clamp(current + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                                            int(m_model->hits.size()) - 1);
                m_results->selectRow(current < 0 ? 0 : next);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

QCoro::Task<> SearchWindow::openHighlighted()
{
    if (isWaiting() || m_model->hits.empty())
        co_return;
    const QModelIndex at = m_results->currentIndex();
    const SearchHit hit = m_model->hits[size_t(at.isValid() ? at.row() : 0)];
    const SearchPlace from{m_model->hits.front().source, m_model->hits.front().row - 1};
    // The context (and so the file) is held until the file is closed, even
    // when the window closes while its form is open.
    const WindowContextPtr context = contextPtr();
    KeyedFile* f = context->data().file(hit.label());
    if (!f)
        co_return;
    m_opener.open(*f);
    // The record by its row, then as its list finds it: by its primary key.
    const bool found = f->isOpen() && f->reget({-1, hit.row, {}}) == NoError &&
                       f->get(QLatin1String(f->decl().keys[0].label)) == NoError;
    QPointer<SearchWindow> self(this);
    if (found)
        co_await call(hit.form(), GlobalCodes::ChangeRecord);
    m_opener.close(*f);
    if (!self)
        co_return;
    // The page as it is now, from where it began, with the record opened
    // still highlighted (while it still matches) and Find taking the keys.
    readPage(from, false);
    for (int row = 0; row < int(m_model->hits.size()); ++row)
        if (m_model->hits[size_t(row)].source == hit.source &&
            m_model->hits[size_t(row)].row == hit.row)
            m_results->selectRow(row);
    if (!found)
        m_message->setText(QStringLiteral("That record is no longer there."));
    m_entry->setFocus();
}

} // namespace koral
