/*
 * Keeps one form's file name, open window and modified flags, and writes the form file. Everything
 * beyond name and project sits in a State made on the first real change, so readers treat a
 * missing State as the defaults, and setters do not create one just to store a default. An open
 * window and its form file point at each other: FormWindow registers itself through
 * setFormWindow(), and close() or the window's destructor takes it out again.
 */
#include "formfile.h"

#include "formwindow.h"
#include "memberpool.h"
#include "project.h"
#include "replacefile.h"

#include <QFileInfo>
#include <QPointer>

namespace {

const char fakeFormName[] = "qt_fakewindow";

// The smallest form file that the designer reads back: a named, empty form.
QByteArray minimalForm(const QString &className)
{
    // Escaping keeps a name such as a&b from breaking the XML.
    return "<!DOCTYPE UI><UI version=\"3.3\" stdsetdef=\"1\">\n<class>" +
           className.toHtmlEscaped().toUtf8() +
           "</class>\n<widget class=\"QWidget\">\n    <property name=\"name\">\n"
           "        <cstring>" +
           className.toHtmlEscaped().toUtf8() +
           "</cstring>\n    </property>\n</widget>\n<layoutdefaults spacing=\"6\" "
           "margin=\"11\"/>\n</UI>\n";
}

} // namespace

// The initial values must match what the readers return without a State: closeAllowed is true
// here, and close() returns true when there is none.
struct FormFile::State
{
    bool temp = false;
    QPointer<FormWindow> fw;
    bool closeAllowed = true;
    bool formModified = false;
    bool codeModified = false;
    int writes = 0;
    QString extraSource;
};

FormFile::FormFile(const QString &fileName, bool temp, Project *project, const char *name)
    : QObject(nullptr), fn(fileName), pro(project)
{
    if (temp)
        state().temp = true;
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (pro)
        pro->addFormFile(this);
}

// Defined where State is complete, which unique_ptr needs in order to delete it.
FormFile::~FormFile() = default;

void *FormFile::operator new(std::size_t size)
{
    return memberPool<FormFile>().allocate(size);
}

void FormFile::operator delete(void *p, std::size_t size) noexcept
{
    memberPool<FormFile>().release(p, size);
}

FormFile::State &FormFile::state()
{
    if (!st)
        st = std::make_unique<State>();
    return *st;
}

bool FormFile::isTemp() const
{
    return st && st->temp;
}

void FormFile::setCloseAllowed(bool allowed)
{
    // Only a refusal differs from the default. Once a State exists, true must be stored too, to
    // lift an earlier refusal.
    if (!allowed || st)
        state().closeAllowed = allowed;
}

int FormFile::writeCount() const
{
    return st ? st->writes : 0;
}

QString FormFile::code() const
{
    return st ? st->extraSource : QString();
}

void FormFile::setCode(const QString &code)
{
    if (!code.isNull() || st)
        state().extraSource = code;
}

QString FormFile::absFileName() const
{
    return pro ? pro->makeAbsolute(fn) : QFileInfo(fn).absoluteFilePath();
}

void FormFile::setFormWindow(FormWindow *window)
{
    if (window || st)
        state().fw = window;
}

bool FormFile::close()
{
    if (!st)
        return true;
    if (!st->closeAllowed)
        return false;
    if (FormWindow *window = st->fw) {
        // Cleared first, so that the window's destructor no longer finds itself registered here
        // and leaves this object alone.
        st->fw = nullptr;
        delete window;
    }
    return true;
}

bool FormFile::isModified(int who) const
{
    if (!st)
        return false;
    switch (who) {
    case 1:
        return st->formModified;
    case 2:
        return st->codeModified;
    default:
        return st->formModified || st->codeModified;
    }
}

void FormFile::setModified(bool modified, int who)
{
    if (!modified && !st)
        return;
    // who is a bit mask: 3 sets both flags, while 1 leaves the source flag as it was.
    if (who & 1)
        state().formModified = modified;
    if (who & 2)
        state().codeModified = modified;
}

bool FormFile::save(bool, bool ignoreModified)
{
    if (!ignoreModified && !isModified(3))
        return true;
    // The user's file keeps its owner, group and mode, also when root saves it.
    if (!replaceFile(absFileName(), minimalForm(QFileInfo(fn).baseName()), nullptr))
        return false;
    // Reached only after a successful write; a failed one returns earlier with the modified flags
    // still set, so a later save tries again.
    ++state().writes;
    setModified(false);
    return true;
}

bool FormFile::isFakeForm() const
{
    return objectName() == QLatin1String(fakeFormName);
}

FormWindow *FormFile::formWindow() const
{
    return st ? st->fw.data() : nullptr;
}
