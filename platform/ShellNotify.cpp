#include "ShellNotify.h"

namespace platform {

void SHChangeNotify(std::int32_t /*eventId*/, std::uint32_t /*flags*/) {
    // The desktop mirror is filled in by AssociationMirror.
}

} // namespace platform
