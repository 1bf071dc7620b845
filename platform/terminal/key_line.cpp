/*
 * Picks one separator by charset, then joins the key texts with it.
 */
#include "platform/terminal/key_line.h"

namespace platform {

std::string KeyLineText(std::span<const std::string_view> keys, Charset charset) {
    std::string_view separator = " | ";
    if (charset == Charset::Utf8) separator = " \u00b7 ";
    if (charset == Charset::Cp437) separator = " \xfa ";
    std::string line;
    for (std::string_view key : keys) {
        // Tests the text so far, not the position: empty keys at the front bring no separator.
        if (!line.empty()) line += separator;
        line += key;
    }
    return line;
}

}  // namespace platform
