/*
 * Builds the text that --edit gives the editor and finds which settings differ once it comes back.
 * EditText walks the field table once and writes a label comment and a NAME=VALUE line for each
 * field. ChangedSettings then compares the settings parsed from that text with those parsed from
 * the edited one, so the caller keeps the first for the comparison.
 */
#include "command/edit_text.h"

#include <algorithm>

#include "command/field_values.h"
#include "setup/config_fields.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace command {

namespace {

// A label as the screens show it, without its colon and the blanks before it.
std::string_view Bare(std::string_view label) {
    // A label without a colon is kept whole; an empty or all-blank one comes out empty, as npos +
    // 1 wraps to 0. "Name  : " gives "Name".
    label = label.substr(0, label.find(':'));
    return label.substr(0, label.find_last_not_of(' ') + 1);
}

// "Color name caller", "protocol 3, Name of protocol", or what the bytes are.
std::string Label(const setup::ConfigField& field) {
    if (field.file == setup::ConfigFileId::Record) {
        const std::string_view label = Bare(setup::RecordFieldAt(field.offset).label);
        return label.empty() ? std::string("bytes 11-19 of lastuser.CFG") : std::string(label);
    }
    // Tested before the loop, so a read-only field outside the record gets this wording whatever
    // its text id.
    if (setup::ReadOnlyField(field)) return "the eleventh record of FLGPROT.CFG";
    for (const setup::ProtocolText& text : setup::ProtocolTexts)
        if (text.id == field.text) return "protocol " + std::to_string(field.protocol) + ", " + std::string(Bare(text.label));
    return std::string(field.name);
}

}  // namespace

std::string EditText(const platform::FileName& record, const platform::FileName& protocols) {
    std::string text = "# lastuser-setup --edit: the settings of\n#   " + setup::Program.SetupDir + record.Text() + "\n#   " +
                       setup::Program.SetupDir + protocols.Text() +
                       "\n# Change a value after its '=' and save: only the lines changed are set.\n"
                       "# A line starting with '#' is a comment; the read-only fields are shown as comments.\n";
    // A blank line before the record's fields and before each protocol's.
    int protocol = -1;
    for (const setup::ConfigField& field : setup::ConfigFields()) {
        // After the start at -1, protocol numbers 0, 0, 1 put a blank line before the first and
        // third fields. Fields of one protocol must stand together in the table or its block is
        // split.
        if (field.protocol != protocol) text += "\n";
        protocol = field.protocol;
        const bool readOnly = setup::ReadOnlyField(field);
        text += "# " + Label(field) + ": " + ValuesTaken(field) + "\n";
        text += (readOnly ? "# " : "") + std::string(field.name) + "=" + FieldText(field) + "\n";
    }
    return text;
}

std::vector<Setting> ChangedSettings(const SettingsFile& written, const SettingsFile& edited) {
    std::vector<Setting> changed;
    for (const Setting& setting : edited.settings) {
        // Position does not count, so a moved line is no change: written A=1, B=2 and edited B=3,
        // A=1 give only B=3, with its line number in the edited text.
        const bool asWritten = std::any_of(written.settings.begin(), written.settings.end(), [&](const Setting& old) {
            return old.name == setting.name && old.value == setting.value;
        });
        if (!asWritten) changed.push_back(setting);
    }
    return changed;
}

}  // namespace command
