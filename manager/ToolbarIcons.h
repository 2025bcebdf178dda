#pragma once
// The toolbar pictures, drawn here rather than loaded: button i of the main window's
// toolbar (0 New, 1 Open, 2 Close, 3 Add, 4 Add Folder, 5 its drop-down arrow,
// 6 Extract, 7 Delete). Buttons 2 to 7 also carry a drawn disabled picture. Outlines
// and pages take their colours from the palette, so they stay visible in dark themes.
#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace manager {

// The palette defaults to the application's.
QPixmap ToolbarPixmap(int index, bool enabled, int size = 32, const QPalette& palette = {});
QIcon ToolbarIcon(int index, const QPalette& palette = {});
bool ToolbarHasDisabledPicture(int index);

} // namespace manager
