#include "platform/dos/dos_services.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/dos_state.h"
#include "platform/files/path_walk.h"
#include "platform/files/same_file.h"

namespace platform {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string WorkingDirectory() {
    auto current = GetCurrentDirectory();
    return current ? *current : std::string();
}

// Makes a path absolute without following its last symbolic link, so a link to
// the binary stands for the program in the link's directory.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string base = WorkingDirectory();
    // Without a current directory a relative path cannot be completed; the empty result makes
    // SearchPath skip the candidate and SetProgramPathFromSystem fall back to SelfExe.
    if (base.empty()) return std::string();
    std::string relative = path;
    while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
    return base == "/" ? "/" + relative : base + "/" + relative;
}

std::string SearchPath(const std::string& name) {
    std::string path = GetEnv("PATH");
    std::size_t start = 0;
    // The bound includes path.size(), so an empty PATH or an empty last entry still gets its turn
    // and stands for the current directory: "/bin:" tries /bin, then ".".
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string directory = end > start ? path.substr(start, end - start) : std::string(".");
        std::string candidate = Absolute(directory + "/" + name);
        if (!candidate.empty() && IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::string();
}

// The running executable's path, whole; empty when it cannot be read.
std::string SelfExe() {
    constexpr std::size_t MostBytes = 1 << 16;
    // readlink cuts a long path without saying so, so a result that fills the buffer may be
    // incomplete and is read again at twice the size: a path of 256 bytes needs the 512-byte
    // round.
    for (std::string buffer(256, '\0'); buffer.size() <= MostBytes; buffer.resize(buffer.size() * 2)) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) < buffer.size()) return buffer.substr(0, static_cast<std::size_t>(length));
    }
    return std::string();
}

bool IsFile(const std::string& path, const struct stat& file) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && SameFile(info, file);
}

// The path the kernel was asked to run (execve's first argument, which it keeps
// for the program); empty when it does not say.
std::string_view ExecutedPath() {
    const auto* path = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    return path == nullptr ? std::string_view() : std::string_view(path);
}

// Whether `found`, argv[0] as a path, is the running executable. The path the
// kernel ran tells it without /proc, whose first look costs a new process
// about 20 microseconds; /proc/self/exe only where that path is gone (fexecve).
bool NamesRunningExecutable(const std::string& found, const std::string& name) {
    const std::string_view executed = ExecutedPath();
    // A name without a slash that execve ran from the current directory is no
    // proof: `found` is then what PATH holds under that name.
    const bool namesAPath = name.find('/') != std::string::npos;
    if (!executed.empty() && (executed == found || (namesAPath && executed == name))) return true;
    struct stat running {};
    const bool known = (!executed.empty() && ::stat(std::string(executed).c_str(), &running) == 0) ||
                       ::stat("/proc/self/exe", &running) == 0;
    return known && IsFile(found, running);
}

}  // namespace

void SetProgramArguments(std::vector<std::string> values) { Dos.arguments = std::move(values); }

void SetProgramEnvironment(std::vector<std::string> entries) {
    Dos.environmentSet = std::move(entries);
    Dos.environment.assign(Dos.environmentSet.begin(), Dos.environmentSet.end());
}

// Not copied: the entries stay where the process keeps them.
void SetProgramEnvironmentFromSystem() {
    Dos.environmentSet.clear();
    std::size_t count = 0;
    while (environ != nullptr && environ[count] != nullptr) ++count;
    Dos.environment.assign(environ, environ + count);
}

void SetProgramPath(std::string path) { Dos.programPath = std::move(path); }

// argv[0] counts only when it names the running executable: another name given
// through exec (exec -a) must not move the files.
void SetProgramPathFromSystem() {
    std::string name = Dos.arguments.empty() ? std::string() : Dos.arguments[0];
    std::string found;
    if (name.find('/') != std::string::npos)
        found = Absolute(name);
    else if (!name.empty())
        found = SearchPath(name);
    Dos.programPath = !found.empty() && NamesRunningExecutable(found, name) ? found : SelfExe();
}

int ParamCount() { return Dos.arguments.empty() ? 0 : static_cast<int>(Dos.arguments.size()) - 1; }

std::string ParamStr(int index) {
    if (index == 0) return Dos.programPath;
    if (index < 0 || index >= static_cast<int>(Dos.arguments.size())) return std::string();
    return Dos.arguments[static_cast<std::size_t>(index)];
}

std::string ProgramPath() { return Dos.programPath; }

std::string GetEnv(std::string_view name) {
    for (std::string_view entry : Dos.environment) {
        if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name))
            return std::string(entry.substr(name.size() + 1));
    }
    return std::string();
}

LocalDateTime GetDateTime() { return CurrentMachine().Now(); }

std::optional<std::string> GetCurrentDirectory() { return CurrentDirectory(); }

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

}  // namespace platform
