// Terminal bytes through the key decoder. Input: a flags byte (bit 0: the
// terminal sends UTF-8, else Latin-1; bit 1: terminfo adds its own sequences;
// bit 2: without UTF-8, code page 437; bit 3: DEL is Delete; bit 4: read as
// key presses, whose bytes must add up to the input),
// a marker byte whose every later occurrence means "the Esc delay ran out",
// then the bytes as they arrive.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/terminal/key_decoder.h"

namespace {

// Scan codes of the extended keys the decoder may announce with a 0.
constexpr std::array<std::uint8_t, 23> KnownScanCodes = {
    72, 80, 75, 77,          // Up, Down, Left, Right
    71, 79, 82, 83, 73, 81,  // Home, End, Insert, Delete, Page Up, Page Down
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134,  // F1 ... F12
    15,                      // Shift-Tab
};

// What a terminfo entry may add: a known key under another sequence, one the
// built-in table knows too, and sequences that share a prefix with others.
void AddTerminfoKeys(platform::KeyDecoderState& state) {
    platform::AddKeySequence(state, "\x1b[1;2P", {0, 59});
    platform::AddKeySequence(state, "\x1bOA", {0, 72});
    platform::AddKeySequence(state, "\x1b[4~", {0, 79});
    platform::AddKeySequence(state, "\x1b[[E", {0, 63});
    platform::AddKeySequence(state, "\x1b[2$", {0, 82});
    platform::AddKeySequence(state, "\x1b[M", {0, 83});
    platform::AddKeySequence(state, "\x1b", {0, 68});  // too short: never kept
}

// Alt with a letter or a key of the digit row: the BIOS's Alt scan codes.
bool AltScanCode(std::uint8_t code) {
    return (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50) ||
           (code >= 120 && code <= 131);
}

bool KnownScanCode(std::uint8_t code) {
    return AltScanCode(code) || std::find(KnownScanCodes.begin(), KnownScanCodes.end(), code) != KnownScanCodes.end();
}

void CheckState(const platform::KeyDecoderState& state) {
    Require(state.pending.size() <= platform::MaxPendingSequence, "pending never exceeds MaxPendingSequence");
    Require(platform::DecoderWaiting(state) || state.pending.empty(), "between keys nothing is pending");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    platform::KeyDecoderState state;
    state.utf8 = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0) AddTerminfoKeys(state);
    state.cp437 = (data[0] & 4) != 0;
    state.delIsDelete = (data[0] & 8) != 0;
    const bool presses = (data[0] & 16) != 0;
    const std::uint8_t timeoutMarker = data[1];

    std::vector<std::uint8_t> codes;
    std::vector<platform::KeyPress> pressed;
    std::string fed;
    auto timeout = [&] {
        if (presses) {
            platform::DecodeKeyPressTimeout(state, pressed);
        } else {
            platform::DecodeKeyTimeout(state, codes);
        }
        Require(!platform::DecoderWaiting(state), "after the Esc delay no sequence waits");
    };
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == timeoutMarker) {
            timeout();
        } else if (presses) {
            platform::DecodeKeyPress(state, data[i], pressed);
            fed += static_cast<char>(data[i]);
        } else {
            platform::DecodeKeyByte(state, data[i], codes);
        }
        CheckState(state);
    }
    timeout();
    CheckState(state);
    if (presses) {
        std::string bytes;
        for (const platform::KeyPress& press : pressed) {
            bytes += press.bytes;
            codes.insert(codes.end(), press.codes.begin(), press.codes.end());
        }
        // A UTF-8 character cut short at the end stays unread.
        Require(fed.compare(0, bytes.size(), bytes) == 0 && fed.size() - bytes.size() <= 3,
                "the presses hold the bytes read, in order");
    }

    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != 0) continue;
        Require(i + 1 < codes.size() && KnownScanCode(codes[i + 1]), "every 0 is followed by a known scan code");
        ++i;
    }
    return 0;
}
