#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/dos/cp437.h"
#include "platform/files/ascii_case.h"
#include "platform/files/inline_text.h"
#include "platform/dos/key_codes.h"
#include "platform/files/utf8.h"

namespace platform {
namespace {

struct KeyCodes {
    std::array<std::uint8_t, 2> bytes;
    std::size_t count;
};

constexpr KeyCodes Extended(std::uint8_t scanCode) { return {{0, scanCode}, 2}; }
constexpr KeyCodes Character(char c) { return {{static_cast<std::uint8_t>(c), 0}, 1}; }

constexpr KeyCodes Up = Extended(ScanUp), Down = Extended(ScanDown), Left = Extended(ScanLeft);
constexpr KeyCodes Right = Extended(ScanRight), Home = Extended(ScanHome), End = Extended(ScanEnd);
constexpr KeyCodes Insert = Extended(ScanInsert), Delete = Extended(ScanDelete);
constexpr KeyCodes PageUp = Extended(ScanPageUp), PageDown = Extended(ScanPageDown);
constexpr KeyCodes ShiftTab = Extended(ScanShiftTab);
constexpr KeyCodes F1 = Extended(ScanF1), F2 = Extended(ScanF2), F3 = Extended(ScanF3), F4 = Extended(ScanF4);
constexpr KeyCodes F5 = Extended(ScanF5), F6 = Extended(ScanF6), F7 = Extended(ScanF7), F8 = Extended(ScanF8);
constexpr KeyCodes F9 = Extended(ScanF9), F10 = Extended(ScanF10), F11 = Extended(ScanF11), F12 = Extended(ScanF12);

struct KnownSequence {
    InlineText<5> bytes;
    KeyCodes codes;
};

// What the terminals send for the keys a DOS program knows, whatever terminfo says.
constexpr auto KnownSequences = std::to_array<KnownSequence>({
    // Cursor keys in normal mode: xterm, rxvt, the Linux console, PuTTY.
    {"\x1b[A", Up}, {"\x1b[B", Down}, {"\x1b[C", Right}, {"\x1b[D", Left},
    // xterm's Home and End in normal cursor mode.
    {"\x1b[H", Home}, {"\x1b[F", End},
    // Shift-Tab (back tab): xterm, rxvt, the Linux console, screen/tmux, PuTTY.
    {"\x1b[Z", ShiftTab},
    // Application cursor mode (smkx): xterm, screen/tmux, PuTTY, the Linux console.
    {"\x1bOA", Up}, {"\x1bOB", Down}, {"\x1bOC", Right}, {"\x1bOD", Left},
    {"\x1bOH", Home}, {"\x1bOF", End},
    // The VT220 editing keys, sent by all of them. Find (1~) and Select (4~) are
    // Home and End on the Linux console, screen/tmux and PuTTY.
    {"\x1b[1~", Home}, {"\x1b[2~", Insert}, {"\x1b[3~", Delete},
    {"\x1b[4~", End}, {"\x1b[5~", PageUp}, {"\x1b[6~", PageDown},
    // rxvt/urxvt number Home and End after the editing keys.
    {"\x1b[7~", Home}, {"\x1b[8~", End},
    // F1-F4 as VT100 PF1-PF4: xterm, screen/tmux.
    {"\x1bOP", F1}, {"\x1bOQ", F2}, {"\x1bOR", F3}, {"\x1bOS", F4},
    // F1-F4 in the VT220 numbering: rxvt/urxvt and PuTTY's default keyboard, which
    // sends them even under TERM=xterm, whose terminfo expects ESC O P.
    {"\x1b[11~", F1}, {"\x1b[12~", F2}, {"\x1b[13~", F3}, {"\x1b[14~", F4},
    // The Linux console's own F1-F5.
    {"\x1b[[A", F1}, {"\x1b[[B", F2}, {"\x1b[[C", F3}, {"\x1b[[D", F4}, {"\x1b[[E", F5},
    // F5-F12 in the VT220 numbering, gaps at 16 and 22: all of them.
    {"\x1b[15~", F5}, {"\x1b[17~", F6}, {"\x1b[18~", F7}, {"\x1b[19~", F8},
    {"\x1b[20~", F9}, {"\x1b[21~", F10}, {"\x1b[23~", F11}, {"\x1b[24~", F12},
    // The numeric keypad in application mode (xterm's smkx turns it on; rxvt,
    // PuTTY and screen/tmux follow it): its keys come as SS3 letters.
    {"\x1bOM", Character('\r')}, {"\x1bOX", Character('=')},
    {"\x1bOj", Character('*')}, {"\x1bOk", Character('+')}, {"\x1bOl", Character(',')},
    {"\x1bOm", Character('-')}, {"\x1bOn", Character('.')}, {"\x1bOo", Character('/')},
    {"\x1bOp", Character('0')}, {"\x1bOq", Character('1')}, {"\x1bOr", Character('2')},
    {"\x1bOs", Character('3')}, {"\x1bOt", Character('4')}, {"\x1bOu", Character('5')},
    {"\x1bOv", Character('6')}, {"\x1bOw", Character('7')}, {"\x1bOx", Character('8')},
    {"\x1bOy", Character('9')},
});

bool IsParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

void EndSequence(KeyDecoderState& state) {
    state.pending.clear();
    state.stage = KeySequenceStage::None;
}

void Emit(std::span<const std::uint8_t> keyCodes, std::vector<std::uint8_t>& codes) {
    codes.insert(codes.end(), keyCodes.begin(), keyCodes.end());
}

// ESC and a printable character came at once: the character typed with Alt.
// Any other character with Alt gives no key: the key sets take scan codes as
// plain codes, and Alt+]'s 27, say, would count as Esc.
void EmitAltKey(std::uint8_t character, std::vector<std::uint8_t>& codes) {
    character = static_cast<std::uint8_t>(AsciiLower(static_cast<char>(character)));
    for (const AltKeyRow& row : AltKeyRows) {
        const std::size_t at = row.keys.view().find(static_cast<char>(character));
        if (at == std::string_view::npos) continue;
        Emit(Extended(static_cast<std::uint8_t>(row.firstScanCode + at)).bytes, codes);
        return;
    }
}

bool EmitKnownKey(const KeyDecoderState& state, std::string_view sequence, std::vector<std::uint8_t>& codes) {
    // terminfo describes the terminal in use, so its word comes first.
    for (const KeySequence& key : state.extraKeys) {
        if (key.bytes == sequence) {
            Emit(key.codes, codes);
            return true;
        }
    }
    for (const KnownSequence& key : KnownSequences) {
        if (key.bytes.view() == sequence) {
            Emit(std::span(key.codes.bytes).first(key.codes.count), codes);
            return true;
        }
    }
    return false;
}

// An unfinished sequence was the user's own keys: a lone Esc, or Alt with the
// character behind ESC, then the others. A cut-short mouse report or an
// overlong sequence is noise and is dropped.
void FlushSequence(KeyDecoderState& state, std::vector<std::uint8_t>& codes) {
    switch (state.stage) {
        case KeySequenceStage::Escape:
        case KeySequenceStage::ControlSequence:
        case KeySequenceStage::LinuxFunctionKey:
        case KeySequenceStage::SingleShift:
            if (state.pending.size() == 1) {
                codes.push_back(KeyEsc);
                break;
            }
            EmitAltKey(static_cast<std::uint8_t>(state.pending[1]), codes);
            codes.insert(codes.end(), state.pending.begin() + 2, state.pending.end());
            break;
        case KeySequenceStage::None:
        case KeySequenceStage::MouseReport:
        case KeySequenceStage::Overlong:
            break;
    }
    EndSequence(state);
}

// Pre: the final byte has just been appended to `pending`.
void CompleteSequence(KeyDecoderState& state, std::vector<std::uint8_t>& codes) {
    if (EmitKnownKey(state, state.pending, codes)) {
        EndSequence(state);
    } else if (state.pending == "\x1b[M") {
        // xterm's X10 mouse report puts three raw bytes behind ECMA-48's final byte.
        state.stage = KeySequenceStage::MouseReport;
    } else {
        EndSequence(state);  // names no key: dropped whole
    }
}

// rxvt ends its shifted editing and function keys (ESC [2$ is Shift-Insert) with
// '$', which ECMA-48 reads as an intermediate byte; after bare digits it is final.
bool EndsRxvtShiftedKey(const KeyDecoderState& state, std::uint8_t byte) {
    return state.stage == KeySequenceStage::ControlSequence && byte == '$' && state.pending.size() > 2 &&
           std::all_of(state.pending.begin() + 2, state.pending.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint8_t> AsciiKeyCode(std::uint8_t byte) {
    switch (byte) {
        case '\r':
        case '\n':
            return KeyEnter;
        case 127:
        case 8:
            return KeyBackspace;  // DEL or Ctrl-H
        default:
            break;
    }
    if ((byte >= 1 && byte <= 26) || (byte >= 32 && byte < 127)) {
        return byte;  // Ctrl-A ... Ctrl-Z (Tab is Ctrl-I), and the printable characters
    }
    return std::nullopt;  // NUL and Ctrl-\ ] ^ _ name no key
}

void EmitCharacter(char32_t codePoint, std::vector<std::uint8_t>& codes) {
    const std::optional<std::uint8_t> byte = UnicodeToCp437(codePoint);
    if (byte && *byte != 0) {  // a 0 would announce an extended key
        codes.push_back(*byte);
    }
}

void StartUtf8(Utf8Partial& partial, std::uint8_t lead) {
    // A continuation byte without its lead, or no UTF-8 at all, is dropped.
    const std::size_t length = Utf8SequenceLength(lead);
    if (length < 2) return;
    partial = {Utf8LeadBits(lead, length), static_cast<int>(length) - 1, static_cast<int>(length)};
}

void ContinueUtf8(Utf8Partial& partial, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    partial.codePoint = (partial.codePoint << 6) | (byte & 0x3F);
    if (--partial.bytesLeft > 0) {
        return;
    }
    const char32_t codePoint = partial.codePoint;
    const bool valid = IsUtf8CodePoint(codePoint, static_cast<std::size_t>(partial.length));
    const bool typedWithAlt = partial.typedWithAlt;
    partial = {};
    if (valid && !typedWithAlt) {
        EmitCharacter(codePoint, codes);
    }
}

void DecodeGroundByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    const bool continuation = IsUtf8Continuation(byte);
    if (state.utf8Partial.bytesLeft > 0) {
        if (state.utf8 && continuation) {
            ContinueUtf8(state.utf8Partial, byte, codes);
            return;
        }
        state.utf8Partial = {};  // cut short: invalid, dropped
    }
    if (byte == KeyEsc) {
        state.pending.assign(1, static_cast<char>(KeyEsc));
        state.stage = KeySequenceStage::Escape;
    } else if (byte == 127 && state.delIsDelete) {
        Emit(std::span(Delete.bytes).first(Delete.count), codes);
    } else if (byte < 0x80) {
        if (const std::optional<std::uint8_t> code = AsciiKeyCode(byte)) {
            codes.push_back(*code);
        }
    } else if (state.utf8) {
        StartUtf8(state.utf8Partial, byte);
    } else if (state.cp437) {
        codes.push_back(byte);  // the terminal's own character set
    } else {
        EmitCharacter(byte, codes);  // Latin-1: the byte is the code point
    }
}

// Pre: ESC has just been read.
void DecodeEscapeByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    if (byte == '[' || byte == 'O') {
        state.pending.push_back(static_cast<char>(byte));
        state.stage = byte == '[' ? KeySequenceStage::ControlSequence : KeySequenceStage::SingleShift;
        return;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        EndSequence(state);
        EmitAltKey(byte, codes);
        return;
    }
    if (byte >= 0x80) {
        // Alt with a character no PC key gives: dropped, with the rest of its UTF-8.
        EndSequence(state);
        if (state.utf8) {
            StartUtf8(state.utf8Partial, byte);
            state.utf8Partial.typedWithAlt = true;
        }
        return;
    }
    // A control byte (Esc pressed twice): a lone Esc, then the byte.
    FlushSequence(state, codes);
    DecodeGroundByte(state, byte, codes);
}

// Pre: ESC [ or ESC O has been read (stage ControlSequence, LinuxFunctionKey or SingleShift).
void DecodeSequenceByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    if (state.stage == KeySequenceStage::ControlSequence && state.pending.size() == 2 && byte == '[') {
        // The Linux console's ESC [ [ A: '[' would be a final byte to ECMA-48.
        state.pending.push_back('[');
        state.stage = KeySequenceStage::LinuxFunctionKey;
    } else if (IsFinal(byte) || EndsRxvtShiftedKey(state, byte)) {
        state.pending.push_back(static_cast<char>(byte));
        CompleteSequence(state, codes);
    } else if (IsParameterOrIntermediate(byte) && state.stage != KeySequenceStage::LinuxFunctionKey) {
        if (state.pending.size() + 1 < MaxPendingSequence) {  // room left for the final byte
            state.pending.push_back(static_cast<char>(byte));
        } else {
            state.pending.clear();
            state.stage = KeySequenceStage::Overlong;
        }
    } else {
        // A byte no sequence holds: what came before was typed, not sent.
        FlushSequence(state, codes);
        DecodeGroundByte(state, byte, codes);
    }
}

void DecodeOverlongByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    if (IsParameterOrIntermediate(byte)) {
        return;
    }
    EndSequence(state);
    if (!IsFinal(byte)) {
        DecodeGroundByte(state, byte, codes);
    }
}

// Bytes already read that belong to a key not yet complete.
std::size_t UnfinishedBytes(const KeyDecoderState& state) {
    if (state.stage == KeySequenceStage::Overlong) return state.pressBytes.size();
    if (state.stage != KeySequenceStage::None) return state.pending.size();
    if (state.utf8Partial.bytesLeft == 0) return 0;
    return static_cast<std::size_t>(state.utf8Partial.length - state.utf8Partial.bytesLeft);
}

// Everything read but the unfinished tail makes one press with the codes.
void SplitPress(KeyDecoderState& state, std::vector<std::uint8_t>& codes, std::vector<KeyPress>& presses) {
    const std::size_t finished = state.pressBytes.size() - std::min(UnfinishedBytes(state), state.pressBytes.size());
    if (finished == 0 && codes.empty()) return;
    presses.push_back({state.pressBytes.substr(0, finished), std::move(codes)});
    state.pressBytes.erase(0, finished);
}

}  // namespace

void DecodeKeyPress(KeyDecoderState& state, std::uint8_t byte, std::vector<KeyPress>& presses) {
    std::vector<std::uint8_t> codes;
    state.pressBytes.push_back(static_cast<char>(byte));
    DecodeKeyByte(state, byte, codes);
    SplitPress(state, codes, presses);
}

void DecodeKeyPressTimeout(KeyDecoderState& state, std::vector<KeyPress>& presses) {
    std::vector<std::uint8_t> codes;
    DecodeKeyTimeout(state, codes);
    SplitPress(state, codes, presses);
}

void DecodeKeyByte(KeyDecoderState& state, std::uint8_t byte, std::vector<std::uint8_t>& codes) {
    switch (state.stage) {
        case KeySequenceStage::None:
            DecodeGroundByte(state, byte, codes);
            break;
        case KeySequenceStage::Escape:
            DecodeEscapeByte(state, byte, codes);
            break;
        case KeySequenceStage::ControlSequence:
        case KeySequenceStage::LinuxFunctionKey:
        case KeySequenceStage::SingleShift:
            DecodeSequenceByte(state, byte, codes);
            break;
        case KeySequenceStage::MouseReport:
            state.pending.push_back(static_cast<char>(byte));
            if (state.pending.size() == std::string_view("\x1b[M").size() + 3) {
                EndSequence(state);
            }
            break;
        case KeySequenceStage::Overlong:
            DecodeOverlongByte(state, byte, codes);
            break;
    }
}

void DecodeKeyTimeout(KeyDecoderState& state, std::vector<std::uint8_t>& codes) { FlushSequence(state, codes); }

bool DecoderWaiting(const KeyDecoderState& state) { return state.stage != KeySequenceStage::None; }

void AddKeySequence(KeyDecoderState& state, std::string bytes, std::vector<std::uint8_t> codes) {
    if (bytes.size() < 2 || bytes.front() != static_cast<char>(KeyEsc)) {
        return;
    }
    auto known = std::find_if(state.extraKeys.begin(), state.extraKeys.end(),
                              [&](const KeySequence& key) { return key.bytes == bytes; });
    if (known != state.extraKeys.end()) {
        known->codes = std::move(codes);
    } else {
        state.extraKeys.push_back({std::move(bytes), std::move(codes)});
    }
}

}  // namespace platform
