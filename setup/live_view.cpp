/*
 * Keeps a standing screen in step with its file. StartLiveView stores spans, not copies, of the
 * bytes read and the bytes shown, so both must outlive the view, and it hands LookAtFile to the
 * file watch. A look that finds new bytes keeps them in `seen`, and Take merges them and redraws
 * if anything was taken. An empty `mine` means that no view is running.
 */
#include "setup/live_view.h"

#include <algorithm>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/door_file_watch.h"
#include "platform/dos/save_lock.h"
#include "setup/door_file_image.h"
#include "setup/save_merge.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

void MarkCutShort(std::span<std::uint8_t>) { Program.cutShort = true; }

// The redraw leaves the cursor and the colour where the editor had them.
void Redraw() {
    if (Program.liveView.redraw == nullptr) return;
    const std::uint8_t attr = platform::Dos.ConsoleAttr;
    const int x = platform::WhereX(), y = platform::WhereY();
    Program.liveView.redraw();
    platform::Dos.ConsoleAttr = attr;
    platform::GotoXY(x, y);
}

void Take() {
    if (TakeOtherSave(Program.liveView.id, Program.liveView.seen, Program.liveView.read, Program.liveView.mine, Program.liveView.held)) Redraw();
}

platform::FileLook LookAtFile() {
    if (Program.liveView.mine.empty()) return platform::FileLook::Done;
    // A run saving now: its file is looked at once it is done.
    platform::SaveLock lock({&Program.liveView.file}, platform::LookOnce());
    if (!lock.Held()) return platform::FileLook::Later;
    std::vector<std::uint8_t> now(Program.liveView.mine.size());
    Program.cutShort = false;
    const platform::IoFailure read = ReadDoorFile(Program.liveView.file, now, MarkCutShort);
    // Leaving here keeps `seen` as the last whole image, which LetFieldGo merges from later.
    if (read.status != platform::DosStatus::Ok || Program.cutShort || now == Program.liveView.seen) return platform::FileLook::Done;
    Program.liveView.seen = std::move(now);
    Take();
    return platform::FileLook::Done;
}

}  // namespace

void StartLiveView(ConfigFileId id, const platform::FileName& file, std::span<std::uint8_t> read,
                   std::span<std::uint8_t> mine, void (*redraw)()) {
    // `seen` starts as a copy of what was read, so a file unchanged since then brings no merge.
    Program.liveView = LiveView{id, file, read, mine, redraw, std::vector<std::uint8_t>(read.begin(), read.end()), {}};
    // Where nothing can be watched the screen stands as it always did.
    platform::WatchDoorFile(file, LookAtFile);
}

void EndLiveView() {
    platform::EndDoorFileWatch();
    Program.liveView = LiveView{};
}

void HoldField(std::size_t offset) { Program.liveView.held = offset; }

void LetFieldGo() {
    // Let go before the merge, which would otherwise still pass over this field and leave its
    // waiting value untaken.
    Program.liveView.held.reset();
    if (!Program.liveView.mine.empty()) Take();
}

std::optional<std::size_t> HeldField() { return Program.liveView.held; }

}  // namespace setup
