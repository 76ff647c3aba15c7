#include "console.h"

#include <cstdio>

void printOut(const QString &text)
{
    printOutBytes(text.toLocal8Bit());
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
