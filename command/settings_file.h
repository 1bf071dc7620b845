// The settings a file gives --set-from: the object --show --json writes, or
// NAME=VALUE lines as --set takes them. Only reads the text; the names and
// values are checked by the fields they name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command {

struct Setting {
    int line = 0;       // where its name stands, from 1
    std::string name;   // as written
    std::string value;  // as --set takes it: a number's digits, true or false, a text's UTF-8
    bool operator==(const Setting&) const = default;
};

struct SettingsFile {
    std::vector<Setting> settings;  // in the file's order
    int errorLine = 0;              // 0 when the whole file was read
    std::string error;              // what is wrong on errorLine; never the file's own text
};

// A file whose first character other than white space is '{' is JSON; any
// other is lines, where empty lines and lines starting with '#' say nothing.
SettingsFile ReadSettingsFile(std::string_view text);

// The text without the blanks and tabs at either end: around a line's name,
// and around a value of any field but a text, which keeps its own.
std::string_view WithoutBlanksAround(std::string_view text);

}  // namespace command
