#pragma once
// The toolbar pictures, drawn here rather than loaded: button i of the main window's
// toolbar (0 New, 1 Open, 2 Close, 3 Add, 4 Add Folder, 5 its drop-down arrow,
// 6 Extract, 7 Delete). Buttons 2 to 7 also carry a drawn disabled picture.
#include <QIcon>
#include <QPixmap>

namespace manager {

QPixmap ToolbarPixmap(int index, bool enabled, int size = 32);
QIcon ToolbarIcon(int index);
bool ToolbarHasDisabledPicture(int index);

} // namespace manager
