// The DOS layer's state: every variable of platform/dos in one record, each
// as a run starts it, so one assignment puts the whole layer back. The types
// the record is made of stand here too, below every file that keeps a part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_name.h"
#include "platform/files/file_status.h"

namespace platform {

// The colour text screen at B800h: 80x25 cells of character and attribute.
inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr std::size_t TextBufferBytes = ScreenColumns * ScreenRows * 2;

using TextScreen = std::array<std::uint8_t, TextBufferBytes>;

// At start every cell is a blank in 07h.
constexpr TextScreen BlankTextScreen() {
    TextScreen screen{};
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = ' ';
        screen[i + 1] = 0x07;
    }
    return screen;
}

// BIOS video service 01h: the cursor's start and end scan lines. Bit 5 of the
// start line hides the cursor.
struct BiosCursorShape {
    std::uint8_t startLine = 0x06;
    std::uint8_t endLine = 0x07;
};

// Open mode of record and block files: 02h read/write compatibility at start,
// 42h read/write deny-none once the door layer has started. Both open for
// reading and writing; Linux has no sharing modes to map the rest onto.
inline constexpr std::uint8_t OpenModeCompatibility = 0x02;
// 00h read-only, for reading files that are not to be changed: a file without
// write permission reads as it is.
inline constexpr std::uint8_t OpenModeReadOnly = 0x00;
inline constexpr std::uint8_t OpenModeDenyNone = 0x42;

// A failure as the status test would report it: the file step's result and
// the file's whole path.
struct IoFailure : FileResult {
    std::string file;
};

using ExitProcedure = void (*)();

enum class DataDirectoryRule { Chosen, InstalledProgram, BesideProgram };

struct DataDirectoryChoice {
    std::string directory;  // ending with "/"; empty for the current directory
    DataDirectoryRule rule = DataDirectoryRule::BesideProgram;
};

// The directory of this run, worked out once from --dir and the program's path.
struct DataDirectoryState {
    std::optional<std::string> chosen;      // --dir as the user wrote it, for messages
    std::optional<std::string> chosenPath;  // made absolute, for the files
    std::optional<std::string> foundFor;    // the program path `found` was worked out for
    DataDirectoryChoice found;
};

// What a look at the watched door file did.
enum class FileLook : unsigned char {
    Done,   // looked, changed or not
    Later,  // could not look now (another run holds its lock): look again shortly
};
using FileChangeHandler = FileLook (*)();

struct WatchedName {
    int watch;  // the inotify watch of its directory
    std::string name;
    bool doorDirectory;  // the name there may be a link to follow again
};

struct DoorFileWatch {
    Descriptor inotify;  // closing it drops its watches
    bool armed = false;  // the set-up was tried
    std::optional<FileName> file;
    std::vector<WatchedName> names;
    FileChangeHandler handler = nullptr;
};

struct DosState {
    // The text screen (text_buffer.h).
    TextScreen TextBuffer = BlankTextScreen();
    BiosCursorShape CursorShape;

    // The console (console.h): its attribute and cursor.
    std::uint8_t ConsoleAttr = 0x07;
    int cursorX = 1;
    int cursorY = 1;

    // The files (dos_files.h): the open mode and the failure pending since the
    // last status test, its file the whole path.
    std::uint8_t FileMode = OpenModeCompatibility;
    IoFailure pendingFailure;

    // The run time (run_time.h): the exit chain and what the ends print.
    ExitProcedure ExitProc = nullptr;
    std::vector<std::string> endNotes;
    ExitProcedure quitTakeBack = nullptr;
    std::vector<std::string> quitNotes;
    std::vector<std::string> stopNotes;

    // The program's start (dos_services.h).
    std::vector<std::string> arguments;
    // NAME=value entries: views of the process's own environment, which
    // lasts as long as the process, or of environmentSet, what a test set.
    std::vector<std::string_view> environment;
    std::vector<std::string> environmentSet;
    std::string programPath;

    DataDirectoryState dataDirectory;  // data_directory.h
    DoorFileWatch watch;               // door_file_watch.h

    // The directories a save went on in without the lock (save_lock.h), said
    // once a run for each however many saves go there.
    std::vector<std::string> unlockedNoted;
};

extern DosState Dos;

// Puts the DOS layer and the files layer below it back as a run starts them:
// the watch ends and the door directory closes.
void ResetDosState();

}  // namespace platform
