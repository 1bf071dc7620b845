/*
 * Reads a file into an image of fixed size through DOS-style calls that leave their errors pending
 * until they are fetched, so the order of the checks decides whether an error is returned,
 * repaired or stops the program.
 */
#include "setup/door_file_image.h"

#include <utility>

namespace setup {

platform::IoFailure ReadDoorFile(const platform::FileName& name, std::span<std::uint8_t> image, ShortFileRead shortened) {
    platform::DosFile file;
    platform::Assign(file, name);
    // FileMode is shared by later opens, so it is changed for this Reset alone and put back before
    // any return.
    const std::uint8_t mode = std::exchange(platform::Dos.FileMode, platform::OpenModeReadOnly);
    platform::Reset(file);
    platform::Dos.FileMode = mode;
    if (platform::IoFailure failure = platform::TakeIoFailure(); failure.status != platform::DosStatus::Ok)
        return failure;
    platform::BlockRead(file, image);
    if (!file.atEnd) {
        // A read that failed is no short file: the caller stops on it.
        platform::IoFailure read = platform::TakeIoFailure();
        platform::Close(file);
        platform::IoCheck();
        return read;
    }
    // IOResult clears the error of a short file, so the IoCheck below passes; with no handler it
    // is not called, and IoCheck stops on the pending error.
    if (shortened != nullptr && platform::IOResult() != platform::DosStatus::Ok) shortened(image);
    platform::IoCheck();
    platform::Close(file);
    platform::IoCheck();
    return {};
}

bool NotThere(const platform::IoFailure& read) { return read.status == platform::DosStatus::FileNotFound; }

}  // namespace setup
