// The bytes of the tool's output, written straight into its buffers: the
// reports are mostly ASCII names, which are copied eight at a time instead
// of converted through a temporary string each.
#ifndef FORMPROJECT_TOOL_OUTPUTBYTES_H
#define FORMPROJECT_TOOL_OUTPUTBYTES_H

#include <QStringView>

// Which ASCII characters copyAscii passes over as they are.
enum class AsciiCopy {
    All,      // every one
    JsonPlain // the printable ones but '"' and '\\', which JSON escapes
};

// Copies the units of [from, end) that mode lets through, one byte each,
// to out, up to the first that it does not (or end); returns that unit's
// place. out has room for end - from bytes.
const char16_t *copyAscii(const char16_t *from, const char16_t *end, char *out, AsciiCopy mode);

// Writes the bytes of text.toLocal8Bit() (what printOut writes; UTF-8 here)
// to out, which has room for three bytes a unit, and returns the end of
// what it wrote.
char *writeLocal8Bit(char *out, QStringView text);

#endif
