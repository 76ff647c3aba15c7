#include "console.h"

#include <algorithm>
#include <cstdio>

void printOut(const QString &text)
{
    // Converted in slices, so that a long text costs no whole converted
    // copy; a slice never ends between the two halves of a character.
    constexpr qsizetype slice = 16 * 1024;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(slice, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            --n;
        const QByteArray bytes = QStringView(text).mid(at, n).toLocal8Bit();
        fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        at += n;
    }
    fflush(stdout);
}

void printOutBytes(const QByteArray &bytes)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

void printError(const QString &message)
{
    fprintf(stderr, "formproject: %s\n", message.toLocal8Bit().constData());
    fflush(stderr);
}
