#pragma once
// The shell's change notification. On "association changed" the file types registered in
// HKEY_CLASSES_ROOT (".ext" -> type -> "Shell\Open\command") are mirrored into the
// desktop: a per-user shared-mime-info package, a desktop entry per type and the
// default-application list; types whose keys are gone lose their mirror.
#include <cstdint>

namespace platform {

constexpr std::int32_t SHCNE_ASSOCCHANGED = 0x08000000;

// Errors are ignored, as the shell's own notification reports nothing.
void SHChangeNotify(std::int32_t eventId, std::uint32_t flags);

} // namespace platform
