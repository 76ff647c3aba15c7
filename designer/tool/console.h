// Where the tool's words go: results to standard output, one line per
// failure to standard error, prefixed with the program's name.
#ifndef FORMPROJECT_TOOL_CONSOLE_H
#define FORMPROJECT_TOOL_CONSOLE_H

#include <QByteArray>
#include <QString>

// Writes text to standard output as it stands (no line end is added).
void printOut(const QString &text);
void printOutBytes(const QByteArray &bytes);
// Writes "formproject: " + message + "\n" to standard error.
void printError(const QString &message);
// A text that nothing the tool prints may show, such as a password a
// server repeats in its error: printOut, printOutBytes and printError write
// "***" for it.
void addSecret(const QString &secret);
// Whether everything written to standard output reached it; when not (a
// full disk, a closed pipe), says so on standard error.
bool outputWritten();

#endif
