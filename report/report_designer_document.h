#pragma once
// The report being designed: its definition and the undo stack through which
// every change to it goes. Each change is one step that Undo takes back and
// Redo makes again; the designer's window, canvas and property panel change
// the report only through here.
//
// Elements always lie inside their band: between the page's left and right
// margins and within the band's height. A change that would leave an element
// (partly) outside, such as a narrower page, wider margins, a lower band or a
// file made elsewhere, clips it in the same step, and clipped() names it so
// that the user is told.

#include "report/report_definition.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUndoStack>

namespace koral {

// An element by its band and its place in the band.
struct ReportElementRef
{
    int band = -1;
    int element = -1;
    bool isValid() const { return band >= 0 && element >= 0; }
    auto operator<=>(const ReportElementRef&) const = default;
};

enum class ReportEdge
{
    Left,
    Right,
    Top,
    Bottom,
};

// How the designer names bands and elements to the user.
QString bandCaption(const ReportBand& band);
QString elementCaption(const ReportElement& element);

class ReportDesignDocument : public QObject
{
    Q_OBJECT

public:
    // The smallest extent the designer gives an element or a band, mm.
    static constexpr double MinimumSize = 1.0;
    static constexpr int MaxExpression = 1024;

    explicit ReportDesignDocument(ReportDefinition definition, QObject* parent = nullptr);
    ~ReportDesignDocument() override;

    const ReportDefinition& definition() const { return m_definition; }
    const ReportBand& band(int band) const { return m_definition.bands.at(size_t(band)); }
    int bandCount() const { return int(m_definition.bands.size()); }
    const ReportElement* element(ReportElementRef ref) const;
    QUndoStack& undoStack() { return m_undo; }

    bool isModified() const { return !m_undo.isClean(); }
    void markSaved() { m_undo.setClean(); }

    // The width elements may take: the page between its side margins.
    double printableWidth() const;

    // Clips the elements of the definition it was opened on (one step, only
    // when something lay outside).
    void clipOpened();

    // The changes. Each is one undo step; false (or -1) when it was refused
    // and nothing changed.
    bool canAddBand(ReportBandKind kind, ReportGroupLevel level) const;
    // The new band's index. Bands keep the order in which they print.
    int addBand(ReportBandKind kind, ReportGroupLevel level = ReportGroupLevel::None);
    bool removeBand(int band);
    bool setBandHeight(int band, double height);
    // A group band's level; refused where that level already has such a band.
    // The band takes its place in the printing order: *moved is its new index.
    bool setBandLevel(int band, ReportGroupLevel level, int* moved = nullptr);
    bool setBandNewPageBefore(int band, bool on);
    bool setBandKeepTogether(int band, bool on);
    bool setBandKeepWithNext(int band, bool on);
    // Group headers only.
    bool setBandRepeatOnEachPage(int band, bool on);

    ReportElementRef addElement(int band, ReportElement element);
    // A field element for a bound name, at `at` in the band (mm).
    ReportElementRef addField(int band, const QString& field, QPointF at);
    // Where a new element goes in a band when no place is given: to the
    // right of the elements already there, while there is room.
    QPointF freePlace(int band, double width) const;
    bool removeElements(QList<ReportElementRef> refs);
    // Copies of the elements, a little below and to the right of them; their refs.
    QList<ReportElementRef> duplicateElements(const QList<ReportElementRef>& refs);
    // Moves the elements into another band, where they keep their places as
    // far as it holds them; their refs there.
    QList<ReportElementRef> moveElementsToBand(const QList<ReportElementRef>& refs, int band);
    // Moves the elements by delta (mm), kept inside their bands. Repeated
    // moves of the same elements (arrow keys held) are one step.
    bool moveElements(const QList<ReportElementRef>& refs, QPointF delta);
    bool setElementRect(ReportElementRef ref, QRectF rect);
    // Grows or shrinks the elements by delta (mm).
    bool resizeElements(const QList<ReportElementRef>& refs, QSizeF delta);
    // Lines the elements up on the first one's edge.
    bool alignElements(const QList<ReportElementRef>& refs, ReportEdge edge);
    // Any other change of the elements' properties (text, font, alignment,
    // border, colours), as one step named by `what`.
    bool changeElements(const QList<ReportElementRef>& refs, const QString& what,
                        const std::function<void(ReportElement&)>& change);

    bool setPageSetup(const ReportPageSetup& page);
    bool setReportName(const QString& name);
    // The order and filter of the records the report reads: expressions over
    // the bound names, each up to 1024 characters.
    bool setViewExpressions(const QString& sort, const QString& filter);

    // The elements the last change clipped, as the user knows them.
    const QStringList& lastClipped() const { return m_lastClipped; }

signals:
    // After every change, undo and redo.
    void changed();
    // A change clipped these elements.
    void clipped(const QStringList& elements);

private:
    class Step;
    friend class Step;

    // Applies change to a copy of the definition, clips, and pushes the step
    // when something changed. mergeKey > 0 lets equal keys merge into one step.
    bool edit(const QString& what, const std::function<bool(ReportDefinition&)>& change,
              int mergeKey = 0);
    void setDefinition(const ReportDefinition& definition);
    // Clips every element into its band; the captions of those it changed.
    static QStringList clip(ReportDefinition& definition);
    static int mergeKeyOf(const QList<ReportElementRef>& refs, int kind);

    ReportDefinition m_definition;
    QUndoStack m_undo;
    QStringList m_lastClipped;
};

} // namespace koral
