// The text --edit hands the sysop's editor, and what changed in it: the
// settings as NAME=VALUE lines, each under a comment line naming its label on
// the screens and the values it takes; the read-only fields as comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/settings_file.h"
#include "platform/files/file_name.h"

namespace command {

// From the values the record and the protocol table hold now; the files are
// named in its head as the directory was named (SetupDir).
std::string EditText(const platform::FileName& record, const platform::FileName& protocols);

// The settings of `edited` whose line is not one `written` has: a value
// changed, or a name `written` does not set. A line removed changes nothing.
// Pre: both were read by ReadSettingsFile without an error.
std::vector<Setting> ChangedSettings(const SettingsFile& written, const SettingsFile& edited);

}  // namespace command
