// The key decoder: terminal bytes and "time has passed" in, DOS key codes out.
// Pure: no clock and no terminal inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/key_press.h"

namespace platform {

struct KeySequence {
    std::string bytes;             // as the terminal sends it, ESC included
    std::vector<std::uint8_t> codes;  // the DOS codes, e.g. {0, 72} for Up
};

// Where the decoder stands inside an escape sequence.
enum class KeySequenceStage : std::uint8_t {
    None,              // between keys
    Escape,            // ESC read
    ControlSequence,   // ESC [ and parameter or intermediate bytes
    LinuxFunctionKey,  // ESC [ [ : the Linux console's F1-F5 follow
    SingleShift,       // ESC O and parameter bytes
    MouseReport,       // ESC [ M : three raw bytes follow
    Overlong,          // past MaxPendingSequence: dropped up to its final byte
};

// A multi-byte UTF-8 character under way.
struct Utf8Partial {
    char32_t codePoint = 0;
    int bytesLeft = 0;
    int length = 0;        // of the whole sequence
    bool typedWithAlt = false;  // behind ESC: no key of the PC keyboard, dropped
};

// Longest sequence kept in `pending`; a longer one is dropped whole.
inline constexpr std::size_t MaxPendingSequence = 64;

struct KeyDecoderState {
    bool utf8 = true;                      // input is UTF-8 (else Latin-1 or code page 437)
    bool cp437 = false;                    // without UTF-8: input is code page 437 (BBS terminals)
    bool delIsDelete = false;              // DEL is the Delete key, Ctrl-H Backspace (PC ANSI terminals)
    std::vector<KeySequence> extraKeys;    // learned from terminfo
    std::string pending;                   // bytes of an unfinished sequence
    KeySequenceStage stage = KeySequenceStage::None;
    Utf8Partial utf8Partial;
    std::string pressBytes;                // bytes of the key under way, for DecodeKeyPress
};

// Feeds one byte; complete keys append their codes to `codes`. A sequence is
// looked up (extraKeys first, then the built-in table) when its final byte
// arrives; one that names no key is dropped whole. ESC followed by a printable
// character is that key with Alt: 0 and the BIOS's Alt scan code for a letter
// or a key of the digit row, nothing for other characters.
void DecodeKeyByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes);
// No byte arrived within the Esc delay: a lone ESC becomes Esc; a longer
// unfinished sequence, Alt with its second character followed by the others.
void DecodeKeyTimeout(KeyDecoderState& state, std::vector<std::uint8_t>& codes);
// The same, for a reader that wants each key's bytes too: every key completed,
// and every sequence dropped, is appended to `presses`.
void DecodeKeyPress(KeyDecoderState& state, std::uint8_t byte, std::vector<KeyPress>& presses);
void DecodeKeyPressTimeout(KeyDecoderState& state, std::vector<KeyPress>& presses);
// True while an unfinished sequence waits for more bytes.
bool DecoderWaiting(const KeyDecoderState& state);
// Adds a sequence terminfo knows for a key the decoder already names. Only
// sequences that begin with ESC are kept: single bytes decode by their own rule.
// A sequence added again takes the new codes.
void AddKeySequence(KeyDecoderState& state, std::string bytes, std::vector<std::uint8_t> codes);

}  // namespace platform
