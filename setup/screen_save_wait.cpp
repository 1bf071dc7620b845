/*
 * Handles a screen's save that has to wait for another run's save. ChangesAsSetLines compares each
 * image with its read copy and writes the differing fields as a shell command the user can run
 * later. ScreenSavePatience builds the wait, whose callbacks register that command for a quit and
 * draw the notice.
 */
#include "setup/screen_save_wait.h"

#include <algorithm>
#include <span>

#include "platform/dos/console.h"
#include "platform/dos/run_time.h"
#include "platform/files/door_directory.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace setup {
namespace {

constexpr std::uint8_t NoticeColour = 11, NoticeBackground = 0;  // the closing screen's

// A word the shell takes as it is: in single quotes unless every character is plain.
std::string ShellWord(std::string_view text) {
    // Anything outside this set, such as a space, `$` or `*`, makes the whole word quoted.
    constexpr std::string_view Plain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./=:@%+,-";
    if (!text.empty() && text.find_first_not_of(Plain) == std::string_view::npos) return std::string(text);
    std::string word = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char ch : text) word += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return word + "'";
}

// Views Program's own memory, so the bytes follow later changes to the read copy.
std::span<const std::uint8_t> ReadCopy(ConfigFileId file) {
    if (file == ConfigFileId::Record)
        return {reinterpret_cast<const std::uint8_t*>(&Program.LastUserConfigRead), ConfigRecordSize};
    return {reinterpret_cast<const std::uint8_t*>(&Program.ProtocolTableRead), ProtocolFileSize};
}

std::span<const std::uint8_t> Image(ConfigFileId file) {
    if (file == ConfigFileId::Record) return ConfigBytes();
    return ProtocolBytes();
}

}  // namespace

std::vector<std::string> ChangesAsSetLines(std::initializer_list<ConfigFileId> files, std::string_view lead) {
    std::vector<std::string> sets;
    for (const ConfigField& field : ConfigFields()) {
        if (std::find(files.begin(), files.end(), field.file) == files.end() || ReadOnlyField(field)) continue;
        const std::span<const std::uint8_t> read = ReadCopy(field.file), now = Image(field.file);
        FieldBytes bytes = StoredBytes(field);
        if (std::equal(read.begin() + static_cast<std::ptrdiff_t>(bytes.offset),
                       read.begin() + static_cast<std::ptrdiff_t>(bytes.offset + bytes.size),
                       now.begin() + static_cast<std::ptrdiff_t>(bytes.offset)))
            continue;
        // Name and value are quoted as one word: protocol.1.name=Zmodem stays plain, while an
        // upload command with spaces gives 'protocol.3.upload=dsz rz *U'.
        sets.push_back("  --set " + ShellWord(std::string(field.name) + "=" + FieldText(field)));
    }
    if (sets.empty()) return sets;
    // Each line but the last continues the command.
    for (std::size_t i = 0; i + 1 < sets.size(); ++i) sets[i] += " \\";
    std::string directory = platform::DoorDirectoryPath();
    // The root directory keeps its slash, as it would otherwise become empty.
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // Both inserts go to the front, so the lead, inserted last, ends up first.
    sets.insert(sets.begin(), "lastuser-setup -C " + ShellWord(directory) + " \\");
    sets.insert(sets.begin(), "lastuser-setup: " + std::string(lead));
    return sets;
}

platform::LockPatience ScreenSavePatience(ConfigFileId file, int row) {
    platform::LockPatience patience;
    patience.limit = std::nullopt;
    // Captures by value, because the callback runs after this function has returned and its
    // parameters are gone.
    patience.held = [file, row] {
        // Registered before the notice is drawn, so the changes are already noted when the screen
        // offers F10.
        platform::NoteForAQuit(ChangesAsSetLines({file}));
        platform::TextColor(NoticeColour);
        platform::TextBackground(NoticeBackground);
        platform::GotoXY(1, row);
        platform::WriteText("\xfe Waiting for another run's save to end (F10 leaves without saving)");
    };
    // Pausing through WaitQuitable keeps the quit keys working between tries, which matters as the
    // wait has no limit.
    patience.pause = [](std::chrono::milliseconds pause) { platform::WaitQuitable(pause); };
    return patience;
}

}  // namespace setup
