// The seven lines of the protocol form's install-information panel as the
// tests expect them, word for word: the unit test reads them off the in-memory
// screen and the end-to-end test off a terminal.
#pragma once

#include <array>
#include <string_view>

namespace setup {

inline constexpr std::array<std::string_view, 7> ExpectedInstallInfoLines = {
    "The Protocol you install MUST support the DSZ.LOG logfile",
    "it, therefore, must write the logfile in the same directory",
    "where your DSZLOG variable points to (eg. SET DSZLOG=C:\\DSZ.LOG)",
    "It MUST be a complete commandline!",
    "With comport and download-listfile (that must be supported too)",
    "The download-listfile is located in you RA-dir and named: FILESDWN.LST",
    "Use *U for upload directory",
};

}  // namespace setup
