#include "engine/form_engine.h"

#include "data/field_cipher.h"
#include "data/name_registry.h"
#include "data/relations.h"
#include "data/view.h"
#include "engine/clock.h"
#include "engine/picture.h"
#include "engine/record_writes.h"

#include <algorithm>
#include <map>
#include <QCoro/QCoroSignal>

namespace koral {

// What a form procedure keeps for as long as the program runs, shared by all
// its calls on every context.
struct FormEngine::Memory
{
    explicit Memory(const FileDecl& decl) : history(decl) { history.clear(); }
    RecordBuffer history; // the record as the form last tried to save it
    std::optional<QPoint> position;
    FormEngine* openWindow = nullptr; // the instance marker
};

namespace {

std::map<QString, std::unique_ptr<FormEngine::Memory>>& memories()
{
    static std::map<QString, std::unique_ptr<FormEngine::Memory>> all;
    return all;
}

QString withoutAmpersand(QString text)
{
    return text.remove(u'&').trimmed();
}

} // namespace

FormEngine::Memory& FormEngine::memory(const QString& procedure, const FileDecl& decl)
{
    auto& slot = memories()[procedure.toUpper()];
    if (!slot)
        slot = std::make_unique<Memory>(decl); // first call: the history starts cleared
    return *slot;
}

std::optional<RecordBuffer> FormEngine::historyOf(const QString& procedure)
{
    auto it = memories().find(procedure.toUpper());
    if (it == memories().end())
        return std::nullopt;
    return it->second->history;
}

std::optional<QPoint> FormEngine::positionOf(const QString& procedure)
{
    auto it = memories().find(procedure.toUpper());
    if (it == memories().end())
        return std::nullopt;
    return it->second->position;
}

namespace {
FormEngine::WriteObserver g_writeObserver;
} // namespace

void FormEngine::setWriteObserver(WriteObserver observer)
{
    g_writeObserver = std::move(observer);
}

void FormEngine::forgetAll()
{
    memories().clear();
}

FormEngine::FormEngine(const FormDecl& decl, DataContext& context, CountedOpen& opener,
                       FormView& view, int contextId)
    : m_decl(decl), m_context(context), m_opener(opener), m_view(view), m_contextId(contextId)
{
    m_file = m_context.file(decl.file);
    Q_ASSERT(m_file);
    m_saved = std::make_unique<RecordBuffer>(m_file->decl());
    for (size_t t = 0; t < decl.tabs.size(); ++t)
        for (const FormFieldDecl& f : decl.tabs[t].fields) {
            m_fields.push_back(&f);
            m_fieldTab.push_back(int(t));
        }
    for (const FormFieldDecl& f : decl.outside) {
        m_fields.push_back(&f);
        m_fieldTab.push_back(-1);
    }
    m_dropEntries.resize(decl.drops.size());
    m_dropSelection.assign(decl.drops.size(), -1);
    m_lists.assign(decl.lists.size(), nullptr);
    // The reset names of the embedded lists always give the form's field as
    // it is now, so a list's filter follows what the user typed.
    m_bindings.push();
    for (const FormListDecl& l : decl.lists) {
        const QString field = l.resetField;
        m_bindings.bind(l.resetName, Bindings::Getter([this, field] { return value(field); }));
    }
}

FormEngine::~FormEngine()
{
    if (m_windowOpen && !m_closed)
        finish();
    Memory& mem = memory(m_decl.procedure, m_file->decl());
    if (mem.openWindow == this)
        mem.openWindow = nullptr;
}

RecordBuffer* FormEngine::bufferOf(const QString& name) const
{
    const std::optional<NameEntry> entry = NameRegistry::global(m_context.edition()).resolve(name);
    if (!entry)
        return nullptr;
    KeyedFile* f = m_context.file(QString::fromLatin1(entry->file->label));
    return f ? &f->buffer() : nullptr;
}

QVariant FormEngine::value(const QString& name) const
{
    if (RecordBuffer* b = bufferOf(name))
        return b->value(name);
    return m_names.value(name.toUpper());
}

bool FormEngine::setValue(const QString& name, const QVariant& v)
{
    if (RecordBuffer* b = bufferOf(name))
        return b->setValue(name, v);
    m_names.insert(name.toUpper(), v);
    return true;
}

void FormEngine::setEmbeddedList(int list, FormEmbeddedList* embedded)
{
    if (list >= 0 && list < int(m_lists.size()))
        m_lists[size_t(list)] = embedded;
}

// ---------------------------------------------------------------- opening

QCoro::Task<FormOutcome> FormEngine::call(int request)
{
    if (open(request)) {
        windowOpened();
        if (!m_closed)
            co_await qCoro(this, &FormEngine::closed);
    }
    co_return outcome();
}

bool FormEngine::open(int request)
{
    m_localRequest = m_entryRequest = request;
    m_localResponse = 0;
    m_navigation = 0;
    m_added = {};
    m_closed = false;
    Memory& mem = memory(m_decl.procedure, m_file->decl());

    // One window per form procedure: a second start brings the open one
    // forward and ends at once, so its caller only refreshes.
    if (m_decl.singleInstance && request != GlobalCodes::SelectRecord && mem.openWindow &&
        mem.openWindow != this) {
        mem.openWindow->m_view.bringForward();
        m_localResponse = GlobalCodes::RequestCancelled;
        m_closed = true;
        return false;
    }

    // Every file the form uses, its own first.
    QStringList labels{m_decl.file};
    labels << m_decl.files;
    for (const FormDropDecl& d : m_decl.drops)
        labels << d.file;
    for (const FormLookupDecl& l : m_decl.lookups)
        labels << l.file;
    for (const FormListDecl& l : m_decl.lists)
        labels << l.file;
    labels.removeDuplicates();
    for (const QString& label : labels)
        if (KeyedFile* f = m_context.file(label)) {
            m_opener.open(*f);
            m_opened.push_back(f);
        }

    if (request == GlobalCodes::ChangeRecord || request == GlobalCodes::DeleteRecord)
        watchRecord();
    takeSavedCopies();
    if (request == GlobalCodes::InsertRecord) {
        prime();
        takeSavedCopies();
    } else {
        // The key as read, so that the integrity update can tell a renamed
        // key and carry it to the records that use it.
        Integrity(m_context, m_opener).saveKey(m_decl.file);
    }

    if (request == GlobalCodes::DeleteRecord) {
        deleteRecord();
        return false;
    }

    if (m_decl.singleInstance && request != GlobalCodes::SelectRecord)
        mem.openWindow = this;
    m_windowOpen = true;
    m_view.openWindow();
    if (mem.position)
        m_view.moveWindow(*mem.position);
    else
        mem.position = m_view.windowPosition();
    setTitle();
    timerTick();
    return true;
}

void FormEngine::watchRecord()
{
    // Whichever window read the record (a list, a tree, a search or link
    // result, a lookup), the form reads it once more, watched: a save or a
    // delete over what another station has written since then is refused
    // with Message::ChangedElsewhere instead of overwriting it in silence.
    const Position at = m_file->position();
    if (!at.isValid())
        return;
    m_file->watch();
    m_file->reget(at);
}

void FormEngine::setTitle()
{
    if (m_localRequest == GlobalCodes::InsertRecord) {
        m_action = m_decl.addingText;
        m_title = (m_decl.titledByAction ? m_action : m_decl.title) + QStringLiteral("  (New)");
    } else {
        m_action = m_decl.changingText;
        QString shown = value(m_decl.titleField).toString().trimmed();
        if (m_decl.titleFullWidth)
            if (const std::optional<NameEntry> entry =
                    NameRegistry::global(m_context.edition()).resolve(m_decl.titleField);
                entry && entry->field())
                shown = shown.leftJustified(entry->field()->size);
        m_title = (m_decl.titledByAction ? m_action : m_decl.title) + QStringLiteral("  (") +
                  shown + u')';
    }
}

void FormEngine::windowOpened()
{
    fillDropLists();
    if (m_closed)
        return;
    takeToolbar();
    for (size_t i = 0; i < m_decl.lists.size(); ++i)
        if (m_decl.lists[i].takesToolbar)
            giveToolbarToList(int(i));
    refresh();
    m_view.recordShown();
    if (!m_fields.empty())
        m_view.focusField(0);
}

void FormEngine::takeSavedCopies()
{
    *m_saved = m_file->buffer();
}

void FormEngine::prime()
{
    // Back to the blank record the caller prepared (its range field set),
    // then the form's own primed fields.
    m_file->buffer() = *m_saved;
    for (const QString& f : m_decl.primeToday)
        setValue(f, clock::today());
    if (m_decl.prime)
        m_decl.prime(*this);
}

// ---------------------------------------------------------------- refresh

void FormEngine::refresh()
{
    if (m_accepting || m_closed)
        return;
    displayLookups();
    for (FormEmbeddedList* l : m_lists)
        if (l)
            l->formRefreshed();
    selectDropEntries();
    m_view.redisplay();
}

void FormEngine::displayLookups()
{
    for (const FormLookupDecl& l : m_decl.lookups) {
        KeyedFile* related = m_context.file(l.file);
        if (!related)
            continue;
        related->buffer().setValue(l.keyField, value(l.coded));
        if (related->get(l.key) != NoError)
            related->buffer().clear();
    }
}

void FormEngine::fillDropLists()
{
    for (size_t i = 0; i < m_decl.drops.size(); ++i) {
        const FormDropDecl& d = m_decl.drops[i];
        std::vector<FormDropEntry>& entries = m_dropEntries[i];
        entries.clear();
        KeyedFile* f = m_context.file(d.file);
        if (!f)
            continue;
        // Reading the whole file passes through its buffer; what the form
        // shows of that file is put back afterwards.
        const RecordBuffer kept = f->buffer();
        View view(*f, d.key);
        QString filterError;
        if (!d.filter.isEmpty() && !view.setFilter(d.filter, &m_bindings, &filterError))
            m_opener.messages().show(Message::ViewOpenError, {}, {},
                                     ErrorState(NoError, filterError));
        ErrorCode rc = NoError;
        for (bool repaired = false;; repaired = true) {
            entries.clear();
            rc = view.set();
            while (rc == NoError) {
                rc = view.next();
                if (rc != NoError)
                    break;
                FormDropEntry e;
                for (qsizetype c = 0; c < d.columns.size(); ++c) {
                    const QVariant v = f->buffer().value(d.columns[c]);
                    const QString picture = d.pictures.value(c);
                    e.columns << (picture.isEmpty() ? v.toString() : Picture::format(picture, v));
                }
                e.value = f->buffer().value(d.value);
                if (d.colours)
                    e.colours = d.colours(f->buffer());
                entries.push_back(std::move(e));
            }
            if (rc != KeysMustBeRebuilt || repaired)
                break;
            m_opener.repair(*f); // the list met damage: read it again once repaired
        }
        const ErrorCode readError = f->errorCode();
        const QString name = f->name();
        f->buffer() = kept;
        if (rc != RecordNotAvailable) {
            m_opener.messages().show(Message::RecordRetrievalError, name, {},
                                     ErrorState(readError, f->errorText()));
            finish();
            return;
        }
        if (d.sortByFirstColumn)
            std::stable_sort(
                entries.begin(), entries.end(), [](const FormDropEntry& a, const FormDropEntry& b) {
                    return a.columns.value(0).compare(b.columns.value(0), Qt::CaseInsensitive) < 0;
                });
        if (!d.follows.isEmpty())
            setValue(d.variable, value(d.follows));
        if (d.showsTarget && value(d.variable).toString().trimmed().isEmpty()) {
            const QString target = value(d.target).toString().trimmed();
            for (const FormDropEntry& e : entries)
                if (!target.isEmpty() && e.value.toString().trimmed() == target) {
                    setValue(d.variable, e.value);
                    break;
                }
        }
        if (entries.empty())
            setValue(d.variable, QString());
        else if (value(d.variable).toString().trimmed().isEmpty())
            setValue(d.variable, entries.front().value);
    }
    selectDropEntries();
}

void FormEngine::selectDropEntries()
{
    for (size_t i = 0; i < m_decl.drops.size(); ++i) {
        const FormDropDecl& d = m_decl.drops[i];
        if (!d.follows.isEmpty())
            setValue(d.variable, value(d.follows));
        const QString v = value(d.variable).toString().trimmed();
        const auto& entries = m_dropEntries[i];
        int found = -1;
        for (size_t e = 0; e < entries.size() && found < 0; ++e)
            if (entries[e].value.toString().trimmed() == v)
                found = int(e);
        if (found < 0 && d.firstWhenUnmatched && !entries.empty())
            found = 0;
        m_dropSelection[i] = found;
    }
}

// ---------------------------------------------------------------- fields

QString FormEngine::displayText(int index) const
{
    const FormFieldDecl& f = field(index);
    const QVariant v = value(f.field);
    switch (f.control) {
    case FormControl::Entry:
        return f.picture.isEmpty() ? v.toString() : Picture::format(f.picture, v);
    case FormControl::Memo:
    case FormControl::Image:
        return v.toString();
    case FormControl::Check:
        return isTicked(index) ? f.ticked : QString();
    case FormControl::Drop: {
        const int sel = f.drop >= 0 ? m_dropSelection[size_t(f.drop)] : -1;
        return sel >= 0 ? m_dropEntries[size_t(f.drop)][size_t(sel)].columns.value(0) : QString();
    }
    }
    return {};
}

int FormEngine::fieldCapacity(int index) const
{
    const FormFieldDecl& f = field(index);
    int capacity = 0;
    if (const std::optional<NameEntry> entry =
            NameRegistry::global(m_context.edition()).resolve(f.field)) {
        if (const FieldDecl* d = entry->field();
            d && (d->type == FieldType::String || d->type == FieldType::CString))
            capacity = d->type == FieldType::CString ? d->size - 1 : d->size;
        else if (const MemoDecl* m = entry->memo())
            capacity = m->maxLength;
    }
    if (f.control == FormControl::Entry && !f.picture.isEmpty()) {
        const int shown = Picture::width(f.picture);
        if (shown > 0 && (capacity == 0 || shown < capacity))
            capacity = shown;
    }
    return std::max(capacity, 0);
}

QString FormEngine::lockedReason(int index) const
{
    const FormFieldDecl& f = field(index);
    const std::optional<NameEntry> entry =
        NameRegistry::global(m_context.edition()).resolve(f.field);
    if (!entry || !entry->field() || !entry->field()->secret)
        return {};
    const RecordBuffer* b = bufferOf(f.field);
    if (b && b->isLocked(entry->index))
        return QStringLiteral("Locked: this password was stored with another key, or changed "
                              "outside the program");
    if (!FieldCipher::hasKey())
        return QStringLiteral("Locked: the key for passwords is not on this computer");
    return {};
}

bool FormEngine::isTicked(int index) const
{
    return !value(field(index).field).toString().trimmed().isEmpty();
}

bool FormEngine::readInput(int index, bool quiet, bool* changed)
{
    const FormFieldDecl& f = field(index);
    // A locked field takes nothing in: its record keeps the value it holds.
    if (f.readOnly || isLocked(index))
        return true;
    const QVariant input = m_view.fieldInput(index);
    switch (f.control) {
    case FormControl::Entry: {
        const QString text = input.toString();
        // What the control shows unchanged is the value already held; only
        // an edit is read back through the picture.
        if (text == displayText(index))
            break;
        PictureParse parsed;
        if (f.picture.isEmpty()) {
            parsed.ok = true;
            parsed.value = text;
        } else {
            parsed = Picture::parse(f.picture, text);
        }
        // A number the picture takes may still have more digits than its field.
        if (parsed.ok && !setValue(f.field, parsed.value)) {
            parsed.ok = false;
            parsed.error = QStringLiteral("\"%1\" does not fit this field").arg(text.trimmed());
        }
        // What is typed into a masked entry never shows in a message.
        if (!parsed.ok && f.masked)
            parsed.error = QStringLiteral("The entry does not fit this field");
        if (!parsed.ok) {
            if (changed)
                *changed = true;
            if (!quiet) {
                // Refused: the control keeps what was typed and the focus.
                m_view.beep();
                m_opener.messages().presenter().present(
                    {QStringLiteral("Invalid Entry"),
                     withoutAmpersand(f.prompt) + u'|' + parsed.error, MessageIcon::Information,
                     ButtonOk, ButtonOk});
                m_view.focusField(index);
            }
            return false;
        }
        break;
    }
    case FormControl::Memo:
        if (input.toString() != value(f.field).toString())
            setValue(f.field, input.toString());
        break;
    case FormControl::Check:
        if (input.toBool() != isTicked(index))
            setValue(f.field, input.toBool() ? f.ticked : QString());
        break;
    case FormControl::Drop: {
        if (f.drop < 0)
            break;
        const int entry = input.toInt();
        const auto& entries = m_dropEntries[size_t(f.drop)];
        if (entry < 0 || entry >= int(entries.size()))
            break;
        const FormDropDecl& d = m_decl.drops[size_t(f.drop)];
        // A list that only shows an entry (the field's own value, or the first
        // entry when none matches) stores nothing until the user picks one.
        const bool showsOnly = d.showsTarget || d.firstWhenUnmatched;
        if (entry == m_dropSelection[size_t(f.drop)] && (quiet || (showsOnly && !m_dropPicked)))
            break;
        // Choosing an entry copies its value into the field the list serves.
        m_dropSelection[size_t(f.drop)] = entry;
        setValue(d.variable, entries[size_t(entry)].value);
        setValue(d.target, entries[size_t(entry)].value);
        break;
    }
    case FormControl::Image:
        // Shows a file; takes nothing in.
        return true;
    }
    // The record holds what the control showed: from now on the control
    // shows the record again, whatever a save or another station puts there.
    m_view.fieldRead(index);
    return true;
}

bool FormEngine::fieldAccepted(int index)
{
    if (m_closed || index < 0 || index >= fieldCount())
        return false;
    if (!readInput(index, false))
        return false;
    refresh();
    if (field(index).refreshesImages)
        m_view.showImages();
    return true;
}

void FormEngine::dropChosen(int index, int entry)
{
    Q_UNUSED(entry);
    // A pick stores its entry even when the list showed it already.
    m_dropPicked = true;
    fieldAccepted(index);
    m_dropPicked = false;
}

bool FormEngine::recordChanged() const
{
    return m_file->buffer() != *m_saved;
}

// ---------------------------------------------------------------- saving

void FormEngine::okPressed()
{
    if (m_closed)
        return;
    for (FormEmbeddedList* l : m_lists)
        if (l)
            l->updateBuffers();
    if (m_localRequest == GlobalCodes::InsertRecord || m_localRequest == GlobalCodes::ChangeRecord)
        acceptAll();
    else
        completed();
}

void FormEngine::acceptAll()
{
    // Each field's own acceptance, in tab order, as if the user had
    // completed it; a refused value stops the sequence with the focus on it.
    m_accepting = true;
    for (int i = 0; i < fieldCount(); ++i)
        if (!readInput(i, false)) {
            m_accepting = false;
            m_navigation = 0;
            return;
        }
    m_accepting = false;
    completed();
}

int FormEngine::blankKeyField() const
{
    // A new record is stored under its primary key: one whose key fields on
    // the form are all blank would be a record no list can tell apart.
    const FileDecl& decl = m_file->decl();
    const KeyDecl* key = decl.key(m_decl.primaryKey);
    if (!key)
        return -1;
    int first = -1;
    for (const char* component : key->components) {
        const QString name = decl.fullName(component);
        if (!value(name).toString().trimmed().isEmpty())
            return -1;
        for (int i = 0; i < fieldCount() && first < 0; ++i)
            if (field(i).field.compare(name, Qt::CaseInsensitive) == 0 && !field(i).readOnly)
                first = i;
    }
    return first;
}

void FormEngine::completed()
{
    if (m_localRequest == GlobalCodes::InsertRecord)
        if (const int blank = blankKeyField(); blank >= 0) {
            m_view.beep();
            m_opener.messages().presenter().present(
                {QStringLiteral("Invalid Entry"),
                 withoutAmpersand(field(blank).prompt) +
                     QStringLiteral("|A new record needs this field: fill it in before saving."),
                 MessageIcon::Information, ButtonOk, ButtonOk});
            m_navigation = 0;
            m_view.focusField(blank);
            return;
        }
    memory(m_decl.procedure, m_file->decl()).history = m_file->buffer();
    m_recallAll = false;
    const bool writes = m_localRequest == GlobalCodes::InsertRecord ||
                        (m_localRequest == GlobalCodes::ChangeRecord && recordChanged());
    if (writes && m_decl.checkBeforeWrite) {
        const QString warning = m_decl.checkBeforeWrite(*this);
        if (!warning.isEmpty() && m_opener.messages().presenter().present(
                                      {m_decl.title, warning, MessageIcon::Warning,
                                       ButtonYes | ButtonNo, ButtonNo}) != ButtonYes) {
            stayOpen();
            return;
        }
    }
    if (writes && g_writeObserver)
        g_writeObserver(m_file->buffer(), *m_saved);
    if (m_localRequest == GlobalCodes::InsertRecord)
        saveInsert();
    else if (m_localRequest == GlobalCodes::ChangeRecord)
        saveChange();
    else
        finish();
}

void FormEngine::stayOpen()
{
    m_navigation = 0;
    refresh();
    if (!m_fields.empty())
        m_view.focusField(0);
}

bool FormEngine::addRecord()
{
    StandardMessages& messages = m_opener.messages();
    // The records its links name are checked in the add's own transaction.
    const Integrity::AddResult added = Integrity(m_context, m_opener).addRecord(m_decl.file);
    if (added.result == Integrity::Result::Done) {
        RecordWrites::instance().tell(m_decl.file);
        if (m_decl.afterWrite)
            m_decl.afterWrite(*this, true);
        return true;
    }
    if (added.result == Integrity::Result::Failed) { // shown already
        m_file->clearCurrent();
        stayOpen();
        return false;
    }
    const ErrorState error(added.refused, m_file->errorText());
    // The record in the buffer is a new one: no stored record, also not the
    // one this form added last, is left out of the clash test.
    m_file->clearCurrent();
    if (added.refused == DuplicateKey && m_file->duplicate(m_decl.primaryKey))
        messages.show(Message::DuplicateKeyError, m_decl.primaryKey);
    else
        messages.show(Message::RecordInsertError, {}, {}, error);
    stayOpen();
    return false;
}

void FormEngine::saveInsert()
{
    if (!addRecord())
        return;
    // A save made because the window closes ends the form: no further
    // record is offered.
    const int answer = m_closing ? ButtonNo : m_opener.messages().show(Message::RecordAdded);
    // The answer says whether another record follows in this window;
    // either way the caller is not to open a further insert.
    m_navigation = 0;
    if (answer == ButtonYes) {
        m_added = m_file->position();
        // The next record is a new one: the one just added is no longer
        // the form's current record.
        m_file->clearCurrent();
        prime();
        takeSavedCopies();
        stayOpen();
        m_view.recordShown();
        return;
    }
    m_localResponse = GlobalCodes::RequestCompleted;
    finish();
}

Integrity::Result FormEngine::writeChange()
{
    if (Relations::parentRule(m_decl.file, m_context.edition()))
        return Integrity(m_context, m_opener).updateRecord(m_decl.file, true);
    // A file no other file refers to is written as it is, still watched.
    const Position at = m_file->position();
    const ErrorCode rc = m_file->put();
    if (rc == NoError)
        return Integrity::Result::Done;
    if (rc == RecordNotAvailable)
        return Integrity::Result::RemovedElsewhere;
    if (rc == ChangedByOther) {
        m_file->watch();
        if (m_file->reget(at) == RecordNotAvailable)
            return Integrity::Result::RemovedElsewhere;
        m_opener.messages().show(Message::ChangedElsewhere);
        return Integrity::Result::ChangedElsewhere;
    }
    m_opener.messages().show(Message::UpdateOperationError, m_file->name(), {},
                             ErrorState(rc, m_file->errorText()));
    return Integrity::Result::Failed;
}

Integrity::Result FormEngine::removeRecord()
{
    if (Relations::parentRule(m_decl.file, m_context.edition()))
        return Integrity(m_context, m_opener).deleteRecord(m_decl.file);
    const ErrorCode rc = m_file->remove();
    if (rc == ChangedByOther) {
        m_opener.messages().show(Message::ChangedElsewhere);
        return Integrity::Result::ChangedElsewhere;
    }
    if (rc != NoError)
        m_opener.messages().show(Message::DeleteOperationError, m_file->name(), {},
                                 ErrorState(rc, m_file->errorText()));
    return rc == NoError ? Integrity::Result::Done : Integrity::Result::Failed;
}

void FormEngine::saveChange()
{
    StandardMessages& messages = m_opener.messages();
    for (;;) {
        m_localResponse = GlobalCodes::RequestCancelled;
        m_view.setWaitCursor(true);
        const bool changed = recordChanged();
        const Integrity::Result rc = changed ? writeChange() : Integrity::Result::Done;
        m_view.setWaitCursor(false);
        if (rc == Integrity::Result::Done) {
            if (changed)
                RecordWrites::instance().tell(m_decl.file);
            if (changed && m_decl.afterWrite)
                m_decl.afterWrite(*this, false);
            // A move without a change writes nothing and leaves "cancelled".
            if (changed || m_navigation == 0)
                m_localResponse = GlobalCodes::RequestCompleted;
            finish();
            return;
        }
        if (rc == Integrity::Result::Failed) {
            const int answer = messages.show(Message::RetryChange);
            if (answer == ButtonYes)
                continue;
            if (answer == ButtonNo) {
                finish();
                return;
            }
        }
        if (rc == Integrity::Result::RemovedElsewhere) {
            removedElsewhere();
            return;
        }
        if (rc == Integrity::Result::ParentGone) {
            // Shown already: the lists offer what is there now to pick from.
            fillDropLists();
            if (!m_closed)
                stayOpen();
            return;
        }
        if (rc == Integrity::Result::ChangedElsewhere) {
            // The record as read is now the other station's version: a
            // rename from here on is a rename of that.
            Integrity(m_context, m_opener).saveKey(m_decl.file);
            m_recallAll = true;
        }
        // Cancelled, or another station changed the record: every control
        // shows what the buffer now holds and the user's values stay
        // recallable.
        stayOpen();
        return;
    }
}

void FormEngine::removedElsewhere()
{
    // One message that says what happened and offers the way on: the
    // user's record added anew, or the form closed.
    const int answer = m_opener.messages().presenter().present(
        {QStringLiteral("Record Was Deleted"),
         QStringLiteral("This record was deleted by another station.|Do you want to add it "
                        "again?"),
         MessageIcon::Warning, ButtonYes | ButtonNo, ButtonYes});
    if (answer != ButtonYes) {
        m_navigation = 0;
        m_localResponse = GlobalCodes::RequestCancelled;
        finish();
        return;
    }
    // From here on the form inserts what the user has written.
    m_localRequest = GlobalCodes::InsertRecord;
    m_file->clearCurrent();
    setTitle();
    notifyBrowseButtonsChanged();
    emit toolbarChanged();
    if (!addRecord())
        return;
    m_localResponse = GlobalCodes::RequestCompleted;
    finish();
}

void FormEngine::deleteRecord()
{
    StandardMessages& messages = m_opener.messages();
    if (messages.show(Message::ConfirmDelete) == ButtonOk) {
        m_localResponse = GlobalCodes::RequestCancelled;
        for (;;) {
            m_view.setWaitCursor(true);
            const Integrity::Result rc = removeRecord();
            m_view.setWaitCursor(false);
            if (rc == Integrity::Result::Done) {
                RecordWrites::instance().tell(m_decl.file);
                m_localResponse = GlobalCodes::RequestCompleted;
                break;
            }
            // Another station changed or replaced the record since it was
            // shown: the delete was for the version the user saw, so it ends
            // here and the list shows the other station's version.
            if (rc == Integrity::Result::ChangedElsewhere)
                break;
            if (messages.show(Message::RetryDelete) != ButtonYes)
                break;
        }
    }
    finish();
}

// ---------------------------------------------------------------- closing

void FormEngine::cancelPressed()
{
    if (m_closed)
        return;
    for (FormEmbeddedList* l : m_lists)
        if (l)
            l->updateBuffers();
    m_navigation = 0;
    closeRequested();
}

bool FormEngine::closeRequested()
{
    if (m_closed)
        return true;
    m_stayOpen = false;
    if (m_localResponse == GlobalCodes::RequestCompleted) {
        finish();
        return true;
    }
    if (m_localRequest == GlobalCodes::InsertRecord ||
        m_localRequest == GlobalCodes::ChangeRecord) {
        // What the controls hold counts, accepted or not.
        bool unreadable = false;
        m_accepting = true;
        for (int i = 0; i < fieldCount(); ++i)
            readInput(i, true, &unreadable);
        m_accepting = false;
        if (unreadable || recordChanged()) {
            const int answer = m_opener.messages().show(Message::SaveChanges);
            if (answer == ButtonYes) {
                m_closing = true;
                okPressed();
                m_closing = false;
                return m_closed;
            }
            if (answer == ButtonCancel) {
                m_stayOpen = true;
                if (!m_fields.empty())
                    m_view.focusField(0);
                return false;
            }
        }
    }
    // Records were added in this call: the caller positions on the last.
    if (m_added.isValid()) {
        m_localResponse = GlobalCodes::RequestCompleted;
        m_file->reget(m_added);
    }
    finish();
    return true;
}

void FormEngine::finish()
{
    if (m_closed)
        return;
    m_closed = true;
    // The embedded lists read the files this form opened: they end first.
    for (FormEmbeddedList* l : m_lists)
        if (l)
            l->closing();
    for (KeyedFile* f : m_opened)
        m_opener.close(*f);
    m_opened.clear();
    Memory& mem = memory(m_decl.procedure, m_file->decl());
    if (mem.openWindow == this)
        mem.openWindow = nullptr;
    setBrowseButtonsListener({});
    if (m_windowOpen) {
        m_windowOpen = false;
        m_view.closeWindow();
    }
    emit closed();
}

FormOutcome FormEngine::outcome() const
{
    return {m_localResponse == 0 ? int(GlobalCodes::RequestCancelled) : m_localResponse,
            m_navigation};
}

// ---------------------------------------------------------------- history, buttons

void FormEngine::historyKey()
{
    const int f = m_view.focusedField();
    if (f < 0 || f >= fieldCount() || !(field(f).history || m_recallAll) || field(f).readOnly ||
        isLocked(f))
        return;
    const FormFieldDecl& d = field(f);
    if (!m_file->buffer().value(d.field).isValid())
        return; // only the form's own record has a history
    const RecordBuffer& history = memory(m_decl.procedure, m_file->decl()).history;
    // A locked value recalls nothing.
    if (const int i = history.decl().fieldIndex(d.field.mid(d.field.indexOf(u':') + 1));
        i >= 0 && history.isLocked(i))
        return;
    setValue(d.field, history.value(d.field));
    refresh();
    m_view.redisplayField(f);
    m_view.focusField(f);
}

QCoro::Task<> FormEngine::calendarPressed(int index)
{
    if (m_closed || index < 0 || index >= fieldCount())
        co_return;
    const QString name = field(index).field;
    const qint32 date = co_await m_view.pickDate(index, value(name).toInt());
    if (m_closed)
        co_return;
    setValue(name, date);
    refresh();
    m_view.redisplayField(index);
}

void FormEngine::fileButtonPressed(int index)
{
    if (m_closed || index < 0 || index >= fieldCount())
        return;
    const QString name = field(index).field;
    const std::optional<QString> chosen = m_view.chooseFile(
        QStringLiteral("Choose a File"), value(name).toString(), QStringLiteral("All Files|*.*"));
    if (!chosen)
        return;
    setValue(name, *chosen);
    refresh();
    m_view.redisplayField(index);
    m_view.showImages();
}

void FormEngine::buttonPressed(int button)
{
    if (m_closed || button < 0 || button >= int(m_decl.buttons.size()))
        return;
    // The action sees the highlighted row of every embedded list.
    for (FormEmbeddedList* l : m_lists)
        if (l)
            l->updateBuffers();
    const FormButtonDecl& b = m_decl.buttons[size_t(button)];
    if (b.action)
        b.action(*this);
    if (!b.starts.isEmpty())
        emit startRequested(b.starts);
    refresh();
}

void FormEngine::tabSelected(int tab)
{
    if (m_closed)
        return;
    if (m_decl.retakeToolbarOnFirstTab && tab == 0) {
        takeToolbar();
    } else if (tab >= 0 && tab < int(m_decl.tabs.size())) {
        const int list = m_decl.tabs[size_t(tab)].list;
        if (list >= 0 && list < int(m_decl.lists.size()) && m_decl.lists[size_t(list)].takesToolbar)
            giveToolbarToList(list);
    }
    refresh();
    m_view.showImages();
}

void FormEngine::gainFocus()
{
    refresh();
}

void FormEngine::windowMoved(const QPoint& position)
{
    memory(m_decl.procedure, m_file->decl()).position = position;
}

void FormEngine::timerTick()
{
    const qint32 today = clock::today();
    m_status[0] = clock::dayName(clock::weekday(today)) + QStringLiteral(", ") +
                  Picture::format(QStringLiteral("D4"), today);
    m_status[1] = Picture::format(QStringLiteral("T3"), clock::timeOfDay());
    m_view.statusChanged();
}

QString FormEngine::statusText(int part) const
{
    return m_status[part == 2 ? 1 : 0];
}

// ---------------------------------------------------------------- toolbar

void FormEngine::takeToolbar()
{
    m_toolbarMode = 1;
    m_toolbarList = -1;
    notifyBrowseButtonsChanged();
    emit toolbarChanged();
}

void FormEngine::giveToolbarToList(int list)
{
    if (list < 0 || list >= int(m_lists.size()) || !m_lists[size_t(list)])
        return;
    m_toolbarMode = 2;
    m_toolbarList = list;
    notifyBrowseButtonsChanged();
    emit toolbarChanged();
}

bool FormEngine::isBrowseButtonEnabled(int id) const
{
    if (m_toolbarMode == 2 && m_toolbarList >= 0)
        return m_lists[size_t(m_toolbarList)]->isBrowseButtonEnabled(id);
    if (m_closed || !m_windowOpen)
        return false;
    switch (id) {
    case InsertButton:
    case NextRecordButton:
    case PreviousValueButton:
        return true;
    case LastPageButton:
    case FirstPageButton:
    case NextPageButton:
    case PriorPageButton:
    case PriorRecordButton:
        return m_localRequest == GlobalCodes::ChangeRecord;
    case HelpButton:
        return m_decl.hasHelp;
    default:
        return false;
    }
}

QString FormEngine::browseButtonText(int id) const
{
    if (m_toolbarMode == 2 && m_toolbarList >= 0)
        return m_lists[size_t(m_toolbarList)]->browseButtonText(id);
    if (m_localRequest == GlobalCodes::InsertRecord)
        return id == InsertButton || id == NextRecordButton
                   ? QStringLiteral("Save record and add another")
                   : QString();
    switch (id) {
    case InsertButton:
        return QStringLiteral("Save this record and add a new one");
    case LastPageButton:
        return QStringLiteral("Save changes and go to last record");
    case FirstPageButton:
        return QStringLiteral("Save changes and go to first record");
    case NextPageButton:
        return QStringLiteral("Save changes and page down to record");
    case PriorPageButton:
        return QStringLiteral("Save changes and page up to record");
    case NextRecordButton:
        return QStringLiteral("Save changes and go to next record");
    case PriorRecordButton:
        return QStringLiteral("Save changes and go to previous record");
    default:
        return {};
    }
}

void FormEngine::browseButtonPressed(int id)
{
    if (m_toolbarMode == 2 && m_toolbarList >= 0) {
        m_lists[size_t(m_toolbarList)]->browseButtonPressed(id);
        return;
    }
    if (!isBrowseButtonEnabled(id))
        return;
    switch (id) {
    case InsertButton:
    case LastPageButton:
    case FirstPageButton:
    case NextPageButton:
    case PriorPageButton:
    case NextRecordButton:
    case PriorRecordButton:
        m_navigation = id;
        okPressed();
        break;
    case PreviousValueButton:
        historyKey();
        break;
    case HelpButton:
        m_view.help();
        break;
    default:
        break;
    }
}

} // namespace koral
