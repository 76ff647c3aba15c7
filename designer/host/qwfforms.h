// The designer's map of open forms: each open form's top-level widget to
// the path of its form file. Null while the designer keeps no such map.
#ifndef DESIGNERHOST_QWFFORMS_H
#define DESIGNERHOST_QWFFORMS_H

#include <QMap>
#include <QString>

class QWidget;

extern QMap<QWidget *, QString> *qwf_forms;

#endif
