#include "setup/live_view.h"

#include <algorithm>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/door_file_watch.h"
#include "platform/dos/save_lock.h"
#include "platform/dos/start_state.h"
#include "setup/door_file_image.h"
#include "setup/save_merge.h"

namespace setup {

namespace {

struct LiveView {
    ConfigFileId id = ConfigFileId::Record;
    platform::FileName file;  // found again at each look, under the lock
    std::span<std::uint8_t> read, mine;
    void (*redraw)() = nullptr;
    // The file's bytes at this run's last look: a look that finds them again
    // (another run's start-up opening the file) takes nothing.
    std::vector<std::uint8_t> seen;
    std::optional<std::size_t> held;
};

LiveView view;
bool cutShort = false;  // the last look's file held fewer bytes than its image

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    EndLiveView();
    cutShort = false;
});

void MarkCutShort(std::span<std::uint8_t>) { cutShort = true; }

// The redraw leaves the cursor and the colour where the editor had them.
void Redraw() {
    if (view.redraw == nullptr) return;
    const std::uint8_t attr = platform::Dos.ConsoleAttr;
    const int x = platform::WhereX(), y = platform::WhereY();
    view.redraw();
    platform::Dos.ConsoleAttr = attr;
    platform::GotoXY(x, y);
}

void Take() {
    if (TakeOtherSave(view.id, view.seen, view.read, view.mine, view.held)) Redraw();
}

platform::FileLook LookAtFile() {
    if (view.mine.empty()) return platform::FileLook::Done;
    // A run saving now: its file is looked at once it is done.
    platform::SaveLock lock({&view.file}, platform::LookOnce());
    if (!lock.Held()) return platform::FileLook::Later;
    std::vector<std::uint8_t> now(view.mine.size());
    cutShort = false;
    const platform::IoFailure read = ReadDoorFile(view.file, now, MarkCutShort);
    if (read.status != platform::DosStatus::Ok || cutShort || now == view.seen) return platform::FileLook::Done;
    view.seen = std::move(now);
    Take();
    return platform::FileLook::Done;
}

}  // namespace

void StartLiveView(ConfigFileId id, const platform::FileName& file, std::span<std::uint8_t> read,
                   std::span<std::uint8_t> mine, void (*redraw)()) {
    view = LiveView{id, file, read, mine, redraw, std::vector<std::uint8_t>(read.begin(), read.end()), {}};
    // Where nothing can be watched the screen stands as it always did.
    platform::WatchDoorFile(file, LookAtFile);
}

void EndLiveView() {
    platform::EndDoorFileWatch();
    view = LiveView{};
}

void HoldField(std::size_t offset) { view.held = offset; }

void LetFieldGo() {
    view.held.reset();
    if (!view.mine.empty()) Take();
}

std::optional<std::size_t> HeldField() { return view.held; }

}  // namespace setup
