// Removing entries. The surviving bytes are copied once, in order, into a temporary
// file that replaces the archive by an atomic rename only when it is complete, so a
// failure or a kill leaves the archive as it was.
#include "LatchServ.h"

#include "ArchiveRebuild.h"
#include "LatchServState.h"

#include "VolumeSpace.h"

#include <algorithm>
#include <vector>

using latch_detail::RoundPercent;

namespace {

// One cut to make: one entry's stored bytes (header and data) or, after merging, a run of entries
// that follow each other in the file. Start is 0-based, as in State::Range, and display names the
// run's first entry for messages.
struct PlannedRange {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::string display; // of the range's first entry
};

} // namespace

// LoadDirectory reports 1 even when the end of the entries is cut short, so the result is turned
// into 2 whenever damage was recorded. WarnOfDamage raises that damage as a FatalError first.
std::int32_t LatchServ::RefreshArchive() {
    const std::int32_t result = s_->LoadDirectory(true);
    s_->WarnOfDamage();
    return s_->damage ? 2 : result;
}

// keep is the size the rebuilt copy will have. An unknown free size (negative) or a keep of 0
// passes. Example: keep 7500 and 7500 bytes free fails, because the test is keep >= freeBytes.
bool LatchServ::State::RoomForRebuild(const std::string& temp, std::int64_t keep) {
    if (temp.empty()) {
        return true; // the rebuild fails on its own, with its own message
    }
    const std::int64_t freeBytes = platform::VolumeSpace::FreeBytes(temp);
    if (freeBytes >= 0 && keep > 0 && keep >= freeBytes) {
        RaiseFatal(latch::EvFreeSpace, "No free space on the traget disk.");
        return false;
    }
    return true;
}

// Every host removal may be cancelled; only the engine's own replacement path passes mayCancel
// false.
std::int32_t LatchServ::RemoveFile(const LEAFile& entry, bool silent) {
    return s_->RemoveEntry(entry, silent, true);
}

// Returns 513 when the entry was cut and also when it was cancelled, 514 for failures once a
// directory exists, and 546 without one. The archive is only ever changed through a complete
// rebuilt copy.
std::int32_t LatchServ::State::RemoveEntry(const LEAFile& entry, bool silent, bool mayCancel) {
    const std::string display = DisplayName(entry);
    auto fail = [&](std::int32_t result) {
        RaiseAllowCancel(true);
        RaiseError(latch::EvRemove,
                   "Can not delete '" + display + "' from the archive. " +
                       (IsOpen() && ReadOnly() ? "Archive attribute was read-only or archive "
                                                 "was locked."
                                               : "Error during deletion."));
        RaiseComplete(latch::EvRemove);
        return result;
    };
    if (!files) {
        return fail(546);
    }
    if (!silent) {
        RaiseAllowCancel(false);
        RaiseProgress(0, latch::EvRemove, "");
    }
    const auto found = FindEntry(entry);
    if (!found || !IsOpen()) {
        return fail(514);
    }
    // Cancel is looked at once, before any work. A cancelled removal skips the rebuild but still
    // reloads the directory and returns 513; the cancel is reported only when not silent.
    const bool cancelled = mayCancel && Cancelled();
    if (!cancelled) {
        if (ReadOnly()) {
            return fail(514);
        }
        const State::Range range = EntryRange(*found);
        const std::string temp = RebuildFile();
        ArchiveRebuild rebuild(file, temp);
        // The steps run left to right and stop at the first false, so nothing is written without
        // room. Example: a 10000-byte archive losing a 2500-byte entry needs more than 7500 bytes
        // free beside the real archive.
        if (!RoomForRebuild(temp, file.Size() - range.length) || !rebuild.Begin() ||
            !rebuild.Cut(range.start, range.length) || !rebuild.Finish() ||
            !ReplaceArchive(rebuild.Take())) {
            return fail(514);
        }
    }
    // The directory is reloaded after success and after a cancel, so Files matches the file now
    // held.
    LoadDirectory(!silent);
    if (!silent) {
        if (cancelled) {
            RaiseError(latch::EvRemove, "Deletion canceled by user.");
        }
        RaiseAllowCancel(true);
        RaiseComplete(latch::EvRemove);
    }
    return 513;
}

// With clearOnly, resets lngSign to 0 on every entry carrying mark and returns 513. Otherwise it
// removes all marked entries in one rebuild. Progress runs 0–20 while planning, 20–40 while
// merging and 40–100 while cutting.
std::int32_t LatchServ::RemoveFileFromSign(std::int32_t mark, bool clearOnly) {
    State& s = *s_;
    if (clearOnly) {
        if (s.files) {
            // Directory indices run from 1 to Count().
            for (std::size_t i = 1; i <= s.files->Count(); ++i) {
                if (s.files->At(i).lngSign == mark) {
                    s.files->SetSign(i, 0);
                }
            }
        }
        return 513;
    }
    std::string display;
    // The Error event always carries the generic text; the FatalError names a read-only or locked
    // archive when that is the case.
    auto fail = [&] {
        s.RaiseAllowCancel(true);
        const std::string generic = "Can not delete '" + display + "', error durring deletion.";
        s.RaiseError(latch::EvRemove, generic);
        s.RaiseFatal(latch::EvRemove,
                     s.IsOpen() && s.ReadOnly()
                         ? "Can not delete '" + display +
                               "', archive attribute was read-only or archive was locked."
                         : generic);
        s.RaiseComplete(latch::EvRemove);
        return 514;
    };
    s.RaiseAllowCancel(false);
    if (!s.files || !s.IsOpen()) {
        return fail();
    }

    // Planning.
    std::vector<PlannedRange> planned;
    const std::size_t count = s.files->Count();
    // Example: with 4 entries, planning reports 5, 10, 15 and 20 percent, whether or not each
    // entry is marked.
    for (std::size_t i = 1; i <= count; ++i) {
        s.RaiseProgress(RoundPercent(20.0 / static_cast<double>(count) * static_cast<double>(i)),
                        latch::EvRemove, "Initializing archive...");
        if (s.files->At(i).lngSign == mark) {
            const LEArchive::Record f = s.files->Item(i);
            const State::Range r = s.EntryRange(*f);
            planned.push_back({r.start, r.length, s.DisplayName(*f)});
        }
    }
    // Merging: entries that follow each other in the file go in one cut.
    std::stable_sort(
        planned.begin(), planned.end(),
        [](const PlannedRange& a, const PlannedRange& b) { return a.start < b.start; });
    // After sorting by start, a range that begins exactly where the previous one ends only
    // lengthens it. Example: [100, +50) and [150, +30) become one cut at 100 of length 80; a gap
    // keeps them apart.
    std::vector<PlannedRange> merged;
    for (std::size_t j = 0; j < planned.size(); ++j) {
        s.RaiseProgress(
            RoundPercent(20.0 / static_cast<double>(planned.size()) * static_cast<double>(j + 1) +
                         20),
            latch::EvRemove, "Initializing archive...");
        if (!merged.empty() && planned[j].start == merged.back().start + merged.back().length) {
            merged.back().length += planned[j].length;
        } else {
            merged.push_back(planned[j]);
        }
    }

    bool cancelled = false;
    // With no marked entries nothing is rebuilt; the directory is still reloaded and 513 returned.
    if (!merged.empty()) {
        display = merged.front().display;
        if (s.ReadOnly()) {
            return fail();
        }
        // The sum of all planned cuts sets the expected size of the copy for the room check.
        std::int64_t removed = 0;
        for (const auto& r : merged) {
            removed += r.length;
        }
        const std::string temp = s.RebuildFile();
        ArchiveRebuild rebuild(s.file, temp);
        if (!s.RoomForRebuild(temp, s.file.Size() - removed) || !rebuild.Begin()) {
            return fail();
        }
        const std::size_t n = merged.size();
        for (std::size_t k = 0; k < n; ++k) {
            display = merged[k].display;
            s.RaiseProgress(
                RoundPercent(60.0 / static_cast<double>(n) * static_cast<double>(k + 1) + 40),
                latch::EvRemove, "Deleting '" + display + "' from the archive...");
            // Cancel is checked before each cut, so cuts already made are kept.
            if (s.Cancelled()) {
                cancelled = true;
                break;
            }
            if (!rebuild.Cut(merged[k].start, merged[k].length)) {
                return fail();
            }
        }
        // Only when at least one cut was made is the copy finished and put in place; a cancel
        // before the first cut leaves the archive untouched.
        if (rebuild.AnyCut() && (!rebuild.Finish() || !s.ReplaceArchive(rebuild.Take()))) {
            return fail();
        }
    }
    // The marks are cleared in the freshly loaded directory, after the reload.
    s.LoadDirectory(true);
    RemoveFileFromSign(mark, true);
    if (cancelled) {
        s.RaiseError(latch::EvRemove, "Deletion canceled by user.");
    }
    s.RaiseAllowCancel(true);
    s.RaiseComplete(latch::EvRemove);
    return 513;
}
