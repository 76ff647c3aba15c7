// formproject: the project model of the form designer as a command-line
// host. The program itself needs Qt Core alone; the commands, with the
// project model and the GUI libraries behind it, are loaded only when the
// command line asks for more than the version, since loading those costs a
// short run more than all its work.
#include "commandline.h"
#include "console.h"
#include "toolmain.h"

#include <cstring>
#include <string>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

// The commands module, by the program's own place (as the loader's $ORIGIN
// would name it): a run path would not do, since a sanitizer's runtime
// calls dlopen in the program's stead and the loader then reads its path.
std::string commandsModule()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || n == ssize_t(sizeof self))
        return {};
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + FORMPROJECT_COMMANDS_MODULE;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        printOut(QStringLiteral("formproject " FORMPROJECT_VERSION "\n"));
        return outputWritten() ? ExitSuccess : ExitFailure;
    }
    // Global, as a library the program linked would be.
    const std::string module = commandsModule();
    void *commands = module.empty() ? nullptr : dlopen(module.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    auto *run =
        commands
            ? reinterpret_cast<decltype(&formproject_run)>(dlsym(commands, FORMPROJECT_RUN_SYMBOL))
            : nullptr;
    if (!run) {
        printError(QStringLiteral("cannot load the commands: ") +
                   (module.empty() ? QStringLiteral("the program's own path is unknown")
                                   : QString::fromLocal8Bit(dlerror())));
        return ExitFailure;
    }
    return run(argc, argv);
}
