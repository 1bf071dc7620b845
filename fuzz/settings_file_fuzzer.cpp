// A file given to --set-from: the JSON object or NAME=VALUE lines. Whatever
// the bytes, the reader stops at a line of the file with a reason of its own,
// or gives settings that, written back as a JSON object, read the same again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/field_values.h"
#include "command/settings_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const command::SettingsFile file = command::ReadSettingsFile(text);
    if (file.errorLine != 0) {
        Require(file.errorLine >= 1 && file.errorLine <= lines, "the faulty line is one of the file's");
        Require(!file.error.empty(), "a refused file says why");
        Require(std::all_of(file.error.begin(), file.error.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }),
                "the reason is the reader's own text, not the file's bytes");
        Require(file.settings.empty(), "a refused file gives no settings");
        return 0;
    }
    int previous = 1;
    std::string json = "{";
    for (const command::Setting& setting : file.settings) {
        Require(setting.line >= previous && setting.line <= lines, "settings come in the file's order of lines");
        previous = setting.line;
        json += (json.size() > 1 ? ",\n" : "\n") + command::JsonString(setting.name) + ": " +
                command::JsonString(setting.value);
    }
    json += "\n}\n";
    const command::SettingsFile again = command::ReadSettingsFile(json);
    Require(again.errorLine == 0, "settings written as JSON read again");
    Require(again.settings.size() == file.settings.size(), "as many settings read again");
    for (std::size_t i = 0; i < again.settings.size(); ++i) {
        Require(again.settings[i].name == file.settings[i].name, "a name reads back the same");
        Require(again.settings[i].value == file.settings[i].value, "a value reads back the same");
        Require(again.settings[i].line == static_cast<int>(i) + 2, "each setting on its own line");
    }
    return 0;
}
