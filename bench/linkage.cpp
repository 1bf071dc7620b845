/*
 * Condenses what readelf prints about a program into one line by searching for fixed pieces of its
 * text. Linkage calls Readelf twice, first for the dynamic section, then for the program and
 * section headers, and builds the line from both outputs. A readelf that cannot start or ends with
 * an error throws, so no partial line comes back.
 */
#include "bench/linkage.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace bench {
namespace {

// The path is single-quoted for the shell; a quote inside it closes the string, adds an escaped
// quote and reopens it, so a'b becomes 'a'\''b'.
std::string Readelf(const std::string& options, const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* readelf = ::popen(("readelf " + options + " -W " + quoted + " 2>/dev/null").c_str(), "r");
    if (readelf == nullptr) throw std::runtime_error("readelf could not be run");
    std::string output;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, readelf)) > 0;) output.append(buffer, count);
    if (::pclose(readelf) != 0) throw std::runtime_error("readelf could not read " + path);
    return output;
}

bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string Linkage(const std::string& path) {
    const std::string dynamic = Readelf("-d", path);
    std::string libraries;
    const std::string_view marker = "Shared library: [";
    for (std::size_t at = dynamic.find(marker); at != std::string::npos; at = dynamic.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        const std::string name = dynamic.substr(begin, dynamic.find(']', begin) - begin);
        if (name.rfind("ld-linux", 0) == 0) continue;
        // Cuts at ".so", so libtinfo.so.6 gives libtinfo.
        libraries += (libraries.empty() ? "" : ", ") + name.substr(0, name.find(".so"));
    }
    const std::string headers = Readelf("-l -S", path);
    std::string built = libraries.empty() ? "static" : "shared " + libraries;
    std::string flags;
    auto add = [&](bool present, const char* name) {
        if (present) flags += (flags.empty() ? "" : ", ") + std::string(name);
    };
    add(Has(dynamic, "PIE") || Has(headers, "DYN (Position-Independent"), "PIE");
    add(Has(headers, "GNU_RELRO"), "relro");
    // Immediate binding shows either as BIND_NOW or as NOW among the FLAGS_1 flags.
    add(Has(dynamic, "BIND_NOW") || (Has(dynamic, "FLAGS_1") && Has(dynamic, " NOW")), "bind-now");
    add(Has(dynamic, "(RELR)"), "packed relative relocations");
    built += "; " + (flags.empty() ? std::string("no hardening flags") : flags);
    // strip removes .symtab but leaves .dynsym, which the loader needs and this search does not
    // match.
    built += Has(headers, ".symtab") ? "; not stripped" : "; stripped";
    return built;
}

}  // namespace bench
