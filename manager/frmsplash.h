#pragma once
// The splash window, also the About box: the product picture and version. Its timer
// first waits (4500 ms at start, then 1500 ms once the main window is up), then ticks
// every 20 ms lowering the opacity from 255 by 25; below 0 the window unloads itself.
// Shown by About it has no running timer until a key or a click starts the fade.
#include <QTimer>
#include <QWidget>

namespace manager {

class frmsplash : public QWidget {
    Q_OBJECT
public:
    explicit frmsplash(QWidget* parent = nullptr);
    ~frmsplash() override;

    QTimer& Timer() { return timer_; }
    int Opacity() const { return opacity_; }
    bool Fading() const { return fading_; }
    // One tick of the timer (what its timeout does).
    void Tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartFade();
    QTimer timer_;
    bool fading_ = false;
    int opacity_ = 255;
};

// The one splash window of the process (null when none is loaded).
frmsplash* Splash();
// Makes the splash window if needed; the caller shows it.
frmsplash* LoadSplash();
// Unloads it and clears the splash flag.
void UnloadSplash();

} // namespace manager
