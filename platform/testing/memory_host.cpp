/*
 * Stands in for a terminal in tests by serving keys from a queue, keeping time in a counter and
 * ending a run with an exception. A key read first runs the file changes due at that point and
 * only then takes a key, so a change queued behind the last key still runs before KeysExhausted is
 * thrown.
 */
#include "platform/testing/memory_host.h"

#include "platform/dos/console.h"
#include "platform/dos/door_file_watch.h"
#include "platform/dos/text_buffer.h"
#include "platform/files/end_clean_ups.h"

namespace platform {

// resetLayer is called unchecked, so it must not be null.
MemoryHost::MemoryHost(void (*resetLayer)()) {
    InstallMachine(*this);
    resetLayer();
}

std::uint8_t MemoryHost::ReadKeyCode() {
    LookWhereDue();
    Present();
    if (keys.empty()) throw KeysExhausted();
    std::uint8_t code = keys.front();
    keys.pop_front();
    ++keysRead;
    return code;
}

void MemoryHost::PushFileChange(std::function<void()> change) {
    // With 2 keys read and 3 waiting this stores 5, so the change runs just before the sixth key
    // is taken.
    fileChanges.push_back({keysRead + keys.size(), std::move(change)});
}

void MemoryHost::LookWhereDue() {
    // Starting from lookLater repeats a postponed look even when no new change is due.
    bool due = lookLater;
    while (!fileChanges.empty() && fileChanges.front().beforeKey <= keysRead) {
        if (fileChanges.front().change) fileChanges.front().change();
        fileChanges.pop_front();
        due = true;
    }
    if (!due) return;
    lookLater = LookAtDoorFile() == FileLook::Later;
}

void MemoryHost::Delay(std::chrono::milliseconds duration) {
    Present();
    elapsed += duration;
    totalDelay += duration;
}

LocalDateTime MemoryHost::Now() {
    using namespace std::chrono;
    if (!clockReadings.empty()) {
        LocalDateTime reading = clockReadings.front();
        clockReadings.pop_front();
        return reading;
    }
    LocalDateTime now = clockStart;
    auto total = milliseconds(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.hundredths * 10) + elapsed;
    // The remainder wraps at midnight: 23:59:59.50 plus 700 ms leaves 200 ms, read as 00:00:00.20.
    auto inDay = total % hours(24);
    now.hour = static_cast<int>(duration_cast<hours>(inDay).count());
    now.minute = static_cast<int>(duration_cast<minutes>(inDay).count() % 60);
    now.second = static_cast<int>(duration_cast<seconds>(inDay).count() % 60);
    now.hundredths = static_cast<int>((inDay.count() % 1000) / 10);
    return now;
}

void MemoryHost::End(int exitCode, const std::string& report) {
    Present();
    // Clean-ups must run before the throw, which leaves this function.
    RunEndCleanUps();
    throw ProgramEnded{exitCode, report};
}

void MemoryHost::PushKeys(std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t code : codes) keys.push_back(code);
}

void MemoryHost::PushText(std::string_view text) {
    for (char ch : text) keys.push_back(static_cast<std::uint8_t>(ch));
}

std::string MemoryHost::RowText(int y) {
    std::string row;
    for (int x = 1; x <= ScreenColumns; ++x) row += static_cast<char>(CharAt(x, y));
    return row;
}

}  // namespace platform
