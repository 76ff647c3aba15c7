// JSON written as it is produced, in the layout of QJsonDocument's indented
// form: four spaces a level, one member or element a line, "key": value,
// an empty container as its brackets on two lines, a line end at the end.
// Nothing is held but the bytes not yet handed to the sink, so that a large
// report costs no document in memory.
//
//     JsonStream json(sink);
//     json.beginObject();
//     json.key(QStringLiteral("name"));
//     json.value(QStringLiteral("shop"));
//     json.endObject();
//     json.finish();
#ifndef FORMPROJECT_TOOL_JSONSTREAM_H
#define FORMPROJECT_TOOL_JSONSTREAM_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

class JsonStream
{
public:
    // sink receives the text in pieces, in order.
    explicit JsonStream(std::function<void(const QByteArray &)> sink);
    JsonStream(const JsonStream &) = delete;
    JsonStream &operator=(const JsonStream &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the innermost object. An object's
    // members must come in the order the caller wants them written;
    // QJsonObject's own order is by key.
    void key(const QString &name);
    // A string, or null for a null QString.
    void value(const QString &text);
    void value(bool b);
    void value(qint64 n);
    void value(int n) { value(qint64(n)); }
    void nullValue();

    // Ends the document with its line end and hands the rest to the sink.
    void finish();

private:
    // Starts an element of an array or, after key(), does nothing.
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void writeString(QStringView text);
    void flushIfLarge();

    std::function<void(const QByteArray &)> sink;
    QByteArray buffer;
    // Items written so far in each open container, innermost last.
    QList<qsizetype> counts;
    bool afterKey = false;
};

#endif
