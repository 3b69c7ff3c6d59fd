#include "guide/guide_window.h"

#include <map>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace koral {

namespace {

constexpr int AnchorRole = Qt::UserRole;

// The anchors that start in a block of the document.
QStringList anchorsOf(const QTextBlock& block)
{
    QStringList names;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        names += it.fragment().charFormat().anchorNames();
    return names;
}

} // namespace

GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(tr("User's Guide"));
    setAccessibleName(tr("User's Guide"));

    m_contents = new QTreeWidget;
    m_contents->setHeaderHidden(true);
    m_contents->setAccessibleName(tr("Contents"));
    m_index = new QListWidget;
    m_index->setAccessibleName(tr("Index"));
    m_searchBox = new QLineEdit;
    m_searchBox->setPlaceholderText(tr("Search the guide"));
    m_searchBox->setAccessibleName(tr("Search the guide"));
    m_searchBox->setClearButtonEnabled(true);
    m_resultCount = new QLabel;
    m_results = new QListWidget;
    m_results->setAccessibleName(tr("Sections found"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addWidget(m_searchBox);
    searchLayout->addWidget(m_resultCount);
    searchLayout->addWidget(m_results);

    m_sides = new QTabWidget;
    m_sides->addTab(m_contents, tr("&Contents"));
    m_sides->addTab(m_index, tr("&Index"));
    m_sides->addTab(searchPage, tr("&Search"));

    m_browser = new QTextBrowser;
    m_browser->setAccessibleName(tr("Guide text"));
    // The guide's own links lead to its sections in this window; an outside
    // page opens in the desktop's browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
        else if (url.hasFragment())
            showAnchor(url.fragment());
    });

    auto* split = new QSplitter;
    split->addWidget(m_sides);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 3);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    resize(1000, 700);
    split->setSizes({260, 740});

    auto go = [this](const QString& anchor) {
        if (!anchor.isEmpty())
            showAnchor(anchor);
    };
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [go](QTreeWidgetItem* item) { go(item->data(0, AnchorRole).toString()); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
            [go](QTreeWidgetItem* item) { go(item->data(0, AnchorRole).toString()); });
    for (QListWidget* list : {m_index, m_results}) {
        connect(list, &QListWidget::itemActivated, this,
                [go](QListWidgetItem* item) { go(item->data(AnchorRole).toString()); });
        connect(list, &QListWidget::itemClicked, this,
                [go](QListWidgetItem* item) { go(item->data(AnchorRole).toString()); });
    }
    connect(m_searchBox, &QLineEdit::textChanged, this, &GuideWindow::search);
}

bool GuideWindow::load(const QString& file)
{
    m_file = file;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        m_browser->setHtml(tr("<p>The guide cannot be read from %1: %2.</p>")
                               .arg(file.toHtmlEscaped(), in.errorString().toHtmlEscaped()));
        readStructure({});
        return false;
    }
    // Pictures and links are found beside the guide.
    m_browser->setSearchPaths({QFileInfo(file).absolutePath()});
    m_browser->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    const QString html = QString::fromUtf8(in.readAll());
    m_browser->setHtml(html);
    readStructure(html);
    return true;
}

void GuideWindow::readStructure(const QString& html)
{
    m_anchors.clear();
    m_contents->clear();
    m_index->clear();
    // Folded text and anchor -> the entry as written, sorted.
    std::map<std::pair<QString, QString>, QString> index;
    auto addToIndex = [&index](const QString& text, const QString& anchor) {
        index.emplace(std::make_pair(text.toCaseFolded(), anchor), text);
    };
    QTreeWidgetItem* parents[7] = {};
    const QTextDocument* doc = m_browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QStringList names = anchorsOf(block);
        m_anchors += names;
        const int level = block.blockFormat().headingLevel();
        const QString text = block.text().simplified();
        if (names.isEmpty() || text.isEmpty())
            continue;
        if (level > 0 && level <= 6) {
            auto* item = new QTreeWidgetItem({text});
            item->setData(0, AnchorRole, names.first());
            QTreeWidgetItem* parent = nullptr;
            for (int up = level - 1; up > 0 && !parent; --up)
                parent = parents[up];
            if (parent)
                parent->addChild(item);
            else
                m_contents->addTopLevelItem(item);
            parents[level] = item;
            for (int below = level + 1; below <= 6; ++below)
                parents[below] = nullptr;
            addToIndex(text, names.first());
        }
    }
    // Described fields join the index under their own words, as the source
    // writes them (the document keeps an anchor's name on its first letter).
    static const QRegularExpression field(QStringLiteral("<a name=\"(field-[^\"]+)\">(.*?)</a>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (const auto& m : field.globalMatch(html)) {
        QString text = m.captured(2);
        text.remove(tag);
        QTextDocument plain;
        plain.setHtml(text);
        addToIndex(plain.toPlainText().simplified(), m.captured(1));
    }
    for (const auto& [key, text] : index) {
        auto* item = new QListWidgetItem(text);
        item->setData(AnchorRole, key.second);
        m_index->addItem(item);
    }
    m_contents->expandToDepth(0);
}

bool GuideWindow::showAnchor(const QString& anchor)
{
    // Shown first, so that the text is laid out at the window's width when
    // it scrolls.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    const bool known = hasAnchor(anchor);
    m_current = known ? anchor : QString();
    if (known) {
        m_browser->scrollToAnchor(anchor);
        // A field's entry shows with a few lines of its section above it.
        if (anchor.startsWith(QLatin1String("field-"))) {
            QScrollBar* bar = m_browser->verticalScrollBar();
            bar->setValue(bar->value() - 3 * m_browser->fontMetrics().lineSpacing());
        }
    } else {
        m_browser->verticalScrollBar()->setValue(0);
    }
    // The contents follow the section shown: the heading of the anchor, or
    // the last heading before it (a field's entry).
    QString heading;
    for (QTextBlock block = m_browser->document()->begin(); known && block.isValid();
         block = block.next()) {
        const QStringList names = anchorsOf(block);
        if (block.blockFormat().headingLevel() > 0 && !names.isEmpty())
            heading = names.first();
        if (names.contains(anchor))
            break;
    }
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it)
        if (!heading.isEmpty() && (*it)->data(0, AnchorRole).toString() == heading)
            m_contents->setCurrentItem(*it);
    return known;
}

void GuideWindow::search(const QString& text)
{
    m_results->clear();
    const QString words = text.simplified();
    highlight(words);
    if (words.isEmpty()) {
        m_resultCount->clear();
        return;
    }
    // Each match counts for the last heading before it.
    std::vector<std::pair<QString, QString>> sections; // anchor, heading, in order
    QHash<QString, int> counts;
    const QTextDocument* doc = m_browser->document();
    QString anchor, heading;
    int total = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && !anchorsOf(block).isEmpty()) {
            anchor = anchorsOf(block).first();
            heading = block.text().simplified();
        }
        const QString line = block.text();
        for (int at = line.indexOf(words, 0, Qt::CaseInsensitive); at >= 0;
             at = line.indexOf(words, at + int(words.size()), Qt::CaseInsensitive)) {
            if (!counts.contains(anchor))
                sections.emplace_back(anchor, heading);
            ++counts[anchor];
            ++total;
        }
    }
    for (const auto& [a, h] : sections) {
        auto* item = new QListWidgetItem(tr("%1 (%n)", nullptr, counts.value(a)).arg(h));
        item->setData(AnchorRole, a);
        m_results->addItem(item);
    }
    m_resultCount->setText(
        total == 0 ? tr("Not found")
                   : tr("%n match(es) in %1 section(s)", nullptr, total).arg(sections.size()));
}

void GuideWindow::highlight(const QString& text)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
        QTextDocument* doc = m_browser->document();
        for (QTextCursor c = doc->find(text); !c.isNull(); c = doc->find(text, c)) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = c;
            mark.format.setBackground(QColor(255, 230, 120));
            marks << mark;
        }
    }
    m_browser->setExtraSelections(marks);
}

} // namespace koral
