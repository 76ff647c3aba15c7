// Project::save(): saving a project's files and its project file. A file
// that exists is edited where it stands: only the statements of a key whose
// value changed are rewritten, and a key the file lacks is added to the
// block the writer keeps at its top.
#include "project.h"

#include "connectionschange_p.h"
#include "languageinterface.h"
#include "pixmapcollection.h"
#include "project_host.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "replacefile.h"
#include "statements.h"

#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QLatin1String nameSeparator(" \\\n\t");

// names spelled for the file; a name that no spelling lets the file hold
// stays as it is, and the first of them goes to *unspellable (when empty).
QStringList spelledNames(const QStringList &names, QString *unspellable)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names) {
        QString spelled;
        if (!spelledWord(name, &spelled)) {
            if (unspellable->isEmpty())
                *unspellable = name;
            spelled = name;
        }
        out.append(spelled);
    }
    return out;
}

// A list statement: head, the names one per line, and an empty line.
QString listStatement(const QString &head, const QStringList &names)
{
    qsizetype size = head.size() + 2;
    for (const QString &name : names)
        size += name.size() + nameSeparator.size();
    QString text;
    text.reserve(size);
    text += head;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += nameSeparator;
        text += names.at(i);
    }
    text += QLatin1String("\n\n");
    return text;
}

// The words of a value as the file would spell them.
QStringList wordsOf(const QString &value)
{
    const ProjectStatements index(QStringLiteral("V = ") + value, {QStringLiteral("V")});
    QStringList words;
    index.values(QStringLiteral("V"), QString(), &words, nullptr, true);
    return words;
}

QString cannotHold(const QString &name)
{
    return QStringLiteral("cannot write %1: the file cannot hold this name").arg(name);
}

const char buildDirectories[] = "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n"
                                "  OBJECTS_DIR = .obj\n}\n\n";

} // namespace

// One key of the project file as the model holds it.
struct Project::FileSlot
{
    QStringList variables; // the statements it reads: FORMS and INTERFACES for the forms
    QString scope;         // "" or a platform scope
    bool single = false;   // one value, written with "="
    // Its values are names: read without quotes, compared as paths, and
    // spelled for the file when written.
    bool names = false;
    QStringList wanted; // its values, as names or as spelled
    QString fresh;      // the statement for a file without the key, with "\n" line ends
    int rank = 0;       // its place in the block the writer writes
    // A name among wanted that no spelling lets the file hold; empty when
    // there is none.
    QString unspellable;
    // For a setting, its value as one text: words that do not close their
    // quotes split apart differently once joined.
    QString setting;
    // For a list of names, the head of its fresh statement, which
    // freshStatement() spells only when a save writes it: spelled for every
    // save, it cost as much as the edit itself. Its unspellable is then
    // found there too.
    QString listHead;
};

namespace {

// The statement for a file without slot's key, with "\n" line ends, and in
// *unspellable the first of its values that no spelling lets the file hold.
QString freshStatement(const Project::FileSlot &slot, QString *unspellable)
{
    *unspellable = slot.unspellable;
    if (slot.listHead.isEmpty() || slot.wanted.isEmpty())
        return slot.fresh;
    return listStatement(slot.listHead, spelledNames(slot.wanted, unspellable));
}

} // namespace

QList<Project::FileSlot> Project::fileSlots(LanguageInterface *iface)
{
    QList<FileSlot> fileKeys;
    const auto add = [&](FileSlot slot) { fileKeys.append(std::move(slot)); };

    add({{QStringLiteral("TEMPLATE")},
         QString(),
         true,
         false,
         {templateName_},
         QLatin1String("TEMPLATE\t= ") + templateName_ + QLatin1Char('\n'),
         0,
         QString(),
         QString(),
         QString()});
    add({{QStringLiteral("LANGUAGE")},
         QString(),
         true,
         false,
         {language_},
         QLatin1String("LANGUAGE\t= ") + language_ + QLatin1String("\n\n"),
         1,
         QString(),
         QString(),
         QString()});

    int rank = 10;
    const QStringList memberKeys = memberListKeywords();
    QStringList sourceKeys;
    if (iface)
        iface->sourceKeys(sourceKeys);
    for (const ScopedSetting &setting : scopedSettings()) {
        const QMap<QString, QString> &map = this->*setting.values;
        for (const QString &scope : platformScopes()) {
            ++rank;
            // With a language plug-in the unscoped file lists are its
            // source files, and a list it has no keyword for is not the
            // model's to write.
            const bool fileList = scope == allScope && memberKeys.contains(setting.keyword);
            if (fileList && iface && !listsNotRead_.contains(setting.keyword))
                continue;
            QString value = map.value(scope);
            // Files added since under a keyword read as a setting join it.
            QString unspellable;
            if (fileList && iface) {
                QStringList names;
                for (SourceFile *sf : qAsConst(sourceFiles_))
                    if (sourceFileKeys_.value(sf) == setting.keyword)
                        names.append(makeRelative(projectHost().fileName(sf)));
                for (const QString &spelled : spelledNames(names, &unspellable))
                    value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + spelled;
            }
            value.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString key = statementKey(scope, setting.keyword);
            FileSlot slot{{setting.keyword},
                          scope == allScope ? QString() : scope,
                          false,
                          false,
                          wordsOf(value),
                          QString(),
                          rank,
                          unspellable,
                          value,
                          QString()};
            if (!value.isEmpty())
                slot.fresh =
                    key +
                    (assignedKeys_.contains(key) ? QLatin1String("\t= ") : QLatin1String("\t+= ")) +
                    value + QLatin1String("\n\n");
            add(slot);
        }
    }

    rank = 100;
    if (iface) {
        QMap<QString, QStringList> byKey;
        for (const QString &key : qAsConst(sourceKeys))
            byKey[key];
        // Each file's list is found first and the lists are sized exactly
        // before they are filled: grown a name at a time, they would hold
        // up to twice the room at the save's peak.
        std::vector<QStringList *> lists;
        lists.reserve(size_t(sourceFiles_.size()));
        // A map, whose entries stay where they are as others are added:
        // count points into it.
        QMap<const QStringList *, qsizetype> counts;
        // Files of one keyword mostly follow each other: its list is looked
        // up again only when the keyword changes.
        QString lastKey;
        QStringList *names = nullptr;
        qsizetype *count = nullptr;
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            // A file stays under the keyword it was read from, whatever its
            // extension; only new ones are placed by it.
            QString key = sourceFileKeys_.value(sf);
            if (key.isEmpty())
                key = iface->sourceKeyOf(QFileInfo(projectHost().fileName(sf)).completeSuffix());
            if (!names || key != lastKey) {
                names = &byKey[key];
                count = &counts[names];
                lastKey = key;
            }
            lists.push_back(names);
            ++*count;
        }
        for (QStringList &list : byKey)
            list.reserve(counts.value(&list));
        for (qsizetype i = 0; i < sourceFiles_.size(); ++i)
            lists[size_t(i)]->append(makeRelative(projectHost().fileName(sourceFiles_.at(i))));
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            if (listsNotRead_.contains(it.key()))
                continue;
            FileSlot slot{
                {it.key()}, QString(), false,     true,      it.value(),
                QString(),  ++rank,    QString(), QString(), it.key() + QLatin1String("\t+= ")};
            add(slot);
        }
    }

    QStringList forms;
    forms.reserve(formFiles_.size());
    for (FormFile *ff : qAsConst(formFiles_))
        forms.append(projectHost().fileName(ff));
    FileSlot formSlot{formKeywords, QString(),
                      false,        true,
                      forms,        QString(),
                      200,          QString(),
                      QString(),    formKeywords.first() + QLatin1String("\t= ")};
    add(formSlot);

    QStringList images;
    // An image the file named is written as it named it: made relative
    // again, a name outside the project's directory would turn into a path
    // of this machine.
    for (const PixmapCollection::Pixmap &p : pixmapCollection_->pixmaps())
        images.append(imageNames_.value(p.absname, makeRelative(p.absname)));
    FileSlot imageSlot{{QStringLiteral("IMAGES")},
                       QString(),
                       false,
                       true,
                       images,
                       QString(),
                       201,
                       QString(),
                       QString(),
                       QStringLiteral("IMAGES\t= ")};
    add(imageSlot);

    FileSlot db{{QStringLiteral("DBFILE")},
                QString(),
                true,
                true,
                {},
                QString(),
                202,
                QString(),
                QString(),
                QString()};
    if (!databaseDescription_.isEmpty()) {
        db.wanted = QStringList{databaseDescription_};
        db.fresh = QLatin1String("DBFILE\t= ") + spelledNames(db.wanted, &db.unspellable).first() +
                   QLatin1Char('\n');
    }
    add(db);

    rank = 300;
    for (const QString &key : qAsConst(customSettingKeys_)) {
        const QString value = customSettings_.value(key);
        FileSlot slot{{key},     QString(), true,      false,     {},
                      QString(), ++rank,    QString(), QString(), QString()};
        if (!value.isEmpty()) {
            slot.wanted = QStringList{value};
            slot.fresh = key + QLatin1String("\t= ") + value + QLatin1Char('\n');
        }
        add(slot);
    }
    return fileKeys;
}

namespace {

// What one save does to the text of the project file.
class FileEdit
{
public:
    // index is the index of text for variables.
    FileEdit(const QString &text, std::shared_ptr<const ProjectStatements> index,
             const QStringList &variables, std::function<QString(const QString &)> pathKey)
        : text_(text), index_(std::move(index)), lineEnd_(index_->lineEnd()), variables_(variables),
          pathKey_(std::move(pathKey))
    {
    }

    // Adds the edits of slot; false when it cannot be done soundly, with
    // refusal() saying why.
    bool edit(const Project::FileSlot &slot);
    const Project::EditRefusal &refusal() const { return refusal_; }
    // Whether the edits change the text.
    bool changes() const { return !edits_.isEmpty() || !fresh_.isEmpty(); }
    // The text with the edits made, the new keys in the writer's block. The
    // edit lets go of its index first: the index of a large file is as large
    // as the text, and no longer needed. No other edit can be made after it.
    EditedText result();

private:
    // Where a new key goes in a file the writer laid out: before the first
    // statement of a key the writer writes after it, else after the last
    // one it writes before it, with the empty line that follows.
    qsizetype placeInBlock(const Project::FileSlot &slot) const;
    QString keyOf(const Project::FileSlot &slot, const QString &value) const
    {
        return slot.names ? pathKey_(value) : unquotedWord(value);
    }
    QList<ProjectStatement> statementsOf(const Project::FileSlot &slot) const;
    // Why an added value would not reach the build when added after position
    // from to slot's statements, naming the line; empty when it would.
    QString laterChange(const Project::FileSlot &slot, qsizetype from, const QSet<QString> &added,
                        int *line) const;
    bool refuse(int line, const QString &what)
    {
        refusal_ = {line, what};
        return false;
    }
    // Whether keeping the words read, less those removed, where they stand
    // and adding the new ones last gives the words in the order asked for:
    // a setting's order is its meaning (link order), a list of names' is not.
    bool keepsOrder(const Project::FileSlot &slot, const QStringList &read,
                    const QSet<QString> &removedKeys, const QStringList &added) const;
    // Whether anything before position at may give slot's variables a
    // value: a statement of theirs in any scope, a line that may change
    // them, or the build tool's own defaults.
    bool setsBefore(const Project::FileSlot &slot, qsizetype at) const;
    // The line of the first place after position from that reads one of
    // slot's variables (a condition, a "$$" reference), or 0: it would read
    // the edited value, which the edit did not ask for.
    int laterRead(const Project::FileSlot &slot, qsizetype from) const;
    // Whether the reference at position at only hands the value on to a
    // variable the model does not write ("files = $$SOURCES"), which then
    // follows the edit as its author meant.
    bool copiedOnly(qsizetype at) const;
    // What an edit of a list changes: the keys of the values read that go,
    // and the values wanted that are new, spelled for the file.
    struct ListChanges
    {
        QSet<QString> removedKeys;
        QStringList added;
        QSet<QString> addedKeys;
        QString firstAdded;
    };
    // False, with refusal(), when a new name cannot be spelled.
    bool listChanges(const Project::FileSlot &slot, const QStringList &read, ListChanges *changes);
    bool editList(const Project::FileSlot &slot);
    bool editSingle(const Project::FileSlot &slot);

    const QString &text_;
    std::shared_ptr<const ProjectStatements> index_;
    QString lineEnd_;       // index_->lineEnd()
    QStringList variables_; // the keys the model writes
    Project::EditRefusal refusal_;
    std::function<QString(const QString &)> pathKey_;
    QList<TextEdit> edits_;
    QList<const Project::FileSlot *> fresh_;
    struct Ranked
    {
        qsizetype begin;
        qsizetype end;
        int rank;
    };
    QList<Ranked> ranked_; // every statement of a slot, in the order of the text

public:
    void rank(const Project::FileSlot &slot)
    {
        for (const ProjectStatement &st : statementsOf(slot))
            ranked_.append({st.begin, st.end, slot.rank});
    }
    void sortRanks()
    {
        std::sort(ranked_.begin(), ranked_.end(),
                  [](const Ranked &a, const Ranked &b) { return a.begin < b.begin; });
    }
};

qsizetype FileEdit::placeInBlock(const Project::FileSlot &slot) const
{
    for (const Ranked &r : ranked_)
        if (r.rank > slot.rank)
            return r.begin;
    for (qsizetype i = ranked_.size() - 1; i >= 0; --i) {
        if (ranked_.at(i).rank < slot.rank) {
            qsizetype at = ranked_.at(i).end;
            if (at < text_.size() && text_.at(at) == QLatin1Char('\n'))
                ++at;
            else if (text_.mid(at, 2) == QLatin1String("\r\n"))
                at += 2;
            return at;
        }
    }
    return 0;
}

QList<ProjectStatement> FileEdit::statementsOf(const Project::FileSlot &slot) const
{
    QList<ProjectStatement> all;
    for (const QString &v : slot.variables)
        for (const ProjectStatement &st : index_->owned(v))
            if (st.scope == slot.scope)
                all.append(st);
    std::sort(all.begin(), all.end(), [](const ProjectStatement &a, const ProjectStatement &b) {
        return a.begin < b.begin;
    });
    return all;
}

QString opName(ProjectStatement::Operator op)
{
    switch (op) {
    case ProjectStatement::Assign:
        return QStringLiteral("=");
    case ProjectStatement::Append:
        return QStringLiteral("+=");
    case ProjectStatement::Remove:
        return QStringLiteral("-=");
    case ProjectStatement::Unique:
        return QStringLiteral("*=");
    case ProjectStatement::Replace:
        return QStringLiteral("~=");
    }
    return QString();
}

QString FileEdit::laterChange(const Project::FileSlot &slot, qsizetype from,
                              const QSet<QString> &added, int *line) const
{
    // A "-=" changes nothing added unless it names it, or may name anything.
    const auto takesAway = [&](const QStringList &values, bool literal) {
        if (!literal)
            return true;
        for (const QString &v : values)
            if (added.contains(keyOf(slot, v)))
                return true;
        return false;
    };
    for (const QString &v : slot.variables) {
        for (const ProjectStatement &st : index_->owned(v)) {
            if (st.begin < from)
                continue;
            const bool sameScope = st.scope == slot.scope;
            const bool changes =
                st.op == ProjectStatement::Replace ||
                (st.op == ProjectStatement::Remove &&
                 (slot.single || takesAway(st.values, st.literal))) ||
                (st.op == ProjectStatement::Assign && (!sameScope || slot.single)) ||
                (slot.single && sameScope);
            if (changes) {
                *line = st.line;
                const QString key = st.scope.isEmpty() ? v : st.scope + QLatin1Char(':') + v;
                return QStringLiteral("%1 is changed by %2 on a later line")
                    .arg(key, opName(st.op));
            }
        }
        for (const OtherStatement &other : index_->others()) {
            if (other.begin < from || !other.variables.contains(v))
                continue;
            const bool harmless =
                !slot.single &&
                (other.appendsOnly ||
                 (other.removesOnly && !takesAway(other.removed, other.removesLiteral)));
            if (!harmless) {
                *line = other.line;
                return QStringLiteral("%1 is set %2 on a later line").arg(v, other.reason);
            }
        }
    }
    return QString();
}

bool FileEdit::keepsOrder(const Project::FileSlot &slot, const QStringList &read,
                          const QSet<QString> &removedKeys, const QStringList &added) const
{
    QStringList after, asked;
    for (const QString &r : read)
        if (!removedKeys.contains(keyOf(slot, r)))
            after.append(keyOf(slot, r));
    for (const QString &a : added)
        after.append(keyOf(slot, a));
    for (const QString &w : slot.wanted)
        asked.append(keyOf(slot, w));
    return after == asked;
}

bool FileEdit::setsBefore(const Project::FileSlot &slot, qsizetype at) const
{
    for (const QString &v : slot.variables) {
        if (v == QLatin1String("CONFIG") || v == QLatin1String("DEFINES"))
            return true;
        for (const ProjectStatement &st : index_->owned(v))
            if (st.begin < at)
                return true;
        for (const OtherStatement &other : index_->others())
            if (other.begin < at && (other.variables.isEmpty() || other.variables.contains(v)))
                return true;
    }
    return false;
}

bool FileEdit::copiedOnly(qsizetype at) const
{
    qsizetype begin = text_.lastIndexOf(QLatin1Char('\n'), at) + 1;
    while (begin > 1) {
        const QStringView before = QStringView(text_).left(begin - 1);
        if (!before.endsWith(QLatin1Char('\\')) && !before.endsWith(QLatin1String("\\\r")))
            break;
        begin = text_.lastIndexOf(QLatin1Char('\n'), begin - 2) + 1;
    }
    const QStringView head = QStringView(text_).mid(begin, at - begin);
    qsizetype op = head.indexOf(QLatin1Char('='));
    if (op <= 0)
        return false;
    if (QStringLiteral("+-*~").contains(head.at(op - 1)))
        --op;
    QStringView name = head.left(op);
    const qsizetype cut =
        std::max(name.lastIndexOf(QLatin1Char(':')), name.lastIndexOf(QLatin1Char('{')));
    name = name.mid(cut + 1).trimmed();
    return !name.isEmpty() && !name.contains(QLatin1Char('(')) &&
           !name.contains(QLatin1Char('$')) && !variables_.contains(name.toString());
}

int FileEdit::laterRead(const Project::FileSlot &slot, qsizetype from) const
{
    const auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
    };
    qsizetype first = -1;
    for (const QString &v : slot.variables) {
        for (qsizetype at = text_.indexOf(v, from); at >= 0 && (first < 0 || at < first);
             at = text_.indexOf(v, at + v.size())) {
            const qsizetype after = at + v.size();
            if ((at > 0 && isNameChar(text_.at(at - 1))) ||
                (after < text_.size() && isNameChar(text_.at(after))))
                continue;
            const qsizetype lineStart = text_.lastIndexOf(QLatin1Char('\n'), at) + 1;
            if (QStringView(text_).mid(lineStart, at - lineStart).contains(QLatin1Char('#')))
                continue;
            const bool referenced = QStringView(text_).left(at).endsWith(QLatin1String("$$")) ||
                                    QStringView(text_).left(at).endsWith(QLatin1String("$${"));
            if (referenced && copiedOnly(at))
                continue;
            if (!referenced) {
                // The variable an assignment sets is not read by it.
                qsizetype op = after;
                while (op < text_.size() &&
                       (text_.at(op) == QLatin1Char(' ') || text_.at(op) == QLatin1Char('\t')))
                    ++op;
                if (op < text_.size() && text_.at(op) == QLatin1Char('='))
                    continue;
                if (op + 1 < text_.size() && text_.at(op + 1) == QLatin1Char('=') &&
                    QStringLiteral("+-*~").contains(text_.at(op)))
                    continue;
            }
            first = at;
        }
    }
    return first < 0 ? 0 : int(QStringView(text_).left(first).count(QLatin1Char('\n'))) + 1;
}

bool FileEdit::listChanges(const Project::FileSlot &slot, const QStringList &read,
                           ListChanges *changes)
{
    // Values written the same have one key: only those between the common
    // head and tail of the two lists need theirs, and a value of the head
    // or tail counts only when it shares its key with one between.
    const QStringList &wanted = slot.wanted;
    qsizetype head = 0;
    while (head < read.size() && head < wanted.size() && read.at(head) == wanted.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < read.size() - head && tail < wanted.size() - head &&
           read.at(read.size() - 1 - tail) == wanted.at(wanted.size() - 1 - tail))
        ++tail;
    const qsizetype readEnd = read.size() - tail;
    const qsizetype wantedEnd = wanted.size() - tail;
    if (head == readEnd && head == wantedEnd)
        return true;

    QStringList readKeys, wantedKeys; // of the values between, in their order
    QSet<QString> readBetween, wantedBetween, around;
    for (qsizetype i = head; i < readEnd; ++i) {
        readKeys.append(keyOf(slot, read.at(i)));
        readBetween.insert(readKeys.last());
    }
    for (qsizetype i = head; i < wantedEnd; ++i) {
        wantedKeys.append(keyOf(slot, wanted.at(i)));
        wantedBetween.insert(wantedKeys.last());
    }
    const auto findAround = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const QString key = keyOf(slot, read.at(i));
            if (readBetween.contains(key) || wantedBetween.contains(key))
                around.insert(key);
        }
    };
    findAround(0, head);
    findAround(readEnd, read.size());
    const auto isRead = [&](const QString &key) {
        return readBetween.contains(key) || around.contains(key);
    };
    const auto isWanted = [&](const QString &key) {
        return wantedBetween.contains(key) || around.contains(key);
    };

    // Only what qmake reads now and the project no longer has goes; words
    // of statements that a later "=" overrides stay as they are. The reader
    // leaves application objects' forms to the objects: one that none made
    // stays in the file as written.
    for (qsizetype i = head; i < readEnd; ++i) {
        const QString &key = readKeys.at(i - head);
        if (!read.at(i).startsWith(QLatin1String("__APPOBJ")) && !isWanted(key))
            changes->removedKeys.insert(key);
    }
    for (qsizetype i = head; i < wantedEnd; ++i) {
        const QString &w = wanted.at(i);
        const QString &key = wantedKeys.at(i - head);
        if (isRead(key) || changes->addedKeys.contains(key))
            continue;
        changes->addedKeys.insert(key);
        QString spelled = w;
        if (slot.names && !spelledWord(w, &spelled))
            return refuse(0, cannotHold(w));
        if (changes->firstAdded.isEmpty())
            changes->firstAdded = w;
        changes->added.append(spelled);
    }
    return true;
}

bool FileEdit::editList(const Project::FileSlot &slot)
{
    const QList<ProjectStatement> sts = statementsOf(slot);
    QStringList read;
    index_->values(slot.variables, slot.scope, &read, nullptr, !slot.names);
    if (!slot.names && read.join(QLatin1Char(' ')) == slot.setting)
        return true;
    ListChanges changes;
    if (!listChanges(slot, read, &changes))
        return false;
    const QSet<QString> &removedKeys = changes.removedKeys;
    QStringList &added = changes.added;
    QSet<QString> &addedKeys = changes.addedKeys;
    QString &firstAdded = changes.firstAdded;
    const bool rewriteAll = !slot.names && !keepsOrder(slot, read, removedKeys, added);
    if (rewriteAll) {
        added = slot.wanted;
        addedKeys.clear();
        for (const QString &w : slot.wanted)
            addedKeys.insert(keyOf(slot, w));
        if (firstAdded.isEmpty())
            firstAdded = slot.wanted.value(0);
    }
    if (added.isEmpty() && removedKeys.isEmpty())
        return true;

    const auto adds = [&sts](qsizetype i) {
        return sts.at(i).op != ProjectStatement::Remove &&
               sts.at(i).op != ProjectStatement::Replace;
    };
    // The statement the new values go to: the last one qmake reads that
    // adds, or, when the whole value is written again, the one qmake's
    // reading starts at, the last "=" (else the first that adds).
    qsizetype target = -1;
    for (qsizetype i = sts.size() - 1; i >= 0 && !added.isEmpty() && !rewriteAll; --i)
        if (adds(i)) {
            target = i;
            break;
        }
    for (qsizetype i = 0; i < sts.size() && rewriteAll; ++i)
        if (sts.at(i).op == ProjectStatement::Assign || (target < 0 && adds(i)))
            target = i;
    if (!added.isEmpty() && !slot.unspellable.isEmpty() && !slot.names)
        return refuse(0, cannotHold(slot.unspellable));
    if (!added.isEmpty()) {
        const qsizetype from = target >= 0 ? sts.at(target).end : 0;
        int line = 0;
        const QString why = laterChange(slot, from, addedKeys, &line);
        if (!why.isEmpty())
            return refuse(line, QStringLiteral("cannot add %1: %2").arg(firstAdded, why));
        if (target >= 0 && !sts.at(target).balanced)
            return refuse(sts.at(target).line,
                          QStringLiteral("cannot add %1: the quotes or calls of this statement "
                                         "do not close on its line")
                              .arg(firstAdded));
    }

    qsizetype firstChanged = -1; // past the first statement the edit changes
    QString firstRemoved;
    for (qsizetype i = 0; i < sts.size(); ++i) {
        const ProjectStatement &st = sts.at(i);
        QList<bool> keep;
        bool changed = false;
        if (st.op != ProjectStatement::Remove && st.op != ProjectStatement::Replace) {
            for (const QString &v : slot.names ? st.values : st.words) {
                const bool stays = !(rewriteAll && i >= target) &&
                                   (removedKeys.isEmpty() || !removedKeys.contains(keyOf(slot, v)));
                keep.append(stays);
                changed = changed || !stays;
                if (!stays && firstRemoved.isEmpty())
                    firstRemoved = v;
                // A value built from variables is no name the project can drop.
                if (slot.names && !stays && v.contains(QLatin1String("$$")))
                    return refuse(
                        st.line,
                        QStringLiteral("cannot remove %1: it is built from other values").arg(v));
            }
        }
        if (!changed && i != target)
            continue;
        if (!st.balanced)
            return refuse(st.line, QStringLiteral("cannot change %1: the quotes or calls of this "
                                                  "statement do not close on its line")
                                       .arg(st.variable));
        TextEdit e = index_->rewritten(st, keep, i == target ? added : QStringList());
        if (i != target && st.op == ProjectStatement::Assign && !keep.contains(true) &&
            setsBefore(slot, st.begin)) {
            // Gone, it would let an earlier value through: it stays, empty.
            QString head = text_.mid(st.begin, st.valueFrom - st.begin);
            while (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char('\t')))
                head.chop(1);
            const QString end = e.text.isEmpty() || st.lineEnd.endsWith(QLatin1Char('\n'))
                                    ? st.lineEnd
                                    : index_->lineEnd();
            e.text = head + end + e.text;
        }
        edits_.append(e);
        if (firstChanged < 0)
            firstChanged = st.end;
    }
    if (!added.isEmpty() && target < 0)
        firstChanged = 0;
    if (firstChanged >= 0) {
        if (const int line = laterRead(slot, firstChanged)) {
            const QString what = !slot.names ? QStringLiteral("set %1").arg(slot.variables.first())
                                 : added.isEmpty() ? QStringLiteral("remove %1").arg(firstRemoved)
                                                   : QStringLiteral("add %1").arg(firstAdded);
            return refuse(line, QStringLiteral("cannot %1: %2 is read on a later line")
                                    .arg(what, slot.variables.first()));
        }
    }
    if (!added.isEmpty() && target < 0)
        fresh_.append(&slot);
    return true;
}

bool FileEdit::editSingle(const Project::FileSlot &slot)
{
    const QList<ProjectStatement> sts = statementsOf(slot);
    const QString &variable = slot.variables.first();
    QStringList read;
    index_->values(variable, slot.scope, &read, nullptr, !slot.names);
    const QString value = slot.wanted.value(0);
    if (sts.isEmpty()) {
        if (slot.fresh.isEmpty())
            return true;
        if (!slot.unspellable.isEmpty())
            return refuse(0, cannotHold(slot.unspellable));
        // The two lines every save writes: as written they say what the
        // build tool assumes anyway.
        if (variable == QLatin1String("LANGUAGE") ||
            (variable == QLatin1String("TEMPLATE") && value == QLatin1String("app"))) {
            fresh_.append(&slot);
            return true;
        }
        int line = 0;
        QString why = laterChange(slot, 0, {}, &line);
        if (why.isEmpty() && (line = laterRead(slot, 0)) > 0)
            why = QStringLiteral("%1 is read on a later line").arg(variable);
        if (!why.isEmpty())
            return refuse(line, QStringLiteral("cannot set %1: %2").arg(variable, why));
        fresh_.append(&slot);
        return true;
    }
    if (read.join(QLatin1Char(' ')) == value)
        return true;
    if (slot.wanted.isEmpty() && slot.fresh.isEmpty()) {
        for (const ProjectStatement &st : sts)
            edits_.append(index_->rewritten(st, QList<bool>(st.words.size(), false), {}));
        return true;
    }
    // The last statement sets it; one that adds to it is made to assign,
    // so that the earlier ones no longer count.
    const qsizetype target = sts.size() - 1;
    const ProjectStatement::Operator op = sts.at(target).op;
    if (op == ProjectStatement::Remove || op == ProjectStatement::Replace)
        return refuse(
            sts.at(target).line,
            QStringLiteral("cannot set %1: it is changed by %2 here").arg(variable, opName(op)));
    int line = 0;
    QString why = laterChange(slot, sts.at(target).end, {}, &line);
    if (why.isEmpty() && (line = laterRead(slot, sts.at(target).end)) > 0)
        why = QStringLiteral("%1 is read on a later line").arg(variable);
    if (!why.isEmpty())
        return refuse(line, QStringLiteral("cannot set %1: %2").arg(variable, why));
    if (!sts.at(target).balanced)
        return refuse(sts.at(target).line,
                      QStringLiteral("cannot set %1: the quotes or calls of this statement do "
                                     "not close on its line")
                          .arg(variable));
    QString spelled = value;
    if (slot.names && !spelledWord(value, &spelled))
        return refuse(0, cannotHold(value));
    edits_.append(index_->withValue(sts.at(target), spelled, true));
    return true;
}

bool FileEdit::edit(const Project::FileSlot &slot)
{
    return slot.single ? editSingle(slot) : editList(slot);
}

EditedText FileEdit::result()
{
    index_.reset();
    if (edits_.isEmpty() && fresh_.isEmpty())
        return EditedText(text_);
    QList<TextEdit> edits = edits_;
    QList<const Project::FileSlot *> fresh = fresh_;
    std::stable_sort(
        fresh.begin(), fresh.end(),
        [](const Project::FileSlot *a, const Project::FileSlot *b) { return a->rank < b->rank; });
    const QString &lineEnd = lineEnd_;
    const auto inFileLineEnds = [&](QString t) {
        if (lineEnd != QLatin1String("\n"))
            t.replace(QLatin1Char('\n'), lineEnd);
        return t;
    };
    // A file the writer laid out gets each new key in its place in the
    // block; any other file gets them together at its top.
    const bool writerLaidOut = text_.startsWith(QLatin1String("TEMPLATE\t= "));
    QString top;
    for (const Project::FileSlot *slot : qAsConst(fresh)) {
        QString unspellable;
        const QString statement = freshStatement(*slot, &unspellable);
        if (!writerLaidOut) {
            top += statement;
            continue;
        }
        edits.append({placeInBlock(*slot), placeInBlock(*slot), inFileLineEnds(statement)});
    }
    if (!top.isEmpty()) {
        // The line ends the old text starts with would part the block from
        // it; a byte-order mark stays the first thing of the file.
        const qsizetype start = text_.startsWith(QChar(0xfeff)) ? 1 : 0;
        qsizetype lead = start;
        while (lead < text_.size() && text_.at(lead) == QLatin1Char('\n'))
            ++lead;
        edits.append({start, lead, inFileLineEnds(top)});
    }
    return EditedText(text_, std::move(edits));
}

} // namespace

bool Project::projectFileText(const QString *old, EditedText *text, EditRefusal *refusal)
{
    LanguageInterface *iface = languagePlugin();
    const QList<FileSlot> fileKeys = fileSlots(iface);
    if (!old) {
        // A new file: the whole block, the build directories after the settings.
        QString fresh;
        bool buildBlock = false;
        QString firstUnspellable;
        for (const FileSlot &slot : fileKeys) {
            if (slot.rank >= 100 && !buildBlock) {
                fresh += QLatin1String(buildDirectories);
                buildBlock = true;
            }
            QString unspellable;
            fresh += freshStatement(slot, &unspellable);
            if (firstUnspellable.isEmpty())
                firstUnspellable = unspellable;
        }
        if (!buildBlock)
            fresh += QLatin1String(buildDirectories);
        if (!firstUnspellable.isEmpty()) {
            *refusal = {0, cannotHold(firstUnspellable)};
            return false;
        }
        *text = EditedText(fresh);
        return true;
    }
    QStringList variables;
    for (const FileSlot &slot : fileKeys)
        variables += slot.variables;
    variables.removeDuplicates();
    FileEdit edit(*old, fileIndexFor(*old, variables), variables,
                  [this](const QString &name) { return pathKey(name); });
    for (const FileSlot &slot : fileKeys)
        edit.rank(slot);
    edit.sortRanks();
    for (const FileSlot &slot : fileKeys) {
        if (!edit.edit(slot)) {
            *refusal = edit.refusal();
            return false;
        }
    }

    // Edited, the file will no longer hold the text the kept index is of.
    if (edit.changes())
        dropFileIndex();
    *text = edit.result();
    return true;
}

void Project::keepFileIndex(const QString &text, const ProjectStatements &index, QStringList keys)
{
    fileText_ = text;
    fileIndex_ = std::make_shared<const ProjectStatements>(index);
    keys.removeDuplicates();
    keys.sort();
    fileIndexKeys_ = keys;
}

void Project::dropFileIndex()
{
    fileText_ = QString();
    fileIndex_.reset();
    fileIndexKeys_.clear();
}

std::shared_ptr<const ProjectStatements> Project::fileIndexFor(const QString &text,
                                                               const QStringList &variables)
{
    QStringList keys = variables;
    keys.removeDuplicates();
    keys.sort();
    // Compared whole, since another program may have changed the file since
    // it was read, by as little as one character or its line ends.
    if (fileIndex_ && keys == fileIndexKeys_ && sameString(text, fileText_))
        return fileIndex_;
    // One that no longer matches the file is let go before the new one is
    // made; text is held first, since it may be the kept text itself.
    const QString current = text;
    dropFileIndex();
    return std::make_shared<const ProjectStatements>(current, variables);
}

void Project::save(bool onlyProjectFile)
{
    lastSave_ = FileRecord();
    // The connections file is written beside the old one first, and both it
    // and the project file are put into place only once everything that can
    // fail has been written.
    ConnectionsChange connections;
    bool anyFileModified = false;
    if (!onlyProjectFile) {
        if (!prepareConnections(&connections))
            return;
        // The first member that fails stops the save.
        ProjectHost &host = projectHost();
        for (SourceFile *sf : qAsConst(sourceFiles_)) {
            if (!anyFileModified && host.isModified(sf))
                anyFileModified = true;
            if (!host.save(sf, false)) {
                saveFailed(FileRecord::Step::SaveMemberFile, host.fileName(sf),
                           QStringLiteral("the source file could not be written"));
                return;
            }
        }
        for (FormFile *ff : qAsConst(formFiles_)) {
            if (!anyFileModified && host.isModified(ff, 3))
                anyFileModified = true;
            if (!host.save(ff, true, false)) {
                saveFailed(FileRecord::Step::SaveMemberFile, host.fileName(ff),
                           QStringLiteral("the form could not be written"));
                return;
            }
        }
    }

    if (isDummy() || fileName_.isEmpty()) {
        if (commitConnections(&connections))
            removeDroppedConnections(&connections);
        return;
    }

    LanguageInterface *iface = languagePlugin();
    // Hands the saved temporary project back to the user's file.
    const auto handOver = [this, iface](bool modifiedFlag) {
        if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature))
            iface->saveSingleProject(makeAbsolute(fileName_), singleProjectFileName_, modifiedFlag);
    };

    if (!modified_) {
        if (!commitConnections(&connections) || !removeDroppedConnections(&connections))
            return;
        if (singleProjectMode())
            handOver(anyFileModified);
        return;
    }

    // A file that still holds the text loaded is not read into a second copy.
    QString old = fileText_;
    const bool oldFileRead = (fileIndex_ && projectFileHolds(fileName_, fileText_)) ||
                             readProjectFileText(fileName_, &old);
    EditedText text;
    EditRefusal refusal;
    if (!projectFileText(oldFileRead ? &old : nullptr, &text, &refusal)) {
        saveFailed(FileRecord::Step::RefuseEdit, fileName_, refusal.reason, refusal.line);
        return;
    }

    // --- Into place: the connections file, the project file, then the
    // removal of a connections file the project no longer names.
    FileReplacement projectFile(fileName_, projectFileExisted_ ? FileReplacement::Mode::Replace
                                                               : FileReplacement::Mode::CreateOnly);
    QString why;
    if (!writeProjectFileText(projectFile, text, &why)) {
        saveFailed(FileRecord::Step::WriteProjectFile, fileName_, why);
        return;
    }
    if (!commitConnections(&connections))
        return;
    if (!projectFile.commit()) {
        saveFailed(FileRecord::Step::WriteProjectFile, fileName_, projectFile.errorString());
        return;
    }
    projectFileExisted_ = true;
    // The index kept describes the file on disk only while the save wrote
    // its text unchanged.
    if (text.hasEdits() || text.base() != fileText_)
        dropFileIndex();
    setModified(false);
    if (removeDroppedConnections(&connections))
        removeSupersededConnections(&connections);
    if (singleProjectMode())
        handOver(true);
}

void Project::saveFailed(FileRecord::Step step, const QString &file, const QString &reason,
                         int line)
{
    lastSave_ = {step, file, line, reason};
    modified_ = true;
    QString text;
    switch (step) {
    case FileRecord::Step::WriteConnectionsFile:
    case FileRecord::Step::RemoveConnectionsFile:
        lastConnectionsSave_ = ConnectionsSave::Failed;
        connectionsSaveError_ = file + QStringLiteral(": ") + reason;
        text = QStringLiteral("Couldn't write database connections file ") + connectionsSaveError_;
        break;
    case FileRecord::Step::WriteProjectFile:
        text = QStringLiteral("Couldn't write project file ") + file;
        break;
    case FileRecord::Step::RefuseEdit:
        text = lastSave_.message();
        break;
    default:
        // A member file that fails is the host's to report; the model only
        // stops the save.
        return;
    }
    QMessageBox::warning(messageBoxParent(), QStringLiteral("Save Project Failed"), text,
                         QMessageBox::Ok);
}

const FileRecord &Project::lastLoad() const
{
    return lastLoad_;
}

const FileRecord &Project::lastSave() const
{
    return lastSave_;
}
