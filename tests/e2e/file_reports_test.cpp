// What a stop on a door file tells the sysop: the status and its line as
// ever, and in the cause what is wrong with the file or its directory.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;

// Runs the program against a door directory whose protocol file is too short, or which is removed
// while a screen stands, and compares exit code and stderr with a table. Each row's function
// prepares the files, starts the program with or without a terminal and reduces the run to a code
// and its stderr text. The test loop then builds the expected message from the same row. A code of
// -1 means the program did not exit by itself, so it matches no row.
struct Ending {
    int code = -1;
    std::string err;
};

// The program without a terminal, its files in the door directory.
Ending Scripted(const ProgramDirectory& home, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", home.Door()});
    e2e::DetachedResult result = e2e::RunWithoutTerminal(home.Program(), arguments);
    EXPECT_EQ(result.out, "");
    return {result.status.exited ? result.status.code : -1, result.err};
}

// A screen on the door directory: `meanwhile` runs once it stands, then Esc leaves it.
Ending OnScreen(const ProgramDirectory& home, std::vector<std::string> arguments,
                const std::function<void(const ProgramDirectory&)>& meanwhile) {
    // Inserting first also keeps back() below valid when no arguments are given: it is then the
    // door path, which selects the setup screen.
    arguments.insert(arguments.begin(), {"--dir", home.Door()});
    PtyOptions options = home.Options(arguments);
    options.captureStderr = true;
    PtySession pty(options);
    const bool list = arguments.back() == "qzt";
    EXPECT_TRUE(list ? ProtocolListStands(pty) : SetupScreenShown(pty));
    if (meanwhile) meanwhile(home);
    // Up changes a value on the setup screen, so the stop has an unsaved change to print; the list
    // row expects none.
    if (!list) pty.Send(Up);
    std::optional<e2e::ExitStatus> status = e2e::LeaveWithEsc(pty);
    return {status && status->exited ? status->code : -1, pty.Stderr()};
}

void WriteProtocols(const ProgramDirectory& home, std::size_t size) {
    std::ofstream(home.Door() + "/" + ProtocolName, std::ios::binary) << std::string(size, 'p');
}

void RemoveTheDoorDirectory(const ProgramDirectory& home) { std::filesystem::remove_all(home.Door()); }

TEST(FileReports, NameWhatIsWrongWithTheFileOrItsDirectory) {
    struct Row {
        const char* name;
        std::function<Ending(const ProgramDirectory&)> run;
        std::string file;
        int code;
        std::string reason;  // status meaning and cause, after the code
        std::string changes = {};  // the --set lines the stop prints of the screen's change
    };
    // {file} stands for the full path, known only once a row's directory exists.
    const std::string shortFile = "100 (disk read error): {file} (holds 1000 bytes, 1793 expected)";
    const std::string removed = "3 (path not found): {file} (the door directory was removed)";
    const std::vector<Row> rows = {
        {"a short FLGPROT.CFG, --show",
         [](const ProgramDirectory& home) {
             WriteProtocols(home, 1000);
             return Scripted(home, {"--show"});
         },
         ProtocolName, 100, shortFile},
        {"a short FLGPROT.CFG, qzt",
         [](const ProgramDirectory& home) {
             WriteProtocols(home, 1000);
             // OnScreen does not fit here: it expects the list to stand, while this run must end
             // without a key.
             PtyOptions options = home.Options({"--dir", home.Door(), "qzt"});
             options.captureStderr = true;
             PtySession pty(options);
             std::optional<e2e::ExitStatus> status = pty.WaitForExit();
             return Ending{status && status->exited ? status->code : -1, pty.Stderr()};
         },
         ProtocolName, 100, shortFile},
        {"the door directory removed while the setup screen stands",
         [](const ProgramDirectory& home) { return OnScreen(home, {}, RemoveTheDoorDirectory); }, ConfigName, 3,
         removed, "  --set header.length=2"},
        {"the door directory removed while the protocol list stands",
         [](const ProgramDirectory& home) {
             // At the full 1793 bytes the list opens; with 1000 the run would end with code 100 as
             // in the rows above.
             WriteProtocols(home, ProtocolFileSize);
             return OnScreen(home, {"qzt"}, RemoveTheDoorDirectory);
         },
         ProtocolName, 3, removed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory for each row, as some rows delete the door directory.
        ProgramDirectory home;
        Ending ending = row.run(home);
        std::string reason = row.reason;
        // 6 is the length of "{file}"; a reason without it makes replace throw std::out_of_range.
        reason.replace(reason.find("{file}"), 6, home.Door() + "/" + row.file);
        EXPECT_EQ(ending.code, row.code);
        // The whole of stderr must match, so an extra line fails too, including a list of changes
        // where the row has none.
        EXPECT_EQ(ending.err, "lastuser-setup: runtime error " + reason + "\n" +
                                  (row.changes.empty() ? "" : ChangesPrinted(home.Door(), row.changes)));
    }
}

}  // namespace
