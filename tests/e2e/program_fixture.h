// lastuser-setup as a sysop runs it: from a directory of its own, which is a
// temporary directory holding a symbolic link to the built program, while the
// current directory is another, empty one. The program keeps its files beside
// itself, so they land in ProgramDirectory and never in the current directory.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_directory.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every regular file under `root` but untouched lock files, as paths below it, sorted.
inline std::vector<std::string> RegularFilesUnder(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink() && !platform::IsUntouchedLockFile(entry.path()))
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The file's bytes, or nothing when it cannot be read.
inline std::optional<Bytes> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramDirectory {
public:
    // `program`: the build of the program linked beside it.
    explicit ProgramDirectory(const char* program = LASTUSER_SETUP_PATH) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lastuser-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::create_directory(root / "program");
        std::filesystem::create_directory(root / "elsewhere");
        std::filesystem::create_directory(root / "door");
        std::filesystem::create_symlink(program, root / "program" / ProgramName);
    }
    ~ProgramDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ProgramDirectory(const ProgramDirectory&) = delete;
    ProgramDirectory& operator=(const ProgramDirectory&) = delete;

    std::string Program() const { return (root / "program" / ProgramName).string(); }
    // A file beside the program.
    std::string File(const std::string& name) const { return (root / "program" / name).string(); }
    std::string WorkingDirectory() const { return (root / "elsewhere").string(); }
    // A third directory, empty at first, for --dir.
    std::string Door() const { return (root / "door").string(); }
    std::string Root() const { return root.string(); }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The file's bytes, or nothing when it does not exist.
    std::optional<Bytes> Read(const std::string& name) const { return ReadFile(File(name)); }
    // What lies beside the program, the link itself and an untouched lock file left out; sorted.
    std::vector<std::string> Files() const { return Names(root / "program", ProgramName); }
    // What the program left in its current directory.
    std::vector<std::string> WorkingFiles() const { return Names(root / "elsewhere", ""); }
    std::vector<std::string> DoorFiles() const { return Names(root / "door", ""); }

    // The link started from the other directory, on a UTF-8 xterm-256color,
    // with none of the door's variables set.
    PtyOptions Options(std::vector<std::string> arguments = {}) const {
        PtyOptions options;
        options.program = Program();
        options.arguments = std::move(arguments);
        options.workingDirectory = WorkingDirectory();
        options.environment = {"LC_ALL=C.UTF-8"};
        options.unset = {"COLORTERM", "ESCDELAY", "QX_DEBUG", "RASEM", "STY"};
        return options;
    }

private:
    static constexpr const char* ProgramName = "lastuser-setup";

    static std::vector<std::string> Names(const std::filesystem::path& dir, const std::string& skip) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != skip && !platform::IsUntouchedLockFile(entry.path()))
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path root;
};

// The xterm-256 entries the program shows the 16 PC colours with.
inline constexpr std::array<int, 16> Xterm256OfPc = {16, 19, 34, 37, 124, 127, 130, 248,
                                                     240, 63, 83, 87, 203, 207, 227, 231};

// The PC colour of a 256-colour terminal colour, -1 when it is none of them.
inline int PcColourOf(const CellColour& colour) {
    if (colour.kind != CellColour::Kind::Indexed) return -1;
    auto found = std::find(Xterm256OfPc.begin(), Xterm256OfPc.end(), colour.index);
    return found == Xterm256OfPc.end() ? -1 : static_cast<int>(found - Xterm256OfPc.begin());
}

// The text attribute a cell of a 256-colour terminal shows (71h: blue on light
// grey), -1 when its look is none a PC attribute gives (a default colour, a
// bright background, bold or reverse).
inline int AttributeOf(const Cell& cell) {
    int foreground = PcColourOf(cell.foreground);
    int background = PcColourOf(cell.background);
    if (foreground < 0 || background < 0 || background > 7 || cell.bold || cell.reverse) return -1;
    return foreground | background << 4 | (cell.blink ? 0x80 : 0);
}

inline int AttributeAt(const PtySession& pty, int x, int y) { return AttributeOf(pty.CellAt(x, y)); }

// "71h" as the attribute is written; "none" for -1.
inline std::string AttributeText(int attribute) {
    if (attribute < 0) return "none";
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string{digits[static_cast<std::size_t>(attribute >> 4)], digits[static_cast<std::size_t>(attribute & 15)],
                       'h'};
}

// Columns x to x + length - 1 of row y as UTF-8.
inline std::string TextAt(const PtySession& pty, int x, int y, int length) {
    std::string text;
    for (int column = x; column < x + length; ++column) text += Utf8(pty.CellAt(column, y).glyph);
    return text;
}

// The setup screen stands and its first field waits for a key: the key-help
// bar is drawn and the cursor is on the header length's value.
inline ::testing::AssertionResult SetupScreenShown(PtySession& pty, std::chrono::milliseconds deadline = DefaultWait) {
    auto help = pty.WaitForText(25, "Press ESC to save", deadline);
    if (!help) return help;
    if (pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 4; }, deadline))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the cursor stands at (" << pty.CursorX() << "," << pty.CursorY()
                                         << "), not on the first field; the screen:\n"
                                         << pty.ScreenText();
}

// The record saved after RaiseHeaderLengthAndLeave: the defaults (bytes 0-10
// are 1) with the header length 2.
inline Bytes RaisedHeaderRecord() {
    Bytes record(25, 0);
    std::fill_n(record.begin(), 11, std::uint8_t{1});
    record[10] = 2;
    return record;
}

// On the setup screen: Up on the first field (the header length, 1 to 2), then
// Esc; the program's end.
inline std::optional<ExitStatus> RaiseHeaderLengthAndLeave(PtySession& pty) {
    if (!SetupScreenShown(pty)) {
        ADD_FAILURE() << "no setup screen:\n" << pty.ScreenText();
        return std::nullopt;
    }
    pty.Send("\x1b[A");
    if (!pty.WaitUntil([&] { return TextAt(pty, 32, 4, 3) == "2  "; })) {
        ADD_FAILURE() << "the header length did not become 2:\n" << pty.ScreenText();
        return std::nullopt;
    }
    pty.Send("\x1b");
    return pty.WaitForExit();
}

// Presses a lone Esc and waits for the end; a lone Esc counts after the
// terminal's escape delay, so nothing may follow it at once.
inline std::optional<ExitStatus> LeaveWithEsc(PtySession& pty, std::chrono::milliseconds deadline = DefaultWait) {
    pty.Send("\x1b");
    return pty.WaitForExit(deadline);
}

}  // namespace e2e
