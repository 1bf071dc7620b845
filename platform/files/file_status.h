// The DOS status of a file operation, and the status a failing system call
// stands for. The enum and its table of meanings are the one place that gives
// each status its number and its meaning; the number is what a run-time error
// stop reports and ends the process with.
//
// What an errno means depends on the step: a missing name is "file not found"
// when an existing file is opened but "path not found" when a file is created,
// and a device error is a read error while reading and a write error while
// writing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/inline_text.h"

namespace platform {

enum class DosStatus : std::uint8_t {
    Ok = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    DiskReadError = 100,   // fewer bytes read than asked for
    DiskWriteError = 101,  // fewer bytes written than asked for
    FileNotAssigned = 102,
    FileNotOpen = 103,
};

struct StatusMeaningEntry {
    DosStatus status;
    InlineText<19> meaning;
};

inline constexpr StatusMeaningEntry StatusMeanings[] = {
    {DosStatus::FileNotFound, "file not found"},
    {DosStatus::PathNotFound, "path not found"},
    {DosStatus::TooManyOpenFiles, "too many open files"},
    {DosStatus::AccessDenied, "access denied"},
    {DosStatus::InvalidHandle, "invalid file handle"},
    {DosStatus::DiskReadError, "disk read error"},
    {DosStatus::DiskWriteError, "disk write error"},
    {DosStatus::FileNotAssigned, "file not assigned"},
    {DosStatus::FileNotOpen, "file not open"},
};

// The status's number: IOResult's value to a DOS program, the report's
// "runtime error 5" and the exit code of a stop on it.
constexpr int StatusNumber(DosStatus status) { return static_cast<int>(status); }

// An input the run was given cannot be used: the chosen door directory is
// missing or cannot be entered, a file of settings cannot be read. Not a DOS
// status (2-6, 100-106, 150 and up) nor 128 + a signal: sysexits' EX_NOINPUT,
// so a script tells it from a failed save.
inline constexpr int NoInputExitCode = 66;

// "access denied"; "I/O error" for a status the table does not name.
constexpr std::string_view StatusMeaning(DosStatus status) {
    for (const StatusMeaningEntry& entry : StatusMeanings)
        if (entry.status == status) return entry.meaning;
    return "I/O error";
}

// "5 (access denied)", as a failed test shows it.
std::ostream& operator<<(std::ostream& out, DosStatus status);

enum class FileStep : std::uint8_t {
    Open,    // open an existing file
    Create,  // make a name: create, link, rename, a temporary file
    Read,    // read
    Write,   // write, flush (fsync), truncate, close
};

DosStatus StatusFromErrno(int error, FileStep step);

// What a file step gives: Ok, or the status it failed with and why, where the
// program knows it ("read-only", "not a regular file", "not writable by bbs"),
// for the report that names the file.
struct FileResult {
    DosStatus status = DosStatus::Ok;
    std::string cause;

    FileResult() = default;
    // A bare status converts, so a step without a cause of its own returns one as it is.
    FileResult(DosStatus failed, std::string why = {}) : status(failed), cause(std::move(why)) {}
    bool operator==(DosStatus other) const { return status == other; }
};

}  // namespace platform
