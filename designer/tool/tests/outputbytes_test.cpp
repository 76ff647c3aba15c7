// The bytes of the reports, written straight into a buffer: they must be
// those Qt's own conversion makes, wherever a run of plain characters
// stops, and nothing may be written past them.
#include "outputbytes.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s += QChar(u);
    return s;
}

TEST(WriteLocal8Bit, WritesWhatToLocal8BitWrites)
{
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    struct Case
    {
        std::string label;
        QString text;
    };
    std::vector<Case> cases = {
        {"empty", QString()},
        {"short", QStringLiteral("abc")},
        {"controlsPassAsTheyAre", QStringLiteral("\t\"\\\x01\x7f\n")},
        {"loneHalves", units({'a', 0xd83d, 'b', 0xde00, 0xde00, 0xd83d})},
        {"pairsOnly", smile.repeated(9)},
    };
    // A character of each width at every place of the first blocks, and
    // a pair across the end of each.
    for (int at = 0; at < 20; ++at) {
        const QString before(at, QLatin1Char('x'));
        const QString after(19 - at, QLatin1Char('y'));
        for (const QString &c : {QString(QChar(0x80)), QStringLiteral("é"), QStringLiteral("€"),
                                 smile, units({0xd83d}), units({0xdfff})})
            cases.push_back({"at" + std::to_string(at) + "of" + c.toUtf8().toHex().toStdString(),
                             before + c + after});
    }
    for (const Case &c : cases) {
        const qsizetype room = 3 * c.text.size();
        const char canary = char(0xa5);
        std::vector<char> buffer(size_t(room + 16), canary);
        char *const end = writeLocal8Bit(buffer.data(), c.text);
        const QByteArray expected = c.text.toLocal8Bit();
        ASSERT_LE(end - buffer.data(), room) << c.label;
        EXPECT_EQ(QByteArray(buffer.data(), end - buffer.data()).toHex().toStdString(),
                  expected.toHex().toStdString())
            << c.label;
        for (const char *p = end; p < buffer.data() + buffer.size(); ++p)
            ASSERT_EQ(*p, canary) << c.label << ": written past the end at " << p - buffer.data();
    }
}

} // namespace
