// How a run of the tool ends. The system takes back a process's memory at
// once when it exits, far faster than a destructor per object can hand it
// back, so a run frees nothing on its way out unless a leak checker watches
// it: what users see of a run (its output, its files, its lock) is finished
// before that, either way.
#ifndef FORMPROJECT_TOOL_PROCESSEND_H
#define FORMPROJECT_TOOL_PROCESSEND_H

#if defined(__SANITIZE_ADDRESS__)
#define FORMPROJECT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define FORMPROJECT_LEAK_CHECKED 1
#endif
#endif

// Whether the objects of a run are destroyed before it exits: only in
// builds under AddressSanitizer, so that its leak check sees every object
// that nothing owns.
#ifdef FORMPROJECT_LEAK_CHECKED
inline constexpr bool fullTeardown = true;
#else
inline constexpr bool fullTeardown = false;
#endif

// Says that this process ends with its one command, so that the hosts it
// runs leave what they hold to the system (see ToolHost); without it, as in
// a program that runs commands in a loop, every host tears down in full.
// Does nothing where fullTeardown is true.
void leaveTeardownToExit();
bool teardownLeftToExit();

// Ends the process with status without destroying anything, once standard
// output and standard error are flushed and the database connections still
// open are closed. Call it only once teardownLeftToExit() and every file
// of the run is closed.
[[noreturn]] void endProcess(int status);

#endif
