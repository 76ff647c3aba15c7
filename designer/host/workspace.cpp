#include "workspace.h"

#include "formwindow.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Shows a window's frame when the window itself is shown, as a window of the
// workspace of old did.
class FrameShower : public QObject
{
public:
    FrameShower(QWidget *window, QMdiSubWindow *frame) : QObject(window), frame(frame) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent && frame && !frame->isVisible())
            frame->show();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMdiSubWindow> frame;
};

} // namespace

Workspace::Workspace(QWidget *parent) : QMdiArea(parent) {}

QWidgetList Workspace::windowList() const
{
    QWidgetList windows;
    const QList<QMdiSubWindow *> frames = subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *frame : frames) {
        if (QWidget *w = frame->widget())
            windows.append(w);
    }
    return windows;
}

void Workspace::childEvent(QChildEvent *event)
{
    QMdiArea::childEvent(event);
    // A child reparented into the workspace is framed later, when the posted
    // event arrives: it may not be fully constructed yet.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() && !framePending) {
        framePending = true;
        QCoreApplication::postEvent(this, new QEvent(ChildInsertedEvent));
    }
}

bool Workspace::event(QEvent *event)
{
    if (event->type() == ChildInsertedEvent) {
        framePending = false;
        frameNewChildren();
        return true;
    }
    return QMdiArea::event(event);
}

void Workspace::frameNewChildren()
{
    const QObjectList kids = children();
    for (QObject *child : kids) {
        auto *window = qobject_cast<FormWindow *>(child);
        if (!window)
            continue;
        const bool wasHidden = window->isHidden();
        QMdiSubWindow *frame = addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // The frame goes when its window does.
        connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
        window->installEventFilter(new FrameShower(window, frame));
        if (!wasHidden)
            frame->show();
    }
}
