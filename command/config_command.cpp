/*
 * Turns the scripted show, get, set, preview and list requests into text and complaints with an
 * exit code. Commands that print choose fields from the setup tables, read the files those fields
 * lie in, and format the bytes held in shared setup state as text or JSON. Commands that save
 * first turn their input into CheckedChanges, and SetConfiguration passes these on to SaveChanges
 * only when there is no complaint. Paths must be found before files are read, and files read
 * before their held bytes are printed or changed. A refused name or value comes back as a
 * complaint, while a door file that is there but unreadable stops the program.
 */
#include "command/config_command.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "command/field_values.h"
#include "command/settings_file.h"
#include "command/text_wrap.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "platform/files/file_status.h"
#include "platform/files/input_file.h"
#include "platform/files/message_quote.h"
#include "setup/config_record.h"
#include "setup/door_file_saves.h"
#include "setup/file_notes.h"
#include "command/preview_print.h"
#include "setup/protocol_table.h"
#include "setup/screen_save_wait.h"

namespace command {

namespace {

constexpr int BadValueExitCode = UsageExitCode;
// Exactly eight close names are listed in full; from nine on, the first eight are followed by ",
// ...".
constexpr std::size_t MostCloseNames = 8;

// Where the protocol list is read too, both files are found by one listing.
void FindFiles(bool protocols) {
    setup::SetConfigDefaults();
    setup::GetSetupDir();
    if (protocols)
        setup::SetBothFilePaths();
    else
        setup::SetConfigPath();
}

// A file that is there but could not be read is not shown as the defaults,
// nor saved as the defaults and the new values: the command stops first.
void RequireReadable(const platform::IoFailure& read) {
    if (!setup::NotThere(read)) platform::StopOn(read);
}

// Looking never changes a file: the files are opened for reading only, and a
// missing FLGPROT.CFG is not created. Each file read is there, or missing.
void ReadFiles(bool record, bool protocols) {
    // Both reads are done before either failure is judged, and the record is judged first: when
    // both failed, the stop reports the record's failure.
    if (record) setup::ReadConfig();
    if (protocols) setup::ReadProtocols();
    if (record) RequireReadable(setup::Program.ConfigReadFailure);
    if (protocols) RequireReadable(setup::Program.ProtocolReadFailure);
}

// The files whose values are printed and that are not there: shown as defaults.
std::vector<std::string> MissingFileNotes(bool record, bool protocols) {
    // Looks at the failures the last ReadFiles left in setup::Program, so it has to be called
    // after it. The flags keep out a file that this command did not read.
    std::vector<std::string> notes;
    if (record && setup::NotThere(setup::Program.ConfigReadFailure)) notes.push_back(setup::MissingFileNote(setup::Program.ConfigFileName));
    if (protocols && setup::NotThere(setup::Program.ProtocolReadFailure)) notes.push_back(setup::MissingFileNote(setup::ProtocolFileName()));
    return notes;
}

// An empty list holds neither file, so a command without fields reads and saves nothing.
bool Holds(const std::vector<const setup::ConfigField*>& fields, setup::ConfigFileId file) {
    return std::any_of(fields.begin(), fields.end(), [file](const setup::ConfigField* field) { return field->file == file; });
}

// A name from a file is not echoed: it may be any text of the file.
std::string UnknownName(std::string_view name, bool echoed = true) {
    std::vector<std::string> close = CloseFieldNames(name);
    std::string line = echoed ? "unknown name " + platform::Quoted(name) : std::string("unknown name");
    if (close.empty()) return line + "; --show lists every name";
    line += "; close names: ";
    for (std::size_t i = 0; i < close.size() && i < MostCloseNames; ++i) line += (i == 0 ? "" : ", ") + close[i];
    if (close.size() > MostCloseNames) line += ", ...";
    return line;
}

// A refusal puts nothing on standard output. The complaints are moved, so the caller's list is
// spent afterwards.
CommandResult Refused(std::vector<std::string> complaints) { return CommandResult{BadValueExitCode, {}, std::move(complaints)}; }

// With names, the values line up one blank after the longest name of this list, not of the whole
// table: for names of 13 and 21 characters the shorter gets 21 - 13 + 1 = 9 blanks. An empty value
// gets none, so its line ends with the name.
std::string TextLines(const std::vector<const setup::ConfigField*>& fields, bool withNames) {
    std::size_t width = 0;
    for (const setup::ConfigField* field : fields) width = std::max(width, field->name.view().size());
    std::string text;
    for (const setup::ConfigField* field : fields) {
        std::string value = FieldText(*field);
        if (withNames) {
            text += field->name;
            if (!value.empty()) text += std::string(width - field->name.view().size() + 1, ' ');
        }
        text += value + "\n";
    }
    return text;
}

// Writes the fields in the order given and does not look for repeats, so a caller must pass each
// field once to avoid duplicate keys. An empty list gives an object without members.
std::string JsonObject(const std::vector<const setup::ConfigField*>& fields) {
    std::string text = "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "\n  " : ",\n  ") + JsonString(fields[i]->name) + ": " + FieldJson(*fields[i]);
    return text + "\n}\n";
}

std::string Output(const std::vector<const setup::ConfigField*>& fields, bool json, bool withNames) {
    return json ? JsonObject(fields) : TextLines(fields, withNames);
}

// The fields --reset NAME names: every writable one for "all", the three
// texts of entry N (its 163 bytes) for "protocol.N", else the field of that
// name. False with the complaint for an unknown or read-only name.
bool ResetFields(const std::string& name, std::vector<const setup::ConfigField*>& fields, std::string& complaint) {
    const std::string lower = LowerCase(name);
    const bool all = lower == "all";
    // The dot keeps entry 1 apart from entries 10 and 11: "protocol.1." begins protocol.1.name but
    // not protocol.10.name.
    const std::string entry = lower + ".";
    std::size_t found = 0;
    // Only fields with a protocol number are matched by their beginning, so "colour" does not
    // reset every colour; it goes on to the lookup below and is refused as unknown.
    for (const setup::ConfigField& field : setup::ConfigFields())
        if (!setup::ReadOnlyField(field) && (all || (field.protocol > 0 && field.name.view().starts_with(entry)))) {
            // Two resets may name the same field and list it twice. That does no harm, since
            // storing a default a second time gives the same bytes.
            fields.push_back(&field);
            ++found;
        }
    if (found > 0) return true;
    // Reached by a single field's name too: "protocol.3.name" became "protocol.3.name." above,
    // which begins no field, so it is looked up whole here.
    const setup::ConfigField* field = FindConfigField(name);
    if (field == nullptr) {
        complaint = UnknownName(name);
    } else if (setup::ReadOnlyField(*field)) {
        complaint = platform::Quoted(name) + " is read-only";
    } else {
        fields.push_back(field);
        return true;
    }
    return false;
}

// The bytes a new file gives the field: lastuser.CFG's defaults; FLGPROT.CFG
// is made of zeros.
void StoreDefault(const setup::ConfigField& field) {
    const setup::FieldBytes place = setup::StoredBytes(field);
    if (field.file == setup::ConfigFileId::Protocols) {
        std::ranges::fill(setup::ProtocolBytes().subspan(place.offset, place.size), std::uint8_t{0});
        return;
    }
    // A complete default record is built aside and only the field's own slice is copied from it,
    // so the neighbouring fields keep the values that were read.
    setup::LastUserConfigRecord defaults{};
    setup::DefaultsInto(setup::BytesOf(defaults));
    std::ranges::copy(setup::BytesOf(defaults).subspan(place.offset, place.size),
                      setup::ConfigBytes().subspan(place.offset).begin());
}

}  // namespace

CommandResult ShowConfiguration(bool json) {
    // The list holds pointers into setup::ConfigFields(), so that table has to outlive the loop.
    // GetConfiguration also compares such pointers to find repeats, which needs the same table on
    // each call.
    std::vector<const setup::ConfigField*> fields;
    for (const setup::ConfigField& field : setup::ConfigFields()) fields.push_back(&field);
    FindFiles(true);
    ReadFiles(true, true);
    return CommandResult{0, Output(fields, json, true), MissingFileNotes(true, true)};
}

// Text output keeps the order of the names and their repeats, one value for each name given,
// without the names themselves.
CommandResult GetConfiguration(std::span<const std::string> names, bool json) {
    std::vector<const setup::ConfigField*> fields;
    std::vector<std::string> complaints;
    for (const std::string& name : names) {
        const setup::ConfigField* field = FindConfigField(name);
        if (field == nullptr) {
            complaints.push_back(UnknownName(name));
        } else if (!json || std::find(fields.begin(), fields.end(), field) == fields.end()) {
            fields.push_back(field);  // a JSON object names each field once
        }
    }
    if (!complaints.empty()) return Refused(std::move(complaints));
    // Only a file that holds a named field is read, so a damaged FLGPROT.CFG stops --get
    // protocol.1.name but not --get colour.name.
    const bool record = Holds(fields, setup::ConfigFileId::Record), protocols = Holds(fields, setup::ConfigFileId::Protocols);
    FindFiles(protocols);
    ReadFiles(record, protocols);
    return CommandResult{0, Output(fields, json, false), MissingFileNotes(record, protocols)};
}

// Goes through all resets and assignments even after a complaint, so one call reports everything
// that is wrong. It changes neither files nor held bytes. Values stay in the order given, which
// lets the last one win when a name is set twice.
CheckedChanges CheckChanges(std::span<const std::string> assignments, const AssignmentOrigin& origin,
                            std::span<const std::string> resets) {
    // A list of places is what marks the input as a file. It must then have one entry for each
    // assignment, because both are indexed by the same i. A file without settings leaves both
    // lists empty, and the loop has nothing to do.
    const bool fromFile = !origin.places.empty();
    CheckedChanges checked;
    std::vector<std::string>& complaints = checked.complaints;
    for (const std::string& name : resets) {
        std::string complaint;
        if (!ResetFields(name, checked.reset, complaint)) complaints.push_back(complaint);
    }
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const std::string& assignment = assignments[i];
        // Split at the first '=', so a value may contain more of them: "protocol.1.name=a=b" sets
        // the text "a=b".
        std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            complaints.push_back(platform::Quoted("--set " + assignment) + " needs NAME=VALUE");
            continue;
        }
        std::string name = assignment.substr(0, equals);
        std::string_view input = std::string_view(assignment).substr(equals + 1);
        const setup::ConfigField* field = FindConfigField(name);
        // A file's "colour.name = yellow": blanks around a number, a colour or a
        // switch are layout; a text keeps its blanks, leading ones too.
        if (fromFile && field != nullptr && field->kind != setup::FieldKind::ProtocolText) input = WithoutBlanksAround(input);
        std::string reason;
        // A file's name is shown only when it is a field's; its value never.
        if (field == nullptr) {
            complaints.push_back(fromFile ? origin.places[i] + ": " + UnknownName(name, false) : UnknownName(name));
        } else if (setup::ReadOnlyField(*field)) {
            // With readOnlySkipped a file's read-only name is passed over before its value is
            // looked at, so the output of --show --json, which contains such names, can be given
            // back as input.
            if (!fromFile) {
                complaints.push_back(platform::Quoted(name) + " is read-only");
            } else if (!origin.readOnlySkipped) {
                complaints.push_back(origin.places[i] + ": " + std::string(field->name) + " is read-only");
            }
        } else if (std::optional<FieldValue> value =
                       ParseFieldValue(*field, input, reason, fromFile ? origin.range : ValueRange::Typed)) {
            // Typed values are held to ValueRange::Typed whatever origin.range says:
            // colour.name=200 is refused from --set but can be taken from a file.
            checked.values.push_back({field, *value});
        } else if (fromFile) {
            complaints.push_back(origin.places[i] + ": invalid value for " + std::string(field->name) + ": " + reason);
        } else {
            complaints.push_back("invalid value " + platform::Quoted(input) + " for " + platform::Quoted(name) + ": " + reason);
        }
    }
    return checked;
}

// Leaves both files' bytes in the shared setup state. A later SaveChanges with readUnderLock false
// relies on this, as it neither finds nor reads the files again before changing those bytes.
void ReadBothFiles() {
    FindFiles(true);
    ReadFiles(true, true);
}

CommandResult SaveChanges(const CheckedChanges& checked, bool readUnderLock) {
    // The reset and the set fields are joined only to learn which files are touched. A file
    // without a field in this list is neither locked, read nor saved.
    std::vector<const setup::ConfigField*> fields = checked.reset;
    for (const auto& [field, value] : checked.values) fields.push_back(field);
    bool record = Holds(fields, setup::ConfigFileId::Record), protocols = Holds(fields, setup::ConfigFileId::Protocols);
    // Has to come before the lock, which is given the file names this fills in.
    if (readUnderLock) FindFiles(protocols);
    std::vector<platform::FileName*> saved;
    if (record) saved.push_back(&setup::Program.ConfigFileName);
    if (protocols) saved.push_back(&setup::ProtocolFileName());
    const auto store = [&checked] {
        // Resets go first. With --reset all and --set colour.name=3 the result is the defaults
        // with colour.name 3; the other way round, the reset would wipe out the 3.
        for (const setup::ConfigField* field : checked.reset) StoreDefault(*field);
        for (const auto& [field, value] : checked.values) StoreFieldValue(*field, value);
    };
    // Changes made on files read before (--edit's) are printed as a command
    // when the save stops, so that nothing the sysop typed is lost.
    if (!readUnderLock) {
        store();
        platform::NoteForAStop(setup::ChangesAsSetLines({setup::ConfigFileId::Record, setup::ConfigFileId::Protocols},
                                                        setup::UnsavedChanges));
    }
    platform::SaveLock lock(saved);
    if (readUnderLock) {
        ReadFiles(record, protocols);
        store();
    }
    // A file is written only if its bytes ended up different. Setting colour.number to 4 and then
    // back to the 11 it held leaves the file alone.
    if (record && setup::Changed(setup::RecordDoorFile())) setup::NotingCreation(setup::WriteConfig, setup::Program.ConfigFileName);
    if (protocols && setup::Changed(setup::ProtocolDoorFile())) setup::NotingCreation(setup::SaveProtocols, setup::ProtocolFileName());
    // Withdraws the note made above: the changes are saved now, so a later stop must not print
    // them as unsaved.
    platform::NoteForAStop({});
    return CommandResult{0, {}, platform::TakeEndNotes()};
}

CommandResult SetConfiguration(std::span<const std::string> assignments, const AssignmentOrigin& origin,
                               std::span<const std::string> resets) {
    CheckedChanges checked = CheckChanges(assignments, origin, resets);
    if (!checked.complaints.empty()) return Refused(std::move(checked.complaints));
    // Read, changed and saved as one step between runs: no other run's save
    // comes between this read and this save.
    return SaveChanges(checked, true);
}

CommandResult PreviewConfiguration(const PreviewForm& form) {
    // Only the record is found and read, so a damaged FLGPROT.CFG does not stop the preview.
    FindFiles(false);
    ReadFiles(true, false);
    return CommandResult{0, PreviewText(form.terminal, form.charset), MissingFileNotes(true, false)};
}

std::string FieldValueList() {
    std::string list;
    for (const setup::ConfigField& field : setup::ConfigFields()) {
        std::vector<std::string> values = OfferedValues(field);
        // A field with nothing to offer gets no line, so this list can be shorter than
        // FieldNameList's.
        if (values.empty()) continue;
        list += field.name;
        for (const std::string& value : values) list += " " + value;
        list += "\n";
    }
    return list;
}

std::string FieldNamesParagraph(std::size_t width) {
    std::string text = "Names:";
    for (const setup::RecordField& field : setup::RecordFields)
        if (field.editor != setup::FieldEditor::None) text += " " + std::string(field.name) + ",";
    for (const setup::ProtocolText& protocolText : setup::ProtocolTexts)
        text += " protocol.N." + std::string(protocolText.name) + ",";
    // Each name was added with a comma; the last one goes because "(N 1-" follows it. That closing
    // text is added after the wrapping and does not count towards the width.
    text.pop_back();
    return WrappedAtBlanks(text, width) + "(N 1-" + std::to_string(setup::ListedProtocolCount) +
           "); reserved and protocol." + std::to_string(setup::ProtocolRecordCount) + " are shown only.\n";
}

std::string FieldNameList() {
    std::string list;
    for (const setup::ConfigField& field : setup::ConfigFields()) list += std::string(field.name) + (setup::ReadOnlyField(field) ? " (read-only)\n" : "\n");
    return list;
}

// The input is read whole and parsed whole before a value is checked. Its settings then go on as
// one list, each with its line, so a single bad line refuses the entire file.
CommandResult SetConfigurationFrom(const std::string& path) {
    std::string text;
    const platform::InputFileResult read = platform::ReadInputFile(path, text);
    switch (read.status) {
    case platform::InputRead::Whole: break;
    case platform::InputRead::Unreadable: return CommandResult{platform::NoInputExitCode, {}, {read.cause}};
    // Refused as a door file in its place would be.
    case platform::InputRead::NotAFile:
        return CommandResult{platform::StatusNumber(platform::DosStatus::AccessDenied), {}, {read.cause}};
    }
    const std::string where = path == "-" ? std::string("standard input") : platform::Quoted(path);
    SettingsFile file = ReadSettingsFile(text);
    // Lines are counted from 1, so errorLine 0 means that the whole text was understood.
    if (file.errorLine != 0) return Refused({where + " line " + std::to_string(file.errorLine) + ": " + file.error});
    std::vector<std::string> assignments;
    AssignmentOrigin origin;
    // Example: the JSON key "protocol.1.name=secret" with the value "x" would become
    // "protocol.1.name=secret=x" and set that field to "secret=x". With its name emptied it
    // becomes "=x", which is refused as an unknown name.
    for (const Setting& setting : file.settings) {
        // No field's name holds '=': such a key must not pass for a shorter name.
        assignments.push_back((setting.name.find('=') == std::string::npos ? setting.name : std::string()) + "=" +
                              setting.value);
        origin.places.push_back(where + " line " + std::to_string(setting.line));
    }
    // The origin keeps its default range and skipping, so every value the files can hold is taken
    // and read-only names are passed over.
    return SetConfiguration(assignments, origin);
}

std::optional<CommandResult> RefusedDoorArguments(const ProgramOptions& options) {
    // The first entry does not count as a given argument: two entries mean one stray word, and
    // arguments[1] is the one the message names.
    if (options.arguments.size() <= 1) return std::nullopt;
    return Refused({"unexpected argument " + platform::Quoted(options.arguments[1]) +
                    " with --show, --get, --set, --reset, --set-from, --preview or --edit"});
}

CommandResult RunConfigurationCommand(const ProgramOptions& options, const PreviewForm& preview) {
    if (std::optional<CommandResult> refused = RefusedDoorArguments(options)) return *refused;
    switch (options.action) {
    case ProgramAction::Show: return ShowConfiguration(options.json);
    case ProgramAction::Get: return GetConfiguration(options.getNames, options.json);
    case ProgramAction::Set: return SetConfiguration(options.assignments, {}, options.resets);
    case ProgramAction::SetFrom: return SetConfigurationFrom(options.settingsFile);
    case ProgramAction::Preview: return PreviewConfiguration(preview);
    // An action without a case above is refused as wrong usage instead of falling back to one of
    // the commands.
    default: return Refused({"no configuration command given"});
    }
}

}  // namespace command
