// lastuser.CFG as the setup program reads and writes it back: the input is the
// file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/program_directory.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "setup/config_record.h"
#include "setup/door_file_saves.h"

namespace {

constexpr std::size_t ColourBytes = 11;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryHost host{setup::ResetSetupState};
    const std::vector<std::uint8_t> input(data, data + size);
    const ProgramDirectory program("lastuser.CFG", input);

    setup::SetConfigDefaults();
    setup::GetSetupDir();
    setup::SetConfigPath();
    setup::ReadConfig();
    const auto record = setup::ConfigBytes();

    if (size < setup::ConfigRecordSize) {
        // A short file: the colours fall back to 1, the rest is what was read on the defaults.
        for (std::size_t i = 0; i < setup::ConfigRecordSize; ++i) {
            const std::uint8_t expected = i < ColourBytes ? 1 : i < size ? input[i] : 0;
            Require(record[i] == expected, "a short file gives colours 1 and the bytes read on the defaults");
        }
    } else {
        Require(std::equal(record.begin(), record.end(), input.begin()), "the record is the file's first 25 bytes");
    }

    setup::WriteConfig();
    const auto written = program.File();
    Require(written.has_value(), "the configuration file exists after the save");
    Require(written->size() == setup::ConfigRecordSize && std::equal(written->begin(), written->end(), record.begin()),
            "the saved file is exactly the record");
    Require(program.OnlyTheFile(), "the save leaves no other file behind");
    return 0;
}
