#include "command/edit_command.h"

#include <optional>
#include <string>
#include <vector>

#include "command/edit_text.h"
#include "command/program_options.h"
#include "command/settings_file.h"
#include "platform/dos/dos_files.h"
#include "platform/files/input_file.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace command {

namespace {

constexpr int EditorFailedExitCode = 1;

// The changed lines of the edited text as --set values, or what is wrong with them.
CheckedChanges CheckEdited(const SettingsFile& written, const std::string& edited) {
    const SettingsFile file = ReadSettingsFile(edited);
    if (file.errorLine != 0) return CheckedChanges{{}, {}, {"line " + std::to_string(file.errorLine) + ": " + file.error}};
    std::vector<std::string> assignments;
    AssignmentOrigin origin{{}, ValueRange::Typed, false};
    for (const Setting& setting : ChangedSettings(written, file)) {
        // No field's name holds '=': such a key must not pass for a shorter name.
        assignments.push_back((setting.name.find('=') == std::string::npos ? setting.name : std::string()) + "=" +
                              setting.value);
        origin.places.push_back("line " + std::to_string(setting.line));
    }
    return CheckChanges(assignments, origin, {});
}

CommandResult Ended(const EditorServices& services, int exitCode, std::string line) {
    services.removeFile();
    return CommandResult{exitCode, {}, {std::move(line)}};
}

}  // namespace

CommandResult EditConfiguration(const ProgramOptions& options, const EditorServices& services) {
    if (std::optional<CommandResult> refused = RefusedDoorArguments(options)) return *refused;
    ReadBothFiles();
    // Both files' lines are offered: the editor opens only where both saves could be made.
    platform::RequireSavable(setup::Program.ConfigFileName);
    platform::RequireSavable(setup::ProtocolFileName());
    const std::string written = EditText(setup::Program.ConfigFileName, setup::ProtocolFileName());
    const SettingsFile writtenSettings = ReadSettingsFile(written);
    std::string error;
    const std::optional<std::string> path = services.makeFile(written, error);
    if (!path) return CommandResult{EditorFailedExitCode, {}, {error}};
    for (;;) {
        std::string failure;
        if (services.runEditor(*path, failure) != 0) return Ended(services, EditorFailedExitCode, failure + "; nothing saved");
        // Read again by its name: an editor may save a new file in its place.
        std::string edited;
        const platform::InputFileResult read = platform::ReadInputFile(*path, edited);
        if (read.status != platform::InputRead::Whole)
            return Ended(services, EditorFailedExitCode, read.cause + "; nothing saved");
        const CheckedChanges checked = CheckEdited(writtenSettings, edited);
        if (checked.complaints.empty()) {
            if (checked.values.empty()) return Ended(services, 0, "nothing changed; nothing saved");
            services.removeFile();
            return SaveChanges(checked, false);
        }
        for (const std::string& complaint : checked.complaints) services.report(complaint);
        for (;;) {
            const char answer = services.ask("(e)dit again, (q)uit without saving? ");
            if (answer == 'e' || answer == 'E') break;
            if (answer == 'q' || answer == 'Q' || answer == 0) return Ended(services, UsageExitCode, "nothing saved");
        }
    }
}

}  // namespace command
