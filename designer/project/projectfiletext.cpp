#include "projectfiletext.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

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

namespace {

// Encodes text in the locale's encoding and writes it in slices, so that a
// large project costs no encoded copy of its whole text (the encoder sizes
// its output for the worst case, three bytes a character). A slice never
// ends between the two halves of a character, and each is encoded on its
// own, so that a half without its other half is an error wherever it
// stands, the end of the text included. False when a character cannot be
// encoded or a write fails.
bool writeEncoded(QIODevice &file, const QString &text)
{
    constexpr qsizetype slice = 64 * 1024;
    QStringEncoder encode(QStringConverter::System, QStringConverter::Flag::Stateless);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(slice, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate() &&
            text.at(at + n).isLowSurrogate())
            --n;
        const QByteArray bytes = encode(QStringView(text).mid(at, n));
        if (encode.hasError() || file.write(bytes) != bytes.size())
            return false;
        at += n;
    }
    return true;
}

} // namespace

bool writeProjectFileText(const QString &fileName, const QString &text)
{
    // Replacing the file by a rename would get past its write protection.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isWritable())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() renames the copy into place even when flushing it failed (a
    // full disk leaves an empty file), and ignores a failing sync, where a
    // file system that allocates late reports a full disk: check both here.
    // A text the encoding cannot hold fails the same way: the file is left
    // as it was.
    if (!writeEncoded(file, text) || !file.flush() || file.error() != QFileDevice::NoError ||
        ::fsync(file.handle()) != 0) {
        file.cancelWriting(); // the destructor drops the unfinished copy
        return false;
    }
    return file.commit();
}
