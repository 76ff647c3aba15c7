// The tool behind its front door: parses the command line, prints the help
// or runs the command without a display. It is a module of its own, which
// the program loads only when it needs more than its version.
#ifndef FORMPROJECT_TOOL_TOOLMAIN_H
#define FORMPROJECT_TOOL_TOOLMAIN_H

// What the program looks the entry up by.
#define FORMPROJECT_RUN_SYMBOL "formproject_run"

// Runs the tool on the program's arguments (argv[0] its name) and returns
// its exit status; may end the process itself (see processend.h).
extern "C" int formproject_run(int argc, char **argv);

#endif
