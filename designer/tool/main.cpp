// formproject: the project model of the form designer as a command-line
// host. The program itself needs Qt Core alone; the commands, with the
// project model and the GUI libraries behind it, are loaded only when the
// command line asks for more than the version, since loading those costs a
// short run more than all its work.
#include "commandline.h"
#include "console.h"
#include "toolmain.h"

#include <cstring>

#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        printOut(QStringLiteral("formproject " FORMPROJECT_VERSION "\n"));
        return outputWritten() ? ExitSuccess : ExitFailure;
    }
    // Found beside the model, through the program's own run path, and
    // global, as a library the program linked would be.
    void *commands = dlopen(FORMPROJECT_COMMANDS_MODULE, RTLD_LAZY | RTLD_GLOBAL);
    auto *run =
        commands
            ? reinterpret_cast<decltype(&formproject_run)>(dlsym(commands, FORMPROJECT_RUN_SYMBOL))
            : nullptr;
    if (!run) {
        printError(QStringLiteral("cannot load the commands: ") +
                   QString::fromLocal8Bit(dlerror()));
        return ExitFailure;
    }
    return run(argc, argv);
}
