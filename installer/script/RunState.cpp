/*
 * Empties the selection by assigning fresh collections, which frees every owned record.
 */
#include "installer/script/RunState.h"

namespace installer {

void RunState::ReleaseSelection() {
    TypeList = TypeCollect();
    ComponentList = CompCollect();
    FileList = Files();
    SelectedFiles = Files();
}

} // namespace installer
