// DOS file services over POSIX files. Every operation leaves a DOS status
// (Ok = success) that the caller either tests and clears with IOResult or
// hands to IoCheck, which stops the program on a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_name.h"
#include "platform/files/file_save.h"
#include "platform/files/file_status.h"

namespace platform {

// Record and block files open in Dos.FileMode (dos_state.h).

enum class FileState : std::uint8_t { Closed, Block, TextAppend, TextWrite };

// A file variable: it owns its descriptor and any save under way, so one that
// goes out of use unclosed closes the file and leaves no temporary behind.
struct DosFile {
    DosFile() = default;
    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();

    FileName name;
    Descriptor handle;
    FileState state = FileState::Closed;
    // Rewrite collects the new image and Close saves it whole (file_save.h),
    // so a failed save never leaves a short file.
    FileSave save;
    std::vector<std::uint8_t> image;
    bool atEnd = false;  // the last BlockRead met the end of the file, not a failing read
};

void Assign(DosFile& file, FileName name);
// Opens an existing file as a block file in Dos.FileMode. The rules of what may be
// opened are file_open.h's, for every open here.
void Reset(DosFile& file);
// Creates the file anew as a block file; an existing one is replaced whole on
// Close. A file that exists but cannot be written stops here, untouched.
void Rewrite(DosFile& file);
// Reads up to into.size() bytes; fewer leave DiskReadError. Returns the bytes read.
std::size_t BlockRead(DosFile& file, std::span<std::uint8_t> into);
// Writes all bytes; a short or failed write leaves DiskWriteError.
void BlockWrite(DosFile& file, std::span<const std::uint8_t> bytes);
// Opens an existing text file for appending.
void Append(DosFile& file);
// Creates a text file that is not there yet (O_CREAT|O_EXCL): a file already
// there, made meanwhile or reached through a link, is never emptied.
void CreateText(DosFile& file);
// Writes the text and CR LF to a text file.
void WriteLine(DosFile& file, std::string_view text);
void Close(DosFile& file);

// Saves the bytes as the whole file (file_save.h), which is created anew or
// replaced; a file that holds them already is left as it is. A failure stops
// the program as the I/O status test does. A status pending before stops it
// too.
void WriteFileImage(const FileName& name, std::span<const std::uint8_t> bytes);

// Stops the program, as the I/O status test does, when the file is there but
// this run could not save it (CheckSavable of file_open.h): before a screen
// that would save it shows anything. Nothing is opened for writing.
void RequireSavable(const FileName& name);

// Reads and clears the status of the last failing operation. A DOS program
// reads it as a number (StatusNumber); here it is compared with the named ones.
DosStatus IOResult();
// The I/O status test: a pending status stops the program (RunError).
void IoCheck();
// While a status is pending, further operations do nothing, as on DOS.
DosStatus PendingStatus();

// IOResult that keeps the whole failure, for a stop on it later (StopOn).
IoFailure TakeIoFailure();
// The run-time error stop on a failure taken before; an Ok one does nothing.
void StopOn(const IoFailure& failure);


}  // namespace platform
