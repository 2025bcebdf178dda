#pragma once
// "New Archive": the new archive's file name and password. It starts in the file-save
// dialog; the main window creates and opens the archive from the answer.
#include "UserPrompt.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace manager {

class frmNew : public QDialog {
    Q_OBJECT
public:
    explicit frmNew(QWidget* parent = nullptr);

    // The path and password on "&Create"; an empty path when cancelled.
    NewArchiveAnswer Answer() const { return answer_; }

    // The file name for a name as typed: ".tva" is added when it has no extension, so
    // the archive is known by its kind and the default extraction folder is not the
    // archive file itself.
    static QString ArchiveFileName(const QString& typed);

    // Creates the archive file with an engine of its own (chunk size 1024, the format's
    // comment); on failure says so and returns false.
    static bool CreateArchiveFile(QWidget* owner, const QString& path, const QString& password);

public slots:
    void SaveAs();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckCreate();
    void Create();

    QLineEdit* txtName_;
    QLineEdit* txtPass_[2];
    QPushButton* cmdSaveAs_;
    QPushButton* cmdCreate_;
    QPushButton* cmdCancel_;
    NewArchiveAnswer answer_;
    bool savedAsOnce_ = false;
};

} // namespace manager
