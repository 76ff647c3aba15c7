// The keyword store of a project's source files: whatever the order in
// which files come and go, each file answers the key it was last given.
#include "sourcefilekeys.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>

#include <array>

namespace {

// Stand-ins for source files: only their addresses are stored.
std::array<double, 64> g_places;

const SourceFile *fileAt(size_t i)
{
    return reinterpret_cast<const SourceFile *>(&g_places.at(i));
}

TEST(SourceFileKeys, FilesComingInAnyOrderKeepTheirNewestKey)
{
    SourceFileKeys keys;
    const QString sources = QStringLiteral("SOURCES");
    // Descending addresses, as files made from reused memory may lie.
    keys.insert(fileAt(9), sources);
    keys.insert(fileAt(3), QStringLiteral("HEADERS"));
    keys.insert(fileAt(1), sources);
    EXPECT_EQ(str(keys.value(fileAt(3))), "HEADERS");
    // Given again once sorted, and twice before the next lookup.
    keys.insert(fileAt(3), sources);
    keys.insert(fileAt(0), QStringLiteral("HEADERS"));
    keys.insert(fileAt(0), QStringLiteral("FORMS"));
    EXPECT_EQ(str(keys.value(fileAt(3))), "SOURCES");
    EXPECT_EQ(str(keys.value(fileAt(0))), "FORMS");
    EXPECT_EQ(str(keys.value(fileAt(9))), "SOURCES");
    EXPECT_TRUE(keys.value(fileAt(2)).isNull()) << "a file never inserted has no key";
    keys.remove(fileAt(9));
    EXPECT_TRUE(keys.value(fileAt(9)).isNull()) << "a removed file has no key";
    EXPECT_EQ(str(keys.value(fileAt(1))), "SOURCES");
}

// Random inserts, removals and lookups against a hash that does the same.
TEST(SourceFileKeys, AnswersAsAHashWould)
{
    const QStringList names{QStringLiteral("SOURCES"), QStringLiteral("HEADERS"),
                            QStringLiteral("INTERFACES")};
    QRandomGenerator random(20261221);
    SourceFileKeys keys;
    QHash<const SourceFile *, QString> model;
    for (int step = 0; step < 5000; ++step) {
        const SourceFile *file = fileAt(random.bounded(int(g_places.size())));
        switch (random.bounded(3)) {
        case 0: {
            const QString key = names.at(random.bounded(int(names.size())));
            keys.insert(file, key);
            model.insert(file, key);
            break;
        }
        case 1:
            keys.remove(file);
            model.remove(file);
            break;
        default:
            ASSERT_EQ(str(keys.value(file)), str(model.value(file))) << "step " << step;
        }
    }
    for (size_t i = 0; i < g_places.size(); ++i)
        EXPECT_EQ(str(keys.value(fileAt(i))), str(model.value(fileAt(i)))) << "file " << i;
}

} // namespace
