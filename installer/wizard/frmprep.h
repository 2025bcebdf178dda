#pragma once
// The preparation ("please wait") window: the program's icon, a text and, with a
// countdown, a progress bar that fills in tenths until the window closes itself.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QLabel;
class QProgressBar;
class QTimer;

namespace installer::wizard {

class frmprep : public QDialog {
    Q_OBJECT

public:
    explicit frmprep(QWidget* owner = nullptr);

    // total := remaining := count * 10 ticks.
    void set_conter(std::int16_t count);
    // One tick of the countdown timer.
    void dly_Timer();

    QWidget* ParentFrom() const { return parentFrom_; }
    void ParentFrom(QWidget* owner) { parentFrom_ = owner; }

    QLabel* lblstt() const { return lblstt_; }
    QProgressBar* wbxProgress1() const { return wbxProgress1_; }
    QTimer* dly() const { return dly_; }
    std::int16_t Remaining() const { return remaining_; }
    std::int16_t Total() const { return total_; }

    static constexpr int kTickMs = 58;
    static constexpr int kLastTickMs = 100;

private:
    QLabel* picture_;
    QLabel* lblstt_;
    QProgressBar* wbxProgress1_;
    QTimer* dly_;
    QPointer<QWidget> parentFrom_;
    std::int16_t remaining_ = 0;
    std::int16_t total_ = 0;
};

} // namespace installer::wizard
