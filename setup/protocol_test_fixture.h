// Shared by the protocol tests: the in-memory host, a program directory of its
// own for FLGPROT.CFG, and a file image whose every byte differs from its
// neighbours, so a byte written at the wrong offset shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/testing/memory_host.h"
#include "platform/testing/temp_directory.h"
#include "setup/config_record.h"
#include "setup/program_directory_test_fixture.h"
#include "setup/protocol_table.h"
#include "setup/setup_state.h"

namespace setup {

using Bytes = std::vector<std::uint8_t>;

inline Bytes PatternBytes(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

// Puts a counted text at a file offset: its length byte and characters only.
inline void PutText(Bytes& file, std::size_t offset, std::string_view text) {
    file[offset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Runs a step that should end the program, and tells how it ended.
inline platform::ProgramEnded EndOf(void (*step)()) {
    try {
        step();
    } catch (const platform::ProgramEnded& ended) {
        return ended;
    }
    return {-1, "the program did not end"};
}

class ProtocolFile : public ::testing::Test {
protected:
    platform::MemoryHost host{setup::ResetSetupState};
    platform::TempDirectory dir;

    void SetUp() override { StartProgramIn(dir); }

    Bytes FileBytes() const { return dir.Read("FLGPROT.CFG").value_or(Bytes{}); }
    Bytes TableBytes() const { return Bytes(ProtocolBytes().begin(), ProtocolBytes().end()); }
};

}  // namespace setup
