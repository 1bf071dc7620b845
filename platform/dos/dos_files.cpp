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

std::uint8_t FileMode = OpenModeCompatibility;

namespace {

// The pending failure; its file is the whole path.
IoFailure pending;

bool Fail(const std::string& name, DosStatus code) {
    std::string inDirectory;
    // Whatever failed in a door directory that was removed, the missing directory is why.
    if (DoorFileName(name, inDirectory) && DoorDirectoryRemoved()) {
        TakeCause();
        pending = {DosStatus::PathNotFound, WholePathOf(name), "the door directory was removed"};
        return false;
    }
    pending = {code, WholePathOf(name), TakeCause()};
    return false;
}

bool Fail(const DosFile& file, DosStatus code) { return Fail(file.name, code); }

// "holds 1000 bytes, 1793 expected": the file's size beside what the read
// asked for up to, after a read that reached its end `got` bytes short of `wanted`.
std::string ShortFileCause(int handle, std::size_t got, std::size_t wanted) {
    struct stat info {};
    off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || at < 0) return {};
    const auto expected = static_cast<std::size_t>(at) - got + wanted;
    return "holds " + std::to_string(info.st_size) + " bytes, " + std::to_string(expected) + " expected";
}

bool Blocked() { return pending.status != DosStatus::Ok; }

bool Saving(const DosFile& file) { return file.save.way != SaveWay::None; }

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
    if (file.state != FileState::Closed) Close(file);
    OpenedFile opened;
    if (DosStatus code = OpenFile(file.name, flags, way, opened); code != DosStatus::Ok) return Fail(file, code);
    file.handle = opened.fd;
    opened.fd = -1;
    CloseOpened(opened);
    file.state = state;
    return true;
}

}  // namespace

void Assign(DosFile& file, std::string_view name) {
    file = DosFile{};
    file.name = std::string(name);
}

void Reset(DosFile& file) { OpenInto(file, OpenFlagsFor(FileMode), OpenWay::Existing, FileState::Block); }

void Rewrite(DosFile& file) {
    if (Blocked()) return;
    if (file.state != FileState::Closed) Close(file);
    if (DosStatus code = BeginSave(file.name, file.save); code != DosStatus::Ok) {
        Fail(file, code);
        return;
    }
    file.image.clear();
    file.state = FileState::Block;
}

std::size_t BlockRead(DosFile& file, std::span<std::uint8_t> into) {
    if (Blocked()) return 0;
    if (file.state != FileState::Block) {
        Fail(file, DosStatus::FileNotOpen);
        return 0;
    }
    std::size_t total = 0;
    // A file being saved reads as the empty file Rewrite made.
    file.atEnd = Saving(file);
    while (!Saving(file) && total < into.size()) {
        ssize_t got = ::read(file.handle, into.data() + total, into.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            NoteCause(std::string("a read failed: ") + std::strerror(error));
            Fail(file, StatusFromErrno(error, FileStep::Read));
            return total;
        }
        if (got == 0) {
            file.atEnd = true;
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    if (total < into.size()) {
        NoteCause(ShortFileCause(file.handle, total, into.size()));
        Fail(file, DosStatus::DiskReadError);
    }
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
    if (int error = WriteAll(file.handle, bytes); error != 0) Fail(file, StatusFromErrno(error, FileStep::Write));
}

void Append(DosFile& file) { OpenInto(file, O_WRONLY | O_APPEND, OpenWay::Existing, FileState::TextAppend); }

void CreateText(DosFile& file) { OpenInto(file, O_WRONLY | O_APPEND, OpenWay::New, FileState::TextWrite); }

void WriteLine(DosFile& file, std::string_view text) {
    if (Blocked()) return;
    if (file.state != FileState::TextAppend && file.state != FileState::TextWrite) {
        Fail(file, DosStatus::FileNotOpen);
        return;
    }
    std::string line(text);
    line += "\r\n";
    if (int error = WriteAll(file.handle, line); error != 0) Fail(file, StatusFromErrno(error, FileStep::Write));
}

void Close(DosFile& file) {
    if (file.state == FileState::Closed) {
        if (!Blocked()) Fail(file, DosStatus::FileNotOpen);
        return;
    }
    file.state = FileState::Closed;
    if (Saving(file)) {
        if (Blocked()) {
            AbandonSave(file.save);
        } else if (DosStatus code = FinishSave(file.save, file.image); code != DosStatus::Ok) {
            Fail(file, code);
        }
        file.image.clear();
        return;
    }
    int result = ::close(file.handle);
    int error = errno;
    file.handle = -1;
    if (result != 0 && !Blocked()) Fail(file, StatusFromErrno(error, FileStep::Write));
}

void WriteFileImage(std::string_view name, std::span<const std::uint8_t> bytes) {
    IoCheck();
    const std::string path(name);
    if (FileHolds(path, bytes)) return;
    FileSave save;
    if (DosStatus code = BeginSave(path, save); code != DosStatus::Ok) Fail(path, code);
    IoCheck();
    if (DosStatus code = FinishSave(save, bytes); code != DosStatus::Ok) Fail(path, code);
    IoCheck();
}

void RequireSavable(std::string_view name) {
    IoCheck();
    const std::string path(name);
    if (DosStatus code = CheckSavable(path); code != DosStatus::Ok) Fail(path, code);
    IoCheck();
}

IoFailure TakeIoFailure() { return std::exchange(pending, IoFailure{}); }

DosStatus IOResult() { return TakeIoFailure().status; }

DosStatus PendingStatus() { return pending.status; }

void StopOn(const IoFailure& failure) {
    if (failure.status == DosStatus::Ok) return;
    RunError(failure.status, failure.file, failure.cause);
}

void IoCheck() { StopOn(TakeIoFailure()); }

}  // namespace platform
