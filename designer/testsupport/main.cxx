// The main() of the project model's tests: a QApplication on the offscreen
// platform, HOME in a scratch directory (a project without a main window
// works in single-project mode, under HOME), and a guard that no modal
// dialog is left waiting for an answer.
#include "modalanswerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) {
        fprintf(stderr, "cannot create a scratch HOME directory\n");
        return 2;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    ModalGuard guard;
    return RUN_ALL_TESTS();
}
