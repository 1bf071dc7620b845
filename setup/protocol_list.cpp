#include "setup/protocol_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "platform/dos/text_buffer.h"
#include "screen/field_editor.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/door_file_saves.h"
#include "setup/file_notes.h"
#include "setup/live_view.h"
#include "setup/protocol_table.h"
#include "setup/screen_save_wait.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

using platform::KeyEnter, platform::KeyEsc, platform::ScanUp, platform::ScanDown;
using screen::FieldDown, screen::FieldUp;

// The tests send Up as 0, 72 and Down as 0, 80. These second codes are also the letters 'H' and
// 'P', which is why h and p move the bar as well.
constexpr screen::KeySet ListKeys = screen::MakeKeySet({KeyEnter, KeyEsc, ScanUp, ScanDown});

// Below the screen where the terminal has a row for them: the way out first.
constexpr auto ListKeyLine =
    std::to_array<std::string_view>({"F10 quit without saving", "Esc save and leave", "Up/Down choose", "Enter edit"});
constexpr auto FormKeyLine = std::to_array<std::string_view>(
    {"F10 quit without saving", "Esc back to list", "Enter/Tab next", "Shift-Tab back"});

constexpr std::uint8_t ListBackground = 7;  // light grey behind the boxes
constexpr std::uint8_t BoxFrameColour = 8;  // dark grey frames and titles
constexpr std::uint8_t ScreenFill = 177;    // ▒

constexpr int FieldCount = static_cast<int>(ProtocolTexts.size());

constexpr int InfoColumn = 6;
constexpr int InfoFirstRow = 15;
constexpr int WaitNoticeRow = 17;  // below the list box's shadow
constexpr std::array<std::string_view, 7> InstallInfoLines = {
    "The Protocol you install MUST support the DSZ.LOG logfile",
    "it, therefore, must write the logfile in the same directory",
    "where your DSZLOG variable points to (eg. SET DSZLOG=C:\\DSZ.LOG)",
    "It MUST be a complete commandline!",
    "With comport and download-listfile (that must be supported too)",
    "The download-listfile is located in you RA-dir and named: FILESDWN.LST",
    "Use *U for upload directory",
};

// Entry n on row n + 3 inside the list box: white on blue when selected,
// black on blue otherwise.
void DrawListRow(int n, int selected) {
    screen::ConsoleColours(n == selected ? 15 : 0, 1);
    // One space, 3 cells of number and 60 of name make 64, exactly columns 9 to 72 between the
    // frame lines, so a shorter name overwrites a longer one fully.
    const std::string number = screen::FitText(screen::NumText(n), 3, ' ');
    screen::WriteAt(9, n + 3, " " + number + screen::FitText(ProtocolEntryAt(n).Name.view(), 60, ' '));
}

// The byte of the table where a text of entry n begins, which names it for
// the live view (live_view.h).
std::size_t TextOffset(int n, const ProtocolText& text) {
    return static_cast<std::size_t>(n - 1) * sizeof(ProtocolEntry) + text.offset;
}

// Form field 1 to 3; the stored text keeps its room behind the new characters.
void EditFormField(ProtocolEntry& entry, int field) {
    const ProtocolText& text = ProtocolTexts[static_cast<std::size_t>(field - 1)];
    SetText(entry, text.id, screen::EditField(ProtocolFieldColumn, text.row, TextOf(entry, text.id), text.width));
}

// Every stored text of entry n as a passed field shows it (black on light
// grey, cut to its field), so that a field not reached yet does not read as
// empty; the one under the cursor is its editor's.
void DrawStoredTexts(int n) {
    const std::optional<std::size_t> held = HeldField();
    screen::ConsoleColours(0, ListBackground);
    for (const ProtocolText& text : ProtocolTexts)
        if (held != TextOffset(n, text))
            screen::WriteAt(ProtocolFieldColumn, text.row,
                            screen::FitText(TextOf(ProtocolEntryAt(n), text.id), static_cast<std::uint8_t>(text.width), ' '));
}

void DrawList() {
    for (int n = 1; n <= static_cast<int>(ListedProtocolCount); ++n) DrawListRow(n, Program.selectedRow);
}

// After another program's save: the list, behind the form when one is open.
void DrawProtocolsAgain() {
    if (Program.openEntry == 0) return DrawList();
    std::swap(platform::Dos.TextBuffer, *Program.screenBehindForm);
    DrawList();
    std::swap(platform::Dos.TextBuffer, *Program.screenBehindForm);
    DrawStoredTexts(Program.openEntry);
}

// Fields 1 to 3, wrapping at both ends; F1 and F2 (3 and 4) stay on the field.
int NextField(int field, std::uint8_t key) {
    if (key == KeyEnter || key == FieldDown) ++field;
    else if (key == FieldUp) --field;
    // Enter on field 3 gives 4 and returns to 1; Up on field 1 gives 0 and goes to 3.
    if (field > FieldCount) field = 1;
    if (field < 1) field = FieldCount;
    return field;
}

// The quit keys leave nothing the list made as it opened, or say why it stays.
void TakeBackMadeFile() {
    std::string keptBecause;
    if (TakeBackProtocolFile(keptBecause))
        ForgetCreation(ProtocolFileName());
    else if (!keptBecause.empty())
        NoteCreationKept(ProtocolFileName(), "as the list opened, and kept it: " + keptBecause);
}

}  // namespace

bool IsProtocolModeArgument(std::string_view firstArgument) { return screen::UpperCaseText(firstArgument) == "QZT"; }

// Draws over what is there without keeping it; EditProtocol copies the screen before calling this.
void ShowInstallInfo() {
    screen::ConsoleColours(BoxFrameColour, ListBackground);
    screen::ShadowBox(4, 14, 77, 23);
    screen::WriteAt(5, 14, " Protocol install-info ");
    screen::ConsoleColours(0, ListBackground);
    for (std::size_t i = 0; i < InstallInfoLines.size(); ++i)
        screen::WriteAt(InfoColumn, InfoFirstRow + static_cast<int>(i), InstallInfoLines[i]);
}

void EditProtocol(std::uint8_t n) {
    platform::TextScreen behind = platform::Dos.TextBuffer;
    Program.screenBehindForm = &behind;
    ShowInstallInfo();
    screen::ConsoleColours(BoxFrameColour, ListBackground);
    screen::ShadowBox(4, 8, 77, 12);
    screen::WriteAt(5, 8, " Current protocol (nr " + screen::NumText(n) + ") ");
    screen::ConsoleColours(15, ListBackground);
    for (const ProtocolText& text : ProtocolTexts) screen::WriteAt(ProtocolLabelColumn, text.row, text.label);

    Program.openEntry = n;
    DrawStoredTexts(n);
    platform::ShowKeyLine(FormKeyLine);
    int field = 1;
    screen::Screen.FieldNavKeys = 1;
    do {
        HoldField(TextOffset(n, ProtocolTexts[static_cast<std::size_t>(field - 1)]));
        EditFormField(ProtocolEntryAt(n), field);
        LetFieldGo();
        field = NextField(field, screen::Screen.LastKey);
    } while (screen::Screen.LastKey != KeyEsc);

    // Esc here only closes the form, not the list as well.
    screen::Screen.LastKey = 0;
    Program.openEntry = 0;
    Program.screenBehindForm = nullptr;
    platform::Dos.TextBuffer = behind;
    platform::ShowKeyLine(ListKeyLine);
}

void RunProtocolList() {
    // Loaded before anything is drawn: a file that this run could not save,
    // or make, or that cannot be read, stops the program before the list
    // shows a frame, and before anything is made.
    platform::RequireSavable(ProtocolFileName());
    // The load knows whether it made the file: no look of its own before it.
    LoadProtocols();
    if (Program.ProtocolFileMade) {
        NoteCreated(ProtocolFileName());
        platform::SetQuitTakeBack(TakeBackMadeFile);
    }

    screen::CursorOff();
    screen::ConsoleColours(0, ListBackground);
    screen::SetColors(0, ListBackground);
    screen::ClearScreen(ScreenFill);
    screen::ConsoleColours(BoxFrameColour, ListBackground);
    screen::ShadowBox(8, 3, 73, 14);
    screen::WriteAt(9, 3, " Protocol-listing ");

    platform::ShowKeyLine(ListKeyLine);
    Program.selectedRow = 1;
    StartLiveView(ConfigFileId::Protocols, ProtocolFileName(), BytesOf(Program.ProtocolTableRead), ProtocolBytes(),
                  DrawProtocolsAgain);
    do {
        DrawList();
        screen::ReadKeyIn(ListKeys);
        if (screen::Screen.LastKey == ScanDown) ++Program.selectedRow;
        else if (screen::Screen.LastKey == ScanUp) --Program.selectedRow;
        else if (screen::Screen.LastKey == KeyEnter) EditProtocol(static_cast<std::uint8_t>(Program.selectedRow));
        Program.selectedRow = std::clamp(Program.selectedRow, 1, static_cast<int>(ListedProtocolCount));
    } while (screen::Screen.LastKey != KeyEsc);
    EndLiveView();

    platform::ShowKeyLine({});
    screen::CursorOn();
    {
        // No other run's save between "missing" and the save; said below the
        // list. A save that stops prints the changes.
        platform::NoteForAStop(ChangesAsSetLines({ConfigFileId::Protocols}, UnsavedChanges));
        platform::SaveLock lock({&ProtocolFileName()}, ScreenSavePatience(ConfigFileId::Protocols, WaitNoticeRow));
        NotingCreation(SaveProtocols, ProtocolFileName());
        platform::NoteForAStop({});
    }
    platform::GotoXY(1, 1);
    platform::Halt(0);
}

}  // namespace setup
