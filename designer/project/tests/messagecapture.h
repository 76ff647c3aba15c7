// Collects the Qt debug and warning messages written while it lives:
//   MessageCapture capture;
//   project.loadConnections();
//   EXPECT_TRUE(capture.contains(QtDebugMsg, "Parse error: "));
#ifndef FORMPROJECT_TESTS_MESSAGECAPTURE_H
#define FORMPROJECT_TESTS_MESSAGECAPTURE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

// Installs a process-wide Qt message handler and keeps the type and text of what arrives, in
// order, for a test to query. Qt takes a plain function pointer, so the static handler finds its
// object through one shared static pointer. Keep one instance alive at a time, since that pointer
// holds a single object and destruction clears it.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    MessageCapture() : previous(qInstallMessageHandler(&MessageCapture::handle))
    {
        current() = this;
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    const QList<Message> &messages() const { return captured; }

    // The texts of the messages of one type, in order.
    QStringList texts(QtMsgType type) const
    {
        QStringList out;
        for (const Message &m : captured) {
            if (m.type == type)
                out.append(m.text);
        }
        return out;
    }

    // The match is a case-sensitive substring; an empty part matches any message of that type.
    bool contains(QtMsgType type, const QString &part) const
    {
        for (const Message &m : captured) {
            if (m.type == type && m.text.contains(part))
                return true;
        }
        return false;
    }

    // Everything captured, one message a line, for failure output.
    std::string dump() const
    {
        QString out;
        // The type prints as its enum number, so a warning "x" gives "1: x".
        for (const Message &m : captured)
            out += QString::number(int(m.type)) + QLatin1String(": ") + m.text + QLatin1Char('\n');
        return out.toStdString();
    }

private:
    static MessageCapture *&current()
    {
        static MessageCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Null until the constructor body runs, though the handler is already installed; such a
        // message is dropped. Nothing is forwarded to the previous handler.
        if (MessageCapture *capture = current())
            capture->captured.append({type, text});
    }

    QtMessageHandler previous;
    QList<Message> captured;
};

#endif
