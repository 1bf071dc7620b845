// FLGPROT.CFG as the protocol editor loads and saves it: the input is the
// file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/program_directory.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "setup/door_file_saves.h"
#include "setup/protocol_table.h"

namespace {

// The exit code LoadProtocols must end with when the file is shorter than ProtocolFileSize.
constexpr int ShortReadStatus = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryHost host{setup::ResetSetupState};
    const std::vector<std::uint8_t> input(data, data + size);
    const ProgramDirectory program("FLGPROT.CFG", input);

    // Taken after ProgramDirectory has opened the door's directory, so that descriptor is in the
    // set and stays open; only what the load opens is closed below.
    const std::set<int> openBefore = OpenDescriptors();
    try {
        setup::LoadProtocols();
    } catch (const platform::ProgramEnded& ended) {
        CloseDescriptorsNotIn(openBefore);
        Require(size < setup::ProtocolFileSize, "only a short file stops the load");
        Require(ended.exitCode == ShortReadStatus, "a short file stops with status 100");
        // The load must not pad or rewrite a file it refuses: 1792 bytes in, the same 1792 bytes
        // after.
        Require(program.File() == input, "a short file stays as it was");
        Require(program.OnlyTheFile(), "a stopped load leaves no other file");
        return 0;
    }
    Require(size >= setup::ProtocolFileSize, "a short file stops the load");
    const auto table = setup::ProtocolBytes();
    // The size check above keeps this comparison inside the input. Bytes from 1793 on are not
    // looked at.
    Require(std::equal(table.begin(), table.end(), input.begin()), "the table is the file's first 1793 bytes");

    setup::SaveProtocols();
    const auto written = program.File();
    // The size is compared first, so the three-argument std::equal cannot read past the input. A
    // longer input is cut to the table by the save.
    Require(written.has_value() && written->size() == setup::ProtocolFileSize &&
                std::equal(written->begin(), written->end(), input.begin()),
            "the saved file is exactly the first 1793 bytes read");
    Require(program.OnlyTheFile(), "the save leaves no other file behind");
    return 0;
}
