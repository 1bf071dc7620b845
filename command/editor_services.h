// What --edit asks of the system, given by the program's entry point: the
// editor's run lives with the terminal host (platform/host/editor_run.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace command {

struct EditorServices {
    // A private file holding the text; its path, or nothing with the reason.
    std::optional<std::string> (*makeFile)(std::string_view text, std::string& error);
    void (*removeFile)();
    // The editor on the file: its exit status (128 + N for signal N) and, but
    // for 0, a line that says so.
    int (*runEditor)(const std::string& path, std::string& description);
    // A question on the terminal: the first character of the answer, 0 at its end.
    char (*ask)(std::string_view question);
    void (*report)(std::string_view line);  // a line on standard error
};

}  // namespace command
