// Text from outside (a command-line value, an environment variable, a path)
// echoed in a message: control characters and invalid UTF-8 are shown as
// escapes, so a message cannot move the cursor, retitle the window or garble
// the terminal. Valid printable UTF-8 stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text in single quotes, with \a \b \t \n \v \f \r, \\ and \' for those
// characters and a three-digit octal escape (\033) for every other byte of a
// control character (C0, DEL, C1 in either form, bidirectional overrides) or
// of invalid UTF-8: "a\x1b]0" becomes "'a\033]0'".
std::string Quoted(std::string_view text);

// The text as it is when Quoted would change nothing but add the quotes
// (every character printable, no quote or backslash), else Quoted(text). For
// paths at the end of a line, which read well without quotes.
std::string QuotedIfNeeded(std::string_view text);

}  // namespace platform
