// Running the helper tools, "halvoctl list" and "fgconsole", from a program
// that its caller must not steer: through /bin/sh, with a trusted search
// path and no other environment, default signal handling, /dev/null as
// input and none of our descriptors besides standard error.
//
// exec is what the console checks call; run_shell_command and
// read_command_output are its inner steps, which take the shell, the
// environment or the stream, so that tests and fuzz targets can drive them.
#ifndef ORV_SAKGUARD_HELPERCOMMAND_H
#define ORV_SAKGUARD_HELPERCOMMAND_H

#include <QString>

#include <cstdio>

// Runs cmd through /bin/sh and returns its standard output, read in pieces
// of at most 127 bytes, each taken as Latin-1 up to its first NUL. The helper
// gets the trusted search path orv_sak::kTrustedSearchPath and no other
// environment, /dev/null as standard input, our standard error, and none of
// our other descriptors. Its exit status is ignored. Returns "ERROR" when
// the command cannot be started. Blocks until the command's output ends.
QString exec(const char *cmd);

namespace orv_sak {

// The only search path a helper tool is looked up in: the caller of a
// privileged program must not choose which program answers for the console.
inline constexpr char kTrustedSearchPath[] = "/opt/orvale/bin:/usr/sbin:/usr/bin:/sbin:/bin";
inline constexpr char kShell[] = "/bin/sh";
inline constexpr char kExecFailure[] = "ERROR";
inline constexpr int kExecBufferSize = 128;

// Appends what stream gives, in exec's pieces, until end of file or error.
QString read_command_output(std::FILE *stream);

// exec with the shell and the helper's environment given: envp is the whole
// environment of the child. Returns "ERROR" when shell cannot be started.
QString run_shell_command(const char *shell, const char *cmd, const char *const envp[]);

} // namespace orv_sak

#endif // ORV_SAKGUARD_HELPERCOMMAND_H
