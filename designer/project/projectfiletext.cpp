#include "projectfiletext.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <unistd.h>

bool readProjectFileText(const QString &fileName, QString *text, QString *error)
{
    QByteArray bytes;
    QString why;
    if (readRegularFile(fileName, &bytes, &why) != RegularFileRead::Read) {
        if (error)
            *error = why;
        return false;
    }
    QStringDecoder decode(QStringConverter::System);
    QString decoded = decode(bytes);
    // A file in another 8-bit encoding would otherwise come back with its
    // other letters replaced, and the next save would write the replacement
    // over the hand-written text. Latin-1 maps every byte to a character of
    // its own, so they all survive, re-encoded in the locale's encoding.
    if (decode.hasError())
        decoded = QString::fromLatin1(bytes);
    *text = decoded;
    return true;
}

bool writeProjectFileText(const QString &fileName, const QString &text)
{
    // Replacing the file by a rename would get past its write protection.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isWritable())
        return false;
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(text);
    if (encode.hasError())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() renames the copy into place even when flushing it failed (a
    // full disk leaves an empty file), and ignores a failing sync, where a
    // file system that allocates late reports a full disk: check both here.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError || ::fsync(file.handle()) != 0) {
        file.cancelWriting(); // the destructor drops the unfinished copy
        return false;
    }
    return file.commit();
}
