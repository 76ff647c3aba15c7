// The designer's workspace: an MDI area that, like the workspace of old,
// turns a form window reparented into it into a window of its own once the
// pending child-inserted events are delivered.
#ifndef DESIGNERHOST_WORKSPACE_H
#define DESIGNERHOST_WORKSPACE_H

#include "project_host.h"

#include <QEvent>
#include <QMdiArea>

class Workspace : public QMdiArea
{
    Q_OBJECT
public:
    // The posted event type that asks the workspace to frame new children;
    // QCoreApplication::sendPostedEvents(workspace, ChildInsertedEvent)
    // delivers it at once.
    static constexpr QEvent::Type ChildInsertedEvent = workspaceChildInsertedEvent;

    explicit Workspace(QWidget *parent = nullptr);

    // The widgets of the workspace's windows, in window order.
    QWidgetList windowList() const;

protected:
    void childEvent(QChildEvent *event) override;
    bool event(QEvent *event) override;

private:
    void frameNewChildren();
    bool framePending = false;
};

#endif
