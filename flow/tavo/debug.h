// Tavo::Debug: the thread library's fatal-error report.
#ifndef TAVO_DEBUG_H
#define TAVO_DEBUG_H

namespace Tavo {

class Debug
{
public:
    // Formats like printf, writes the message and a newline to standard
    // error in one piece, and aborts the process.
    [[noreturn]] static void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace Tavo

#endif
