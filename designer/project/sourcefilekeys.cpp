#include "sourcefilekeys.h"

#include <algorithm>
#include <functional>

namespace {

// Pointers of unrelated objects order only through std::less.
bool before(const SourceFile *a, const SourceFile *b)
{
    return std::less<const SourceFile *>()(a, b);
}

} // namespace

void SourceFileKeys::insert(const SourceFile *file, const QString &key)
{
    entries_.push_back({file, keyIndex(key), ++nextOrder_});
}

quint32 SourceFileKeys::keyIndex(const QString &key)
{
    // A load inserts one string for many files: the one it is tells at once.
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (keys_.at(i).constData() == key.constData() && keys_.at(i).size() == key.size())
            return quint32(i);
    qsizetype index = keys_.indexOf(key);
    if (index < 0) {
        index = keys_.size();
        keys_.append(key);
    }
    return quint32(index);
}

void SourceFileKeys::remove(const SourceFile *file)
{
    if (const Entry *entry = find(file))
        entries_.erase(entries_.begin() + (entry - entries_.data()));
    sortedCount_ = entries_.size();
}

QString SourceFileKeys::value(const SourceFile *file) const
{
    const Entry *entry = find(file);
    return entry ? keys_.at(entry->key) : QString();
}

void SourceFileKeys::reserveMore(qsizetype n)
{
    entries_.reserve(entries_.size() + size_t(n));
}

void SourceFileKeys::sort() const
{
    if (sortedCount_ == entries_.size())
        return;
    const auto byFileThenOrder = [](const Entry &a, const Entry &b) {
        return before(a.file, b.file) || (a.file == b.file && a.order < b.order);
    };
    // Files made one after the other mostly lie in ascending order already.
    if (!std::is_sorted(entries_.begin(), entries_.end(), byFileThenOrder))
        std::sort(entries_.begin(), entries_.end(), byFileThenOrder);
    // Of the entries of one file, the last is the newest.
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (kept > 0 && entries_[kept - 1].file == entries_[i].file)
            --kept;
        entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
    // Everything sorted is older than what comes next.
    for (Entry &entry : entries_)
        entry.order = 0;
    nextOrder_ = 0;
    sortedCount_ = kept;
}

const SourceFileKeys::Entry *SourceFileKeys::find(const SourceFile *file) const
{
    sort();
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), file,
        [](const Entry &entry, const SourceFile *wanted) { return before(entry.file, wanted); });
    return it != entries_.end() && it->file == file ? &*it : nullptr;
}
