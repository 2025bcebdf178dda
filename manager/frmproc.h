#pragma once
// The modeless progress window of an addition, extraction or deletion, with its Cancel
// button. Cancel is a request: the main window hands it to the engine.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace manager {

class frmproc : public QDialog {
    Q_OBJECT
public:
    explicit frmproc(QWidget* parent = nullptr, bool cancelAllowed = false);

    void SetProgress(int percent, const QString& text);
    void SetPicture(const QIcon& picture);
    // Keeps "&Cancel" in step with whether the engine may be cancelled now.
    void SetCancelAllowed(bool allowed);
    // Already requested (or shutting down): Cancel asks no more questions.
    void SetCancelRequested(bool requested) { cancelRequested_ = requested; }
    bool IsCancelRequested() const { return cancelRequested_; }
    void SetShuttingDown(bool shuttingDown) { shuttingDown_ = shuttingDown; }
    int Percent() const;
    QString Text() const;

    // "&Cancel" or Esc while it is enabled.
    void RequestCancel();
    void reject() override;

signals:
    void CancelRequested();
    // The window went away: the progress-shown flag is cleared.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* picture_;
    QLabel* text_;
    QProgressBar* prgrs_;
    QPushButton* cmdCancel_;
    bool cancelRequested_ = false;
    bool shuttingDown_ = false;
};

} // namespace manager
