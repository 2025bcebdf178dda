/*
 * Draws the splash window and times its fade. One QTimer serves two phases: its first timeout only
 * switches to fading and shortens the interval, and later timeouts lower opacity_ until it drops
 * below zero and the window closes itself. A global QPointer holds the single instance, so
 * LoadSplash reuses it and Splash() turns null once the window is deleted. The splashShown flag is
 * set on construction and cleared on close, on destruction and by UnloadSplash.
 */
#include "frmsplash.h"

#include "AppSettings.h"
#include "mdlMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace manager {

namespace {
QPointer<frmsplash> theSplash;
constexpr int kFadeStepMs = 20;
constexpr int kFadeStep = 25;
} // namespace

frmsplash::frmsplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmsplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ProductTitle());
    setFixedSize(420, 240);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    timer_.setInterval(4500);
    connect(&timer_, &QTimer::timeout, this, &frmsplash::Tick);
    Flags().splashShown = true;
}

frmsplash::~frmsplash() {
    Flags().splashShown = false;
}

void frmsplash::Tick() {
    if (!fading_) {
        // The wait is over: from now on the timer drives the fade.
        fading_ = true;
        timer_.setInterval(kFadeStepMs);
        // The fade always starts from full opacity.
        opacity_ = 255;
        setWindowOpacity(1.0);
        return;
    }
    // From 255 in steps of 25 the values are 230, 205, …, 5, and then -20 closes the window. That
    // is eleven fade ticks, about 220 ms at 20 ms each.
    opacity_ -= kFadeStep;
    if (opacity_ < 0) {
        timer_.stop();
        setWindowOpacity(0.0);
        close();
        return;
    }
    setWindowOpacity(opacity_ / 255.0);
}

void frmsplash::StartFade() {
    // A running timer is left alone, so repeated keys or clicks do not restart the wait. Otherwise
    // the timer starts with its current interval, and the fade begins at its next timeout.
    if (timer_.isActive())
        return;
    timer_.start();
}

void frmsplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(30, 50, 90));
    sky.setColorAt(1, QColor(10, 20, 40));
    p.fillRect(rect(), sky);
    // A few tiles for the product's name.
    for (int i = 0; i < 6; ++i) {
        // Each tile sits 22 px to the right of the one before, every other one 10 px lower, and
        // each is more opaque than the last: alpha 80 for the first and 205 for the sixth.
        p.setBrush(QColor(230, 180, 60, 80 + 25 * i));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(24 + 22 * i, 28 + (i % 2) * 10, 18, 18));
    }
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 70, width() - 48, 60), Qt::AlignLeft | Qt::AlignVCenter, ProductTitle());
    QFont small = font();
    small.setPointSize(10);
    p.setFont(small);
    p.drawText(QRect(24, 130, width() - 48, 80), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Version 2.0\nTessellar Encrypted Archive Format 1.0\n"
                              "Copyright Orvane"));
}

void frmsplash::keyPressEvent(QKeyEvent*) {
    StartFade();
}

void frmsplash::mousePressEvent(QMouseEvent*) {
    StartFade();
}

void frmsplash::closeEvent(QCloseEvent* event) {
    timer_.stop();
    Flags().splashShown = false;
    event->accept();
}

frmsplash* Splash() {
    return theSplash.data();
}

frmsplash* LoadSplash() {
    if (!theSplash)
        theSplash = new frmsplash();
    return theSplash.data();
}

void UnloadSplash() {
    if (theSplash) {
        frmsplash* splash = theSplash.data();
        // Cleared first so that Splash() already returns null while the window closes.
        theSplash.clear();
        splash->close();
        delete splash; // WA_DeleteOnClose only defers it; unload now
    }
    Flags().splashShown = false;
}

} // namespace manager
