// The JSON stream against QJsonDocument's indented form, byte for byte: the
// tool's --json output was that form, and scripts may compare it as text.
#include "jsonstream.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {

// Writes value through the stream, members in QJsonObject's own order.
void streamValue(JsonStream &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        out.beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            out.key(it.key());
            streamValue(out, it.value());
        }
        out.endObject();
        break;
    }
    case QJsonValue::Array:
        out.beginArray();
        for (const QJsonValue &element : value.toArray())
            streamValue(out, element);
        out.endArray();
        break;
    case QJsonValue::String:
        out.value(value.toString());
        break;
    case QJsonValue::Bool:
        out.value(value.toBool());
        break;
    case QJsonValue::Double:
        out.value(value.toInteger());
        break;
    default:
        out.nullValue();
    }
}

QByteArray streamed(const QJsonObject &object)
{
    QByteArray text;
    int pieces = 0;
    JsonStream out([&](const QByteArray &piece) {
        text += piece;
        ++pieces;
    });
    streamValue(out, object);
    out.finish();
    EXPECT_GE(pieces, 1);
    return text;
}

// Every ASCII control character, the characters JSON escapes by name, DEL,
// and characters of two, three and four UTF-8 bytes.
QString awkwardText()
{
    QString s;
    for (char16_t c = 0; c < 0x20; ++c)
        s += QChar(c);
    s += QStringLiteral("\"\\/\x7f plain é € ") + QString::fromUtf8("\xf0\x9f\x98\x80");
    return s;
}

// A string of these UTF-16 units, as they stand, paired or not.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s += QChar(u);
    return s;
}

// Each character that stops a run of plain ones, at every place of the
// first three blocks of eight units that the stream copies at once.
QJsonArray stopsEverywhere()
{
    QJsonArray a;
    for (const char16_t stop : {u'"', u'\\', u'\x1f', u'\x7f', u'\x80', u'\xe9', u'\xd83d'})
        for (int at = 0; at < 24; ++at)
            a.append(QString(at, QLatin1Char('a')) + QChar(stop) +
                     QString(23 - at, QLatin1Char('b')));
    return a;
}

struct DocumentCase
{
    const char *name;
    QJsonObject document;
};

void PrintTo(const DocumentCase &c, std::ostream *os)
{
    // A long document is cut: its start tells the rows apart.
    const QByteArray json = QJsonDocument(c.document).toJson(QJsonDocument::Compact);
    *os << c.name << ": " << json.left(96).toStdString();
    if (json.size() > 96)
        *os << "... (" << json.size() << " bytes)";
}

class JsonStreamTest : public ::testing::TestWithParam<DocumentCase>
{
};

TEST_P(JsonStreamTest, WritesWhatQJsonDocumentWrites)
{
    const QJsonObject &document = GetParam().document;
    const QByteArray expected = QJsonDocument(document).toJson(QJsonDocument::Indented);
    EXPECT_EQ(streamed(document).toStdString(), expected.toStdString());
}

QJsonArray manyNames(int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QStringLiteral("src/module%1.cpp").arg(i));
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JsonStreamTest,
    ::testing::Values(DocumentCase{"emptyObject", {}},
                      DocumentCase{"emptyContainersNested",
                                   {{"a", QJsonArray()},
                                    {"b", QJsonObject()},
                                    {"c", QJsonArray{QJsonArray(), QJsonObject()}},
                                    {"d", QJsonObject{{"e", QJsonObject()}}}}},
                      DocumentCase{"scalars",
                                   {{"t", true},
                                    {"f", false},
                                    {"n", QJsonValue()},
                                    {"zero", 0},
                                    {"minusOne", -1},
                                    {"port", 65535},
                                    {"empty", QString(QLatin1String(""))}}},
                      DocumentCase{"awkwardStrings",
                                   {{"value", awkwardText()},
                                    {awkwardText(), QJsonArray{awkwardText(), QJsonValue()}}}},
                      // Halves of a pair alone, between ASCII, escapes and other
                      // characters, and at the end of a string.
                      DocumentCase{"loneSurrogates",
                                   {{"high", units({'a', 0xd83d, '"', 'b', 0xd83d})},
                                    {"low", units({0xde00, 0xe9, 0xde00, '\n'})},
                                    {"reversed", units({0xde00, 0xd83d, 0x20ac})}}},
                      DocumentCase{"stopsEverywhere", {{"names", stopsEverywhere()}}},
                      // Larger than the stream's pieces, so that it is handed over in parts.
                      DocumentCase{"longList", {{"sources", manyNames(20000)}}}),
    [](const ::testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

// The report writes a map's members in QMap order; that must be the order
// QJsonObject gave them, non-ASCII keys included.
TEST(JsonStreamKeys, QMapOrderIsQJsonObjectOrder)
{
    const QStringList keys = {
        QStringLiteral("win32"), QStringLiteral("(all)"), QStringLiteral("Unix"),
        QStringLiteral("é"),     QStringLiteral("€"),     QString::fromUtf8("\xf0\x9f\x98\x80"),
        QString(QChar(0xe000)),  QStringLiteral("a b"),   QStringLiteral("")};
    QMap<QString, QString> map;
    QJsonObject object;
    for (const QString &k : keys) {
        map.insert(k, k);
        object.insert(k, k);
    }
    EXPECT_EQ(map.keys(), object.keys());
}

} // namespace
