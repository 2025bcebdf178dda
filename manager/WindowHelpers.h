#pragma once
// Window helpers for Qt windows: fitting into the desktop, staying on top, coming to
// the front and the task-bar button.
class QWidget;

namespace manager {

// Keeps a window inside its screen's available area (without panels and docks): it is
// placed in that area less margin pixels on each side, shrunk when it is larger.
void FitToDesktop(QWidget* form, int margin = 50);
// Topmost or not, keeping the window's visibility; true when done.
bool SetOnTop(QWidget* window, bool onTop);
// Shows the window (restored when minimised), raises and activates it.
void BringToFront(QWidget* window);
// Shows or hides the window's task-bar button.
void ShowInTaskbar(QWidget* window, bool show);

} // namespace manager
