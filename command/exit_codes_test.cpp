/*
 * Holds the exit-code table against the README, the manual and the help paragraph. Small readers
 * pull the codes out of the two documents as text, and the first test compares them with the table
 * in both directions. The other tests check the table's own rules, the lock's waiting time and the
 * wrapping. The documents are read from the source tree, so their headings and row layout matter
 * to these tests.
 */
#include "command/exit_codes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/save_lock.h"

namespace command {

namespace {

// How the README and the manual name the signals' row.
constexpr std::string_view SignalRow = "128 + the signal";

std::vector<std::string> Lines(const std::string& name) {
    std::ifstream file(std::string(LASTUSER_SOURCE_DIR) + "/" + name);
    // ASSERT_TRUE cannot be used in a function that returns a value. A file that does not open
    // yields no lines, and the table's codes are then reported as not listed too.
    EXPECT_TRUE(file) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The first cell of each row of the README's exit-code table that names a
// code ("killed by the signal" names none).
std::vector<std::string> ReadmeCodes() {
    std::vector<std::string> codes;
    bool inSection = false;
    for (const std::string& line : Lines("README.md")) {
        // Only a "## " heading opens or closes the section; a "### " heading inside it does not
        // match and leaves it open.
        if (line.starts_with("## ")) inSection = line == "## Exit codes";
        if (!inSection || !line.starts_with("| ")) continue;
        // For "| 3 | text |" the search from 2 finds " |" at 3, so one character, "3", is taken.
        // The digit test below then drops the heading row.
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (!cell.empty() && cell[0] >= '0' && cell[0] <= '9') codes.push_back(cell);
    }
    return codes;
}

// The tag of each entry of the manual's EXIT STATUS.
std::vector<std::string> ManualCodes() {
    std::vector<std::string> codes;
    const std::vector<std::string> lines = Lines("doc/lastuser-setup.1");
    bool inSection = false;
    // The bound is written i + 1 < size so that lines[i + 1] exists and an empty file ends the
    // loop at once; size() - 1 would wrap there.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with(".SH ")) inSection = lines[i] == ".SH EXIT STATUS";
        if (inSection && lines[i] == ".TP" && lines[i + 1].starts_with(".B ")) codes.push_back(lines[i + 1].substr(3));
    }
    return codes;
}

// A code that stands for itself, or one of the signals' codes 129-192.
bool InTable(const std::string& documented) {
    if (documented == SignalRow) {
        for (const ExitCodeMeaning& row : ExitCodes())
            if (row.code == SignalExitCodes) return true;
        return false;
    }
    // std::stoi throws when the text does not start with a number, so a manual tag must be a
    // number or exactly SignalRow. 130 passes through the signals' row because 128 < 130 <= 192;
    // 193 is past that range.
    const int code = std::stoi(documented);
    for (const ExitCodeMeaning& row : ExitCodes())
        if (row.code == code || (row.code == SignalExitCodes && code > SignalExitCodes && code <= SignalExitCodes + 64))
            return true;
    return false;
}

TEST(ExitCodes, TheReadmeAndTheManualListTheTablesCodesAndNoOthers) {
    for (const auto& [document, codes] :
         {std::pair{"README.md", ReadmeCodes()}, std::pair{"doc/lastuser-setup.1", ManualCodes()}}) {
        SCOPED_TRACE(document);
        // The set drops repeats, so a code listed twice makes it smaller than the vector.
        const std::set<std::string> listed(codes.begin(), codes.end());
        EXPECT_EQ(listed.size(), codes.size()) << "a code listed twice";
        for (const std::string& code : codes) EXPECT_TRUE(InTable(code)) << code << " is not in the table";
        // The other direction: a table row the document leaves out fails here. The signals' row is
        // looked for by its wording, not as "128".
        for (const ExitCodeMeaning& row : ExitCodes()) {
            const std::string name = row.code == SignalExitCodes ? std::string(SignalRow) : std::to_string(row.code);
            EXPECT_TRUE(listed.contains(name)) << name << " is not listed";
        }
    }
}

TEST(ExitCodes, EachCodeOnceAndTheLastRowSaysWhatItsGroupMeans) {
    std::set<int> seen;
    for (const ExitCodeMeaning& row : ExitCodes()) EXPECT_TRUE(seen.insert(row.code).second) << row.code;
    // An empty meaning in the last row would end the help paragraph in a comma with nothing after
    // it.
    EXPECT_FALSE(ExitCodes().back().meaning.empty());
}

TEST(ExitCodes, TheLockHeldTooLongNamesTheScriptsWait) {
    // The cast drops any part of a second, so the number compared is whole, as in the row's text.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::SaveLockWait()).count();
    for (const ExitCodeMeaning& row : ExitCodes()) {
        if (row.code != platform::SaveLockExitCode) continue;
        EXPECT_NE(row.meaning.find("more than " + std::to_string(seconds) + " seconds"), std::string_view::npos);
    }
}

TEST(ExitCodes, TheHelpParagraphKeepsItsWidthAndEveryWord) {
    const std::string wide = ExitCodeParagraph(1000);
    // The only newline must be the last character: the width comparisons below need the paragraph
    // as one unbroken line. A text that outgrows 1000 columns stops the test here.
    ASSERT_EQ(wide.find('\n'), wide.size() - 1);
    EXPECT_TRUE(wide.starts_with("Exit: 0 done; 1 no usable terminal,"));
    EXPECT_TRUE(wide.ends_with("; 128+N ended by signal N.\n"));
    // Joining the narrow lines with single blanks must give the wide line again, so a lost, split
    // or repeated word shows. A word of more than 20 characters in a meaning would fail at the
    // first width; "LASTUSER_COLOURS," takes 17.
    for (std::size_t width : {20, 40, 76}) {
        const std::string narrow = ExitCodeParagraph(width);
        std::istringstream lines(narrow);
        std::string joined;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), width) << line;
            EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << '"' << line << '"';
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined + "\n", wide) << width;
    }
}

}  // namespace

}  // namespace command
