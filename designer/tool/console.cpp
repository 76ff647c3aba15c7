/*
 * Sends the tool's text to stdout or stderr through the C streams, masking registered secrets on
 * the way. The printing functions read the one list that addSecret fills, so a secret must be
 * added before the first text that may contain it. Output is flushed on each call, and
 * outputWritten reports afterwards whether stdout took it.
 */
#include "console.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QStringList &secrets()
{
    static QStringList list;
    return list;
}

QString withoutSecrets(const QString &text)
{
    QString out = text;
    for (const QString &secret : std::as_const(secrets()))
        out.replace(secret, QStringLiteral("***"));
    return out;
}

} // namespace

void addSecret(const QString &secret)
{
    // An empty secret would match between all characters and fill the text with asterisks.
    if (!secret.isEmpty() && !secrets().contains(secret))
        secrets().append(secret);
}

void printOut(const QString &shown)
{
    // Masking precedes slicing, so a secret cannot hide across two slices.
    const QString text = secrets().isEmpty() ? shown : withoutSecrets(shown);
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

void printOutBytes(const QByteArray &shown)
{
    QByteArray bytes = shown;
    for (const QString &secret : std::as_const(secrets()))
        bytes.replace(secret.toUtf8(), "***");
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

bool outputWritten()
{
    // The error flag stays set after an earlier failed write, even if this flush succeeds.
    if (fflush(stdout) == 0 && !ferror(stdout))
        return true;
    printError(QStringLiteral("cannot write the output: ") +
               QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

void printError(const QString &message)
{
    fprintf(stderr, "formproject: %s\n", withoutSecrets(message).toLocal8Bit().constData());
    fflush(stderr);
}
