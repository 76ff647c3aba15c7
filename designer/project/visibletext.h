// Text from a file or a database server shown in a one-line message: what a
// terminal or a log would act on, or could not show, is escaped.
//
//   visibleText(QStringLiteral("a\nb")) == QStringLiteral("a\\u000ab")
#ifndef FORMPROJECT_VISIBLETEXT_H
#define FORMPROJECT_VISIBLETEXT_H

#include <QString>

// text with each control character below U+0020, each UTF-16 surrogate half
// (so also a character beyond U+FFFF) and U+FFFE/U+FFFF written as \uXXXX;
// everything else as it stands.
QString visibleText(const QString &text);

#endif
