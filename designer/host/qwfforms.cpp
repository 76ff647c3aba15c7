/*
 * Defines the shared pointer to the open-forms map, null at start.
 */
#include "qwfforms.h"

QMap<QWidget *, QString> *qwf_forms = nullptr;
