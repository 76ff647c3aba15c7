// A pause at a named point of a run, for the tool's own tests of races
// between runs: with FORMPROJECT_TEST_PAUSE set to a comma-separated list of
// points and FORMPROJECT_TEST_PAUSE_FIFO to a FIFO, a run that reaches one
// of the points writes its name and a line end into the FIFO and then waits
// until something is written into it and closed again. Without the two
// variables it does nothing.
#ifndef FORMPROJECT_TOOL_TESTPAUSE_H
#define FORMPROJECT_TOOL_TESTPAUSE_H

#include <QString>

// Points: "lock-wait" (another run holds the lock), "read" (locked, before
// the project is read), "save" (before the save), and "written:NAME" (the
// file named NAME has been written beside, before it goes into place).
void testPause(const char *point);
void testPause(const QString &point);
// Pauses at "written:NAME" after every file the model writes beside.
void installTestPauses();

#endif
