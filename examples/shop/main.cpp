/*
 * Shows the main form and returns the event loop's exit status.
 */
#include <QApplication>

#include "mainform.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MainForm form;
    form.show();
    return app.exec();
}
