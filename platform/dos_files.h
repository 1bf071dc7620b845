// DOS file services over POSIX files. Every operation leaves a DOS status
// (0 = success) that the caller either tests and clears with IOResult or
// hands to IoCheck, which stops the program on a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Open mode of record and block files: 02h read/write compatibility at start,
// 42h read/write deny-none once the door layer has started. Both open for
// reading and writing; Linux has no sharing modes to map the rest onto.
inline constexpr std::uint8_t OpenModeCompatibility = 0x02;
inline constexpr std::uint8_t OpenModeDenyNone = 0x42;
extern std::uint8_t FileMode;

enum class FileState : std::uint8_t { Closed, Block, TextAppend, TextWrite };

struct DosFile {
    std::string name;
    int handle = -1;
    FileState state = FileState::Closed;
    // Rewrite of a block file writes a temporary file beside the target and puts
    // it in place on Close, so a failed save never leaves a short file.
    std::string targetPath;
    std::string tempPath;
    std::uint32_t targetMode = 0;
};

void Assign(DosFile& file, std::string_view name);
// Opens an existing file as a block file in FileMode.
void Reset(DosFile& file);
// Creates the file anew as a block file; an existing one is replaced whole on Close.
void Rewrite(DosFile& file);
// Reads up to into.size() bytes; fewer leave status 100. Returns the bytes read.
std::size_t BlockRead(DosFile& file, std::span<std::uint8_t> into);
// Writes all bytes; a short or failed write leaves status 101.
void BlockWrite(DosFile& file, std::span<const std::uint8_t> bytes);
// Opens an existing text file for appending.
void Append(DosFile& file);
// Creates a text file empty (an existing one is truncated).
void RewriteText(DosFile& file);
// Writes the text and CR LF to a text file.
void WriteLine(DosFile& file, std::string_view text);
void Close(DosFile& file);

// Creates the file anew, writes the bytes in one block and closes it, each
// step followed by the I/O status test.
void WriteFileImage(std::string_view name, std::span<const std::uint8_t> bytes);

// Reads and clears the status of the last failing operation.
int IOResult();
// The I/O status test: a pending status stops the program (RunError).
void IoCheck();
// While a status is pending, further operations do nothing, as on DOS.
int PendingStatus();

// Removes a temporary file of an unfinished save. Async-signal-safe.
void DiscardUnfinishedSaves();

// DOS status for an errno value; writing selects 101 for the device errors.
int StatusFromErrno(int error, bool writing);

}  // namespace platform
