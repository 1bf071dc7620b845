// Test fixture for the door layer's start-up: the in-memory host, a program
// living in a temporary directory of its own, and reading its debug logs back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "door/output/ansi_interpreter.h"
#include "door/startup/door_start.h"
#include "door/startup/startup_state.h"
#include "platform/dos/console.h"
#include "platform/dos/data_directory.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/run_time.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "platform/testing/temp_directory.h"

namespace door {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDir = std::filesystem::current_path();
        StartInItsDirectory();
    }

    void TearDown() override {
        std::filesystem::current_path(startDir);
    }

    // For the next row of a table: every layer and the clock as at start.
    void StartAgain() {
        ResetStartupState();
        StartInItsDirectory();
        host.totalDelay = {};
    }

    // The program in its directory, without arguments or environment, the
    // directory opened as the door's as a run's start opens it: the log lies there.
    void StartInItsDirectory() {
        platform::SetProgramPath((dir / "lastuser-setup").string());
        platform::SetProgramArguments({"lastuser-setup"});
        platform::SetProgramEnvironment({});
        ASSERT_TRUE(platform::OpenDoorDirectory().Usable());
    }

    // The program's directory emptied for the next row of a table; not made
    // anew, as the run holds it open.
    void EmptyDirectory() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    }

    // The door layer's start-ups in the program's order.
    void RunStartUp() {
        DoorSupportInit();
        AnsiStateInit();
        QXDoorUnitInit();
    }

    // Runs the start-ups and returns the exit code they end with, or -1.
    int ExitCodeOfStartUp() {
        try {
            RunStartUp();
        } catch (const platform::ProgramEnded& ended) {
            return ended.exitCode;
        }
        return -1;
    }

    static std::string FileText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every line of a log with its CR LF removed; a line without one is kept as it is.
    static std::vector<std::string> FileLines(const std::filesystem::path& path) {
        std::string text = FileText(path);
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The messages of a log: each line from its 28th character on.
    static std::vector<std::string> LogMessages(const std::filesystem::path& path) {
        std::vector<std::string> messages;
        for (const std::string& line : FileLines(path)) messages.push_back(line.size() > 27 ? line.substr(27) : "");
        return messages;
    }

    // Every .QXD file of the program's directory with its messages.
    std::map<std::string, std::vector<std::string>> Logs() const {
        std::map<std::string, std::vector<std::string>> logs;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".QXD") logs[entry.path().filename().string()] = LogMessages(entry.path());
        return logs;
    }

    platform::MemoryHost host{ResetStartupState};
    platform::TempDirectory temp;
    // The program's directory.
    const std::filesystem::path dir = temp.path();
    std::filesystem::path startDir;
};

}  // namespace door
