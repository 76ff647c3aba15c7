#include "formfile.h"

#include "formwindow.h"
#include "project.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const char fakeFormName[] = "qt_fakewindow";

// The smallest form file that the designer reads back: a named, empty form.
QByteArray minimalForm(const QString &className)
{
    return "<!DOCTYPE UI><UI version=\"3.3\" stdsetdef=\"1\">\n<class>" +
           className.toHtmlEscaped().toUtf8() +
           "</class>\n<widget class=\"QWidget\">\n    <property name=\"name\">\n"
           "        <cstring>" +
           className.toHtmlEscaped().toUtf8() +
           "</cstring>\n    </property>\n</widget>\n<layoutdefaults spacing=\"6\" "
           "margin=\"11\"/>\n</UI>\n";
}

} // namespace

FormFile::FormFile(const QString &fileName, bool temp, Project *project, const char *name)
    : QObject(nullptr), fn(fileName), temp(temp), pro(project)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (pro)
        pro->addFormFile(this);
}

FormFile::~FormFile() = default;

QString FormFile::absFileName() const
{
    return pro ? pro->makeAbsolute(fn) : QFileInfo(fn).absoluteFilePath();
}

void FormFile::setFormWindow(FormWindow *window)
{
    fw = window;
}

bool FormFile::close()
{
    if (!closeAllowed)
        return false;
    if (FormWindow *window = fw) {
        fw = nullptr;
        delete window;
    }
    return true;
}

bool FormFile::isModified(int who) const
{
    switch (who) {
    case 1:
        return formModified;
    case 2:
        return codeModified;
    default:
        return formModified || codeModified;
    }
}

void FormFile::setModified(bool modified, int who)
{
    if (who & 1)
        formModified = modified;
    if (who & 2)
        codeModified = modified;
}

bool FormFile::save(bool, bool ignoreModified)
{
    if (!ignoreModified && !isModified(3))
        return true;
    const QString path = absFileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = minimalForm(QFileInfo(fn).baseName());
    if (file.write(data) != data.size() || !file.commit())
        return false;
    ++writes;
    setModified(false);
    return true;
}

bool FormFile::isFakeForm() const
{
    return objectName() == QLatin1String(fakeFormName);
}

FormWindow *FormFile::formWindow() const
{
    return fw;
}
