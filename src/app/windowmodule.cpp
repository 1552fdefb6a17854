#include "app/windowmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace windowmodule {

namespace {

void* g_Module = nullptr;

std::string ExecutableDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    const std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void* OpenModule(const char* file, const char* what, std::string* error)
{
    const std::string dir = ExecutableDir();
    if (dir.empty()) {
        *error = std::string("cannot tell where the program is: ") + std::strerror(errno);
        return nullptr;
    }
    // A build folder holds the module next to the program; an installed
    // tree in the private folder under its library folder.
    const std::vector<std::string> places = {
        dir + "/" + file,
        dir + "/" TAVREL32_WINDOW_MODULE_DIR "/" + file,
    };
    for (const std::string& path : places) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Its own copy of everything it links stays its own: nothing of
        // this executable is seen by it, nor its symbols by later modules.
        // Bound lazily, as a linked program is: binding the whole window
        // program up front costs every start ~4 ms, and the module is
        // linked with --no-undefined against the libraries it names.
        void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            *error = why ? why : "cannot load " + path;
        }
        return module;
    }
    *error = std::string(what) + " " + file + " is neither in " + dir + " nor in " +
             places[1].substr(0, places[1].rfind('/'));
    return nullptr;
}

namespace {

bool Load(std::string* error)
{
    if (!g_Module)
        g_Module = OpenModule(TAVREL32_WINDOW_MODULE, "the window module", error);
    return g_Module != nullptr;
}

} // namespace

void* Entry(const char* name, std::string* error)
{
    if (!Load(error))
        return nullptr;
    dlerror();
    void* entry = dlsym(g_Module, name);
    if (!entry) {
        const char* why = dlerror();
        *error = why ? why : std::string(name) + " is missing from the window module";
    }
    return entry;
}

int RunWindowProgram(int argc, char** argv)
{
    std::string error;
    auto* main = EntryAs<decltype(Tavrel32WindowMain)>("Tavrel32WindowMain", &error);
    if (!main) {
        std::fprintf(stderr, "tavrel32: cannot load the window program: %s\n", error.c_str());
        return 1;
    }
    return main(argc, argv);
}

} // namespace windowmodule
