/*
 * Settles, field by field, what happens when two programs change the same file. Each decision
 * compares two images against the bytes this run read: its own current ones and those on disk now.
 * MergeChanges builds the image for a save and sorts the other program's changes into kept and
 * overridden, which MergeNotice puts into words. TakeOtherSave applies the same comparison
 * earlier, while a screen is still open, and moves the read copy along with the values.
 */
#include "setup/save_merge.h"

#include <algorithm>

#include "platform/files/message_quote.h"

namespace setup {

namespace {

// A view into the image, not a copy; the field must lie inside the image, as subspan does not
// check.
std::span<const std::uint8_t> Part(std::span<const std::uint8_t> image, FieldBytes bytes) {
    return image.subspan(bytes.offset, bytes.size);
}

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::string CommaList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

MergedSave MergeChanges(ConfigFileId file, std::span<const std::uint8_t> read, std::span<const std::uint8_t> mine,
                        std::span<const std::uint8_t> now) {
    // Starting from the file's present bytes means that only fields this run changed need copying.
    MergedSave merged{std::vector<std::uint8_t>(now.begin(), now.end()), {}, {}};
    for (const ConfigField& field : ConfigFields()) {
        if (field.file != file) continue;
        FieldBytes bytes = StoredBytes(field);
        bool changedHere = !Same(Part(mine, bytes), Part(read, bytes));
        bool changedThere = !Same(Part(now, bytes), Part(read, bytes));
        if (changedHere) {
            std::span<const std::uint8_t> part = Part(mine, bytes);
            std::copy(part.begin(), part.end(), merged.image.begin() + static_cast<std::ptrdiff_t>(bytes.offset));
        }
        if (!changedThere) continue;
        // With 3 read, 9 here and 4 there, the image gets 9 and the field is overridden. With 9 on
        // both sides nothing was lost, so it is listed as kept.
        if (changedHere && !Same(Part(mine, bytes), Part(now, bytes)))
            merged.overridden.emplace_back(field.name.view());
        else
            merged.kept.emplace_back(field.name.view());
    }
    return merged;
}

bool TakeOtherSave(ConfigFileId file, std::span<const std::uint8_t> now, std::span<std::uint8_t> read,
                   std::span<std::uint8_t> mine, std::optional<std::size_t> held) {
    // The file as this run last took it in: no field to take, and the field
    // table is not built for a screen that no other program saves under.
    if (Same(now, read)) return false;
    bool taken = false;
    for (const ConfigField& field : ConfigFields()) {
        if (field.file != file) continue;
        FieldBytes bytes = StoredBytes(field);
        // The held field is skipped in both images, so its difference from the file remains for a
        // later call, or for the save's merge, to find.
        if (held && *held >= bytes.offset && *held < bytes.offset + bytes.size) continue;
        if (!Same(Part(mine, bytes), Part(read, bytes)) || Same(Part(now, bytes), Part(read, bytes))) continue;
        std::span<const std::uint8_t> part = Part(now, bytes);
        const auto at = static_cast<std::ptrdiff_t>(bytes.offset);
        // Both copies must move together. With only `mine` updated, the field would pass for this
        // run's own change; with only `read` updated, the old value would, and the save would
        // write it back.
        std::copy(part.begin(), part.end(), mine.begin() + at);
        std::copy(part.begin(), part.end(), read.begin() + at);
        taken = true;
    }
    return taken;
}

std::string MergeNotice(std::string_view path, const MergedSave& merged) {
    if (merged.kept.empty() && merged.overridden.empty()) return {};
    std::string line = platform::QuotedIfNeeded(path) + " was changed by another program meanwhile: ";
    if (!merged.kept.empty()) line += "kept " + CommaList(merged.kept);
    if (!merged.kept.empty() && !merged.overridden.empty()) line += "; ";
    if (!merged.overridden.empty()) line += "overridden " + CommaList(merged.overridden);
    return line;
}

}  // namespace setup
