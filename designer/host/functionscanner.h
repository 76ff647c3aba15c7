// Finds the top-level brace blocks of a C-like source text, for the
// language plug-ins' function lists. Internal to the host.
#ifndef DESIGNERHOST_FUNCTIONSCANNER_H
#define DESIGNERHOST_FUNCTIONSCANNER_H

#include "languageinterface.h"

#include <QList>
#include <QString>

namespace functionscanner {

// A block at brace depth 0: the text before it back to the previous ';',
// '}' or start of text (comments and preprocessor lines blanked out), and
// the positions of its braces.
struct Block
{
    QString head;
    int headStart = 0;
    int open = 0;
    int close = 0; // -1 when the block is not closed
};

QList<Block> topLevelBlocks(const QString &code);

// Splits a head that ends in a parameter list into a Function: the name
// with its parameters as the declaration, the text before the name as the
// return type. False when the head is no function head.
bool functionFromHead(const QString &code, const Block &block, LanguageInterface::Function *f);

} // namespace functionscanner

#endif
