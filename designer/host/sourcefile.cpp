/*
 * Holds one source file whose text is read on demand and whose less used data sits in a State,
 * also made on demand. While there is no State, the getters answer with its defaults, and the flag
 * setters make one just for a value that differs from them. loadText() tries the disk at most once
 * and not after setText(); save() writes the text through replaceFile().
 */
#include "sourcefile.h"

#include "memberpool.h"
#include "project.h"
#include "regularfile.h"
#include "replacefile.h"
#include "sourceeditor.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

struct SourceFile::State
{
    bool temp = false;
    QString txt;
    QString readErr;
    bool textLoaded = false;
    bool modified = false;
    bool closeAllowed = true;
    int writes = 0;
    QPointer<SourceEditor> editor;
};

SourceFile::SourceFile(const QString &fileName, bool temp, Project *project)
    : QObject(nullptr), fn(fileName), pro(project)
{
    if (temp)
        state().temp = true;
    if (pro)
        pro->addSourceFile(this);
}

SourceFile::~SourceFile()
{
    // Done in the body, while st still exists, because the editor's destructor calls back into
    // sourceEditor() and setEditor().
    if (st)
        delete st->editor.data();
}

void *SourceFile::operator new(std::size_t size)
{
    return memberPool<SourceFile>().allocate(size);
}

void SourceFile::operator delete(void *p, std::size_t size) noexcept
{
    memberPool<SourceFile>().release(p, size);
}

SourceFile::State &SourceFile::state() const
{
    if (!st)
        st = std::make_unique<State>();
    return *st;
}

bool SourceFile::isTemp() const
{
    return st && st->temp;
}

bool SourceFile::isModified() const
{
    return st && st->modified;
}

void SourceFile::setModified(bool m)
{
    if (m || st)
        state().modified = m;
}

int SourceFile::writeCount() const
{
    return st ? st->writes : 0;
}

void SourceFile::setCloseAllowed(bool allowed)
{
    if (!allowed || st)
        state().closeAllowed = allowed;
}

QString SourceFile::absFileName() const
{
    return pro ? pro->makeAbsolute(fn) : QFileInfo(fn).absoluteFilePath();
}

void SourceFile::loadText() const
{
    State &s = state();
    if (s.textLoaded)
        return;
    // Set before the read, so a failed read is not tried again.
    s.textLoaded = true;
    if (fn.isEmpty())
        return;
    QByteArray bytes;
    if (readRegularFile(absFileName(), &bytes, &s.readErr) == RegularFileRead::Read)
        s.txt = QString::fromUtf8(bytes);
}

QString SourceFile::readError() const
{
    loadText();
    // loadText() has made the state, so st is not null here.
    return st->readErr;
}

QString SourceFile::text() const
{
    loadText();
    return st->txt;
}

void SourceFile::setText(const QString &text)
{
    State &s = state();
    s.txt = text;
    // Keeps a later loadText() from putting the disk's text over this one.
    s.textLoaded = true;
    s.modified = true;
}

bool SourceFile::save(bool ignoreModified)
{
    if (!ignoreModified && !isModified())
        return true;
    // A file saved unread keeps its text, not an empty one.
    loadText();
    // The user's file keeps its owner, group and mode, also when root saves it.
    if (!replaceFile(absFileName(), st->txt.toUtf8(), nullptr))
        return false;
    ++st->writes;
    st->modified = false;
    return true;
}

bool SourceFile::close()
{
    // Without a state there is neither an editor to close nor a refusal to honour.
    if (!st)
        return true;
    if (!st->closeAllowed)
        return false;
    // The editor may be gone already; its pointer is then null and the delete does nothing.
    delete st->editor.data();
    return true;
}

SourceEditor *SourceFile::sourceEditor() const
{
    return st ? st->editor.data() : nullptr;
}

void SourceFile::setEditor(SourceEditor *e)
{
    if (e || st)
        state().editor = e;
}
