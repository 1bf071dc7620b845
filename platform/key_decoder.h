// The key decoder: terminal bytes and "time has passed" in, DOS key codes out.
// Pure: no clock and no terminal inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct KeySequence {
    std::string bytes;             // as the terminal sends it, ESC included
    std::vector<std::uint8_t> codes;  // the DOS codes, e.g. {0, 72} for Up
};

struct KeyDecoderState {
    bool utf8 = true;                      // input is UTF-8 (else Latin-1)
    std::vector<KeySequence> extraKeys;    // learned from terminfo
    std::string pending;                   // bytes of an unfinished sequence
};

// Feeds one byte; complete keys append their codes to `codes`.
void DecodeKeyByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes);
// No byte arrived within the Esc delay: an unfinished sequence becomes Esc
// followed by its characters.
void DecodeKeyTimeout(KeyDecoderState& state, std::vector<std::uint8_t>& codes);
// True while an unfinished sequence waits for more bytes.
bool DecoderWaiting(const KeyDecoderState& state);
// Adds a sequence terminfo knows for a key the decoder already names.
void AddKeySequence(KeyDecoderState& state, std::string bytes, std::vector<std::uint8_t> codes);

}  // namespace platform
