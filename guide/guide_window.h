#pragma once
// The help window: the built guide (one HTML file) in a QTextBrowser, beside
// it its contents (the headings as a tree), an index (every heading and
// described field in alphabetical order) and a search box whose matches are
// listed by the section they are in. Opened at a section by its anchor.

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace koral {

class GuideWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GuideWindow(QWidget* parent = nullptr);

    // Reads the guide; false (and a page that says so) when it cannot be read.
    bool load(const QString& file);
    QString file() const { return m_file; }

    // Every anchor of the guide, in the order of the text.
    QStringList anchors() const { return m_anchors; }
    bool hasAnchor(const QString& anchor) const { return m_anchors.contains(anchor); }
    // Scrolls to the anchor and shows the window in front; false for an
    // anchor the guide does not have (the window then shows its start).
    bool showAnchor(const QString& anchor);
    QString currentAnchor() const { return m_current; }

    // Lists the sections that hold the text, each with its number of matches.
    void search(const QString& text);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QListWidget* index() const { return m_index; }
    QLineEdit* searchBox() const { return m_searchBox; }
    QListWidget* searchResults() const { return m_results; }

private:
    void readStructure(const QString& html);
    void highlight(const QString& text);

    QString m_file;
    QStringList m_anchors;
    QString m_current;
    QTabWidget* m_sides;
    QTreeWidget* m_contents;
    QListWidget* m_index;
    QLineEdit* m_searchBox;
    QListWidget* m_results;
    QLabel* m_resultCount;
    QTextBrowser* m_browser;
};

} // namespace koral
