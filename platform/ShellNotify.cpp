#include "ShellNotify.h"

#include "AssociationMirror.h"

namespace platform {

void SHChangeNotify(std::int32_t eventId, std::uint32_t /*flags*/) {
    // The desktop learns of file types only through its own databases.
    if ((eventId & SHCNE_ASSOCCHANGED) != 0)
        AssociationMirror::Refresh();
}

} // namespace platform
