// The tool's commands, one function each. Every command that changes the
// project does so through the project's own operations and then saves it
// with save(false).
#ifndef FORMPROJECT_TOOL_COMMANDS_H
#define FORMPROJECT_TOOL_COMMANDS_H

struct Invocation;

// Runs the command of a parsed command line and returns the exit status.
// Needs a QApplication.
int runCommand(const Invocation &invocation);

#endif
