// Reads a fuzz input front to back; past its end every byte reads as 0 and
// every text as empty, so any input is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : rest(reinterpret_cast<const char*>(data), size) {}
    bool Empty() const { return rest.empty(); }
    std::uint8_t Byte() {
        if (rest.empty()) return 0;
        auto byte = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return byte;
    }
    // Two bytes, low byte first.
    std::uint16_t Word() {
        std::uint8_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::string_view Text(std::size_t length) {
        std::string_view text = rest.substr(0, length);
        rest.remove_prefix(text.size());
        return text;
    }
    std::string_view Rest() { return Text(rest.size()); }

private:
    std::string_view rest;
};

