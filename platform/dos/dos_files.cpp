/*
 * Gives DOS-style file calls over POSIX descriptors, with one pending failure shared by all files.
 * A call that fails records it in Dos.pendingFailure, and later reads, writes and opens do nothing
 * until IOResult, TakeIoFailure or IoCheck takes it. Reset, Append and CreateText open a
 * descriptor, while Rewrite begins a save: BlockWrite then gathers bytes in memory and Close hands
 * them to FinishSave. WriteFileImage and RequireSavable pass their failures to IoCheck themselves.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dos/run_time.h"
#include "platform/files/door_directory.h"
#include "platform/files/file_open.h"
#include "platform/files/write_all.h"

namespace platform {

namespace {

// Overwrites a failure already pending, so a caller that must keep the earlier one asks Blocked
// first. The result is always false, for callers that return it directly.
bool Fail(const FileName& name, FileResult failed) {
    // Whatever failed in a door directory that was removed, the missing directory is why.
    if (name.IsDoorFile() && DoorDirectoryRemoved())
        failed = {DosStatus::PathNotFound, "the door directory was removed"};
    Dos.pendingFailure = {std::move(failed), WholePathOf(name)};
    return false;
}

bool Fail(const DosFile& file, FileResult failed) { return Fail(file.name, std::move(failed)); }

// "holds 1000 bytes, 1793 expected": the file's size beside what the read
// asked for up to, after a read that reached its end `got` bytes short of `wanted`.
std::string ShortFileCause(const Descriptor& handle, std::size_t got, std::size_t wanted) {
    struct stat info {};
    off_t at = ::lseek(handle.Get(), 0, SEEK_CUR);
    // Where the sizes cannot be told, the report names the file without them.
    if (::fstat(handle.Get(), &info) != 0 || !S_ISREG(info.st_mode) || at < 0) return {};
    // The position less what was just read is where the read began. With 500 bytes read earlier
    // from a file of 1000, a request for 600 gets 500 and ends at 1000: 1000 - 500 + 600 = 1100
    // expected.
    const auto expected = static_cast<std::size_t>(at) - got + wanted;
    return "holds " + std::to_string(info.st_size) + " bytes, " + std::to_string(expected) + " expected";
}

bool Blocked() { return Dos.pendingFailure.status != DosStatus::Ok; }

bool Saving(const DosFile& file) { return file.save.way != SaveWay::None; }

// Only the low three bits choose the access; 0x42 gives 2, read and write, as do 3 to 7.
int OpenFlagsFor(std::uint8_t mode) {
    switch (mode & 0x07) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
    }
}

// Opens the file into `file` in `state`; false with the status set.
bool OpenInto(DosFile& file, int flags, OpenWay way, FileState state) {
    if (Blocked()) return false;
    // A file still open is closed first, which finishes a save begun on it with the bytes gathered
    // so far.
    if (file.state != FileState::Closed) Close(file);
    OpenedFile opened;
    if (FileResult open = OpenFile(file.name, flags, way, opened); open != DosStatus::Ok)
        return Fail(file, std::move(open));
    // The descriptor is taken out before CloseOpened runs, which would otherwise be handed one
    // that the file now owns.
    file.handle = Descriptor(std::exchange(opened.fd, -1));
    CloseOpened(opened);
    file.state = state;
    return true;
}

// A save begun and not finished leaves nothing behind.
void AbandonUnfinished(DosFile& file) {
    if (Saving(file)) AbandonSave(file.save);
}

}  // namespace

// The source is left closed and without a save, so its destructor cannot abandon the save that
// moved here.
DosFile::DosFile(DosFile&& other) noexcept
    : name(std::move(other.name)),
      handle(std::move(other.handle)),
      state(std::exchange(other.state, FileState::Closed)),
      save(std::exchange(other.save, FileSave{})),
      image(std::move(other.image)),
      atEnd(other.atEnd) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    if (this != &other) {
        // The save held here must be given up before its record is overwritten. Without the check
        // for self-assignment a file would abandon its own save.
        AbandonUnfinished(*this);
        name = std::move(other.name);
        handle = std::move(other.handle);
        state = std::exchange(other.state, FileState::Closed);
        save = std::exchange(other.save, FileSave{});
        image = std::move(other.image);
        atEnd = other.atEnd;
    }
    return *this;
}

DosFile::~DosFile() { AbandonUnfinished(*this); }

// A save in progress is abandoned, not finished; Close the file first to keep what was written.
void Assign(DosFile& file, FileName name) {
    file = DosFile{};
    file.name = std::move(name);
}

// The mode is read at each call, so a change to it applies from the next Reset on.
void Reset(DosFile& file) { OpenInto(file, OpenFlagsFor(Dos.FileMode), OpenWay::Existing, FileState::Block); }

// No descriptor is opened, though the state becomes Block; block reads and writes must therefore
// ask Saving before they use the handle.
void Rewrite(DosFile& file) {
    if (Blocked()) return;
    if (file.state != FileState::Closed) Close(file);
    if (FileResult begun = BeginSave(file.name, file.save); begun != DosStatus::Ok) {
        Fail(file, std::move(begun));
        return;
    }
    file.image.clear();
    file.state = FileState::Block;
}

// A short read returns the bytes it got and also leaves a failure pending. An empty request does
// neither.
std::size_t BlockRead(DosFile& file, std::span<std::uint8_t> into) {
    if (Blocked()) return 0;
    if (file.state != FileState::Block) {
        Fail(file, DosStatus::FileNotOpen);
        return 0;
    }
    std::size_t total = 0;
    // A file being saved reads as the empty file Rewrite made.
    file.atEnd = Saving(file);
    // The end is noticed only by a read that returns nothing: asking for exactly the 100 bytes of
    // a 100-byte file leaves atEnd false.
    while (!Saving(file) && total < into.size()) {
        ssize_t got = ::read(file.handle.Get(), into.data() + total, into.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            Fail(file, {StatusFromErrno(error, FileStep::Read), std::string("a read failed: ") + std::strerror(error)});
            return total;
        }
        if (got == 0) {
            file.atEnd = true;
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    // A file being saved comes here too for any request that is not empty, as nothing was read.
    if (total < into.size()) Fail(file, {DosStatus::DiskReadError, ShortFileCause(file.handle, total, into.size())});
    return total;
}

void BlockWrite(DosFile& file, std::span<const std::uint8_t> bytes) {
    if (Blocked()) return;
    if (file.state != FileState::Block) {
        Fail(file, DosStatus::FileNotOpen);
        return;
    }
    if (Saving(file)) {
        file.image.insert(file.image.end(), bytes.begin(), bytes.end());
        return;
    }
    if (int error = WriteAll(file.handle.Get(), bytes); error != 0) Fail(file, StatusFromErrno(error, FileStep::Write));
}

void Append(DosFile& file) { OpenInto(file, O_WRONLY | O_APPEND, OpenWay::Existing, FileState::TextAppend); }

// Differs from Append in asking for a new file. The text states also keep block calls off these
// files, and WriteLine off block files.
void CreateText(DosFile& file) { OpenInto(file, O_WRONLY | O_APPEND, OpenWay::New, FileState::TextWrite); }

void WriteLine(DosFile& file, std::string_view text) {
    if (Blocked()) return;
    if (file.state != FileState::TextAppend && file.state != FileState::TextWrite) {
        Fail(file, DosStatus::FileNotOpen);
        return;
    }
    std::string line(text);
    line += "\r\n";
    if (int error = WriteAll(file.handle.Get(), line); error != 0) Fail(file, StatusFromErrno(error, FileStep::Write));
}

void Close(DosFile& file) {
    if (file.state == FileState::Closed) {
        if (!Blocked()) Fail(file, DosStatus::FileNotOpen);
        return;
    }
    // Set before the work, so the file counts as closed even when the save or the close fails.
    file.state = FileState::Closed;
    if (Saving(file)) {
        // With a failure pending the image may lack bytes, so it must not replace the file.
        if (Blocked()) {
            AbandonSave(file.save);
        } else if (FileResult saved = FinishSave(file.save, file.image); saved != DosStatus::Ok) {
            Fail(file, std::move(saved));
        }
        file.image.clear();
        return;
    }
    // The descriptor is closed even with a failure pending; only the report of its own error gives
    // way to the earlier one.
    if (int error = file.handle.Close(); error != 0 && !Blocked()) Fail(file, StatusFromErrno(error, FileStep::Write));
}

// A file that already holds these bytes is left untouched, with no save begun.
void WriteFileImage(const FileName& path, std::span<const std::uint8_t> bytes) {
    IoCheck();
    if (FileHolds(path, bytes)) return;
    FileSave save;
    if (FileResult begun = BeginSave(path, save); begun != DosStatus::Ok) Fail(path, std::move(begun));
    // A failed begin must be dealt with here, before FinishSave is given a save that never
    // started.
    IoCheck();
    if (FileResult saved = FinishSave(save, bytes); saved != DosStatus::Ok) Fail(path, std::move(saved));
    IoCheck();
}

void RequireSavable(const FileName& path) {
    IoCheck();
    if (FileResult savable = CheckSavable(path); savable != DosStatus::Ok) Fail(path, std::move(savable));
    IoCheck();
}

// Taking the failure clears it, which lets file calls work again; a second call returns Ok.
IoFailure TakeIoFailure() { return std::exchange(Dos.pendingFailure, IoFailure{}); }

DosStatus IOResult() { return TakeIoFailure().status; }

// Only looks: the failure stays pending and still blocks.
DosStatus PendingStatus() { return Dos.pendingFailure.status; }

void StopOn(const IoFailure& failure) {
    if (failure.status == DosStatus::Ok) return;
    RunError(failure.status, failure.file, failure.cause);
}

void IoCheck() { StopOn(TakeIoFailure()); }

}  // namespace platform
