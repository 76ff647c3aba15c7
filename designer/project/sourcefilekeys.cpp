/*
 * Stores each distinct keyword once in a list and maps every file to its position there, so a
 * lookup goes from file to number to string.
 */
#include "sourcefilekeys.h"

void SourceFileKeys::insert(const SourceFile *file, const QString &key)
{
    files_.insert(file, keyIndex(key));
}

quint32 SourceFileKeys::keyIndex(const QString &key)
{
    // A load inserts one string for many files: the one it is tells at once.
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (keys_.at(i).constData() == key.constData() && keys_.at(i).size() == key.size())
            return quint32(i);
    // Equal text in another buffer gets past the pointer test above; comparing contents here keeps
    // each keyword listed once.
    qsizetype index = keys_.indexOf(key);
    if (index < 0) {
        index = keys_.size();
        keys_.append(key);
    }
    return quint32(index);
}

void SourceFileKeys::remove(const SourceFile *file)
{
    // The keyword stays in keys_: taking it out would shift the positions other files hold.
    files_.remove(file);
}

QString SourceFileKeys::value(const SourceFile *file) const
{
    const auto it = files_.constFind(file);
    return it == files_.cend() ? QString() : keys_.at(*it);
}

void SourceFileKeys::reserveMore(qsizetype n)
{
    files_.reserve(files_.size() + n);
}
