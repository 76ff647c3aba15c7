// The heap reserved before a large project is read.
#include "projectheap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <cstdint>

#include <malloc.h>

namespace {

// Whether the kernel may back an advised stretch with huge pages at all.
bool hugePagesOnOffer()
{
    QFile enabled(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return enabled.open(QIODevice::ReadOnly) && !enabled.readAll().contains("[never]");
}

// The VmFlags of the mapping that holds at, or an empty string.
QString mappingFlags(const void *at)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLatin1(maps.readAll()).split(QLatin1Char('\n'));
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    static const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    bool inside = false;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = range.match(line);
        if (m.hasMatch())
            inside = m.captured(1).toULongLong(nullptr, 16) <= address &&
                     address < m.captured(2).toULongLong(nullptr, 16);
        else if (inside && line.startsWith(QLatin1String("VmFlags:")))
            return line;
    }
    return {};
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

TEST(ProjectHeap, GrowsTheHeapOnceAndOffersItsStartForHugePages)
{
    if (sanitized || !hugePagesOnOffer())
        GTEST_SKIP() << "no huge pages here, or not the C library's allocator";
    const std::size_t grown = std::size_t(64) << 20;
    const std::size_t advised = std::size_t(32) << 20;
    const HeapReservation r = reserveHeap(grown, advised);
    // Read before anything else is allocated from the stretch.
    const std::size_t free = mallinfo2().keepcost;
    ASSERT_NE(r.start, nullptr);
    // Whole huge pages of the advised part, which may start inside one.
    EXPECT_GE(r.size, advised - (std::size_t(4) << 20));
    EXPECT_LE(r.size, advised);
    const char *start = static_cast<const char *>(r.start);
    EXPECT_TRUE(mappingFlags(start).contains(QLatin1String(" hg")))
        << mappingFlags(start).toStdString();
    EXPECT_TRUE(mappingFlags(start + r.size - 1).contains(QLatin1String(" hg")));
    // The rest of the growth is heap as well, in small pages.
    EXPECT_FALSE(mappingFlags(start + r.size).isEmpty());
    EXPECT_FALSE(mappingFlags(start + r.size).contains(QLatin1String(" hg")));
    // Still the heap's to hand out, not given back to the system.
    EXPECT_GE(free, grown);
}

TEST(ProjectHeap, LessThanAHugePageIsNotReserved)
{
    EXPECT_EQ(reserveHeap(std::size_t(64) << 20, 64 << 10).size, 0u);
    EXPECT_EQ(reserveHeap(64 << 10, std::size_t(64) << 20).size, 0u);
    EXPECT_EQ(reserveHeap(0, 0).size, 0u);
}

} // namespace
