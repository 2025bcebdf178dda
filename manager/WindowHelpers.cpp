/*
 * Adjusts top-level Qt windows. FitToDesktop shrinks a window and moves it into its screen's
 * working area. The other helpers change one window flag at a time through a routine that shows
 * the window again when it was shown before.
 */
#include "WindowHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace manager {

namespace {

// Changing window flags hides a window; show it again if it was shown.
void SetFlagKeepingVisibility(QWidget* window, Qt::WindowType flag, bool on) {
    // Returning early for an unchanged flag spares a visible window from being hidden and shown
    // again for nothing.
    if (window->windowFlags().testFlag(flag) == on)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(flag, on);
    if (visible)
        window->show();
}

} // namespace

void FitToDesktop(QWidget* form, int margin) {
    if (!form)
        return;
    // A window not yet placed on a screen is fitted into the primary screen. With no screen at
    // all, nothing changes.
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    // The margin is kept only when at least 200 × 150 pixels remain. For a 1024 × 768 area and a
    // margin of 50, the window fits into 924 × 668.
    if (inner.width() >= 200 && inner.height() >= 150)
        area = inner;
    const QSize size(std::min(form->width(), area.width()),
                     std::min(form->height(), area.height()));
    QPoint topLeft = form->pos();
    // QRect's right edge is inclusive, hence the + 1. With an area starting at 50 and 924 wide
    // (right edge 973) and a window 500 wide, x may be at most 474. The size never exceeds the
    // area, so the clamp's bounds stay ordered.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), area.right() + 1 - size.width()));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), area.bottom() + 1 - size.height()));
    form->resize(size);
    form->move(topLeft);
}

bool SetOnTop(QWidget* window, bool onTop) {
    if (!window)
        return false;
    SetFlagKeepingVisibility(window, Qt::WindowStaysOnTopHint, onTop);
    return true;
}

void BringToFront(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void ShowInTaskbar(QWidget* window, bool show) {
    if (!window)
        return;
    // Tool windows have no task-bar button.
    SetFlagKeepingVisibility(window, Qt::Tool, !show);
}

} // namespace manager
