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

struct PlannedRange {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::string display; // of the range's first entry
};

} // namespace

std::int32_t LatchServ::RefreshArchive() {
    return s_->LoadDirectory(true);
}

std::int32_t LatchServ::RemoveFile(const LEAFile& entry, bool silent) {
    State& s = *s_;
    const std::string display = s.DisplayName(entry);
    auto fail = [&](std::int32_t result) {
        s.RaiseAllowCancel(true);
        s.RaiseError(latch::EvRemove,
                     "Can not delete '" + display + "' from the archive. " +
                         (s.IsOpen() && s.ReadOnly()
                              ? "Archive attribute was read-only or archive was locked."
                              : "Error during deletion."));
        s.RaiseComplete(latch::EvRemove);
        return result;
    };
    if (!s.files) {
        return fail(546);
    }
    if (!silent) {
        s.RaiseAllowCancel(false);
        s.RaiseProgress(0, latch::EvRemove, "");
    }
    const auto found = s.files->Find(entry.strName, entry.strPath, entry.lngSize);
    if (!found || !s.IsOpen()) {
        return fail(514);
    }
    const bool cancelled = s.Cancelled();
    if (!cancelled) {
        if (s.ReadOnly()) {
            return fail(514);
        }
        const State::Range range = s.EntryRange(*found);
        ArchiveRebuild rebuild(s.file, s.TempName(true, s.archive));
        if (!rebuild.Begin() || !rebuild.Cut(range.start, range.length) || !rebuild.Finish() ||
            !s.ReplaceArchive(rebuild.Take())) {
            return fail(514);
        }
    }
    s.LoadDirectory(!silent);
    if (!silent) {
        if (cancelled) {
            s.RaiseError(latch::EvRemove, "Deletion canceled by user.");
        }
        s.RaiseAllowCancel(true);
        s.RaiseComplete(latch::EvRemove);
    }
    return 513;
}

std::int32_t LatchServ::RemoveFileFromSign(std::int32_t mark, bool clearOnly) {
    State& s = *s_;
    if (clearOnly) {
        if (s.files) {
            for (const auto& f : *s.files) {
                if (f->lngSign == mark) {
                    f->lngSign = 0;
                }
            }
        }
        return 513;
    }
    std::string display;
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
    std::size_t i = 0;
    for (const auto& f : *s.files) {
        ++i;
        s.RaiseProgress(RoundPercent(20.0 / static_cast<double>(count) * static_cast<double>(i)),
                        latch::EvRemove, "Initializing archive...");
        if (f->lngSign == mark) {
            const State::Range r = s.EntryRange(*f);
            planned.push_back({r.start, r.length, s.DisplayName(*f)});
        }
    }
    // Merging: entries that follow each other in the file go in one cut.
    std::stable_sort(
        planned.begin(), planned.end(),
        [](const PlannedRange& a, const PlannedRange& b) { return a.start < b.start; });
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
    if (!merged.empty()) {
        display = merged.front().display;
        if (s.ReadOnly()) {
            return fail();
        }
        std::int64_t removed = 0;
        for (const auto& r : merged) {
            removed += r.length;
        }
        const std::string temp = s.TempName(true, s.archive);
        const std::int64_t freeBytes = platform::VolumeSpace::FreeBytes(temp);
        const std::int64_t needed = s.file.Size() - removed;
        if (!temp.empty() && freeBytes >= 0 && needed > 0 && needed >= freeBytes) {
            s.RaiseFatal(latch::EvFreeSpace, "No free space on the traget disk.");
        }
        ArchiveRebuild rebuild(s.file, temp);
        if (!rebuild.Begin() || (freeBytes >= 0 && needed > 0 && needed >= freeBytes)) {
            return fail();
        }
        const std::size_t n = merged.size();
        for (std::size_t k = 0; k < n; ++k) {
            display = merged[k].display;
            s.RaiseProgress(
                RoundPercent(60.0 / static_cast<double>(n) * static_cast<double>(k + 1) + 40),
                latch::EvRemove, "Deleting '" + display + "' from the archive...");
            if (s.Cancelled()) {
                cancelled = true;
                break;
            }
            if (!rebuild.Cut(merged[k].start, merged[k].length)) {
                return fail();
            }
        }
        if (rebuild.AnyCut() && (!rebuild.Finish() || !s.ReplaceArchive(rebuild.Take()))) {
            return fail();
        }
    }
    s.LoadDirectory(true);
    RemoveFileFromSign(mark, true);
    if (cancelled) {
        s.RaiseError(latch::EvRemove, "Deletion canceled by user.");
    }
    s.RaiseAllowCancel(true);
    s.RaiseComplete(latch::EvRemove);
    return 513;
}
