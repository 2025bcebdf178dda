#pragma once
// The contents list of the main window: the open archive's entries in six columns, with
// their widths and order kept in the settings, sorting by a column, and the selection
// summary for the status bar.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <cstdint>

class LatchServ;

namespace manager {

class ContentsModel;

class ContentsList : public QTableView {
    Q_OBJECT
public:
    explicit ContentsList(QWidget* parent = nullptr);

    // false: default columns, then the stored widths and order; true: store them.
    void ColumnSettings(bool store);
    // Refills the list from the engine's directory and sends the summary.
    void ShowContents(LatchServ& lserv);
    void ClearRows();

    // The item data of the selected rows (entry index - 1), in view order.
    QList<int> SelectedItemData() const;
    int RowCount() const;
    int SelectedCount() const;
    void SelectAllRows();
    // Sorts by a column (also on header clicks); a second sort by the same column
    // inverts the reverse flag, another column keeps it.
    void sort_by(int column);
    bool SortNegative() const { return sortNegative_; }
    int LastSortedColumn() const { return lastSortedColumn_; }

    void SetArchiveOpen(bool open) { archiveOpen_ = open; }
    bool ArchiveOpen() const { return archiveOpen_; }
    // While the program shuts down the list is left as it is.
    void SetShuttingDown(bool shuttingDown) { shuttingDown_ = shuttingDown; }

    // "Selected n file(s) ..." after a refill (with the selected size) and on mouse
    // movement (without it); "For Help, press F1" when no archive is open.
    QString RefillSummary() const;
    QString MouseSummary() const;

    ContentsModel* Model() const { return model_; }
    // The width a column gets when none is stored: the classic width, or more where the
    // column's widest text (a size, a date with its time) needs it.
    int DefaultColumnWidth(int column) const;

    // The Properties message for an archive file, line breaks already expanded.
    static QString PropertiesMessage(const QString& archivePath, int fileCount);

signals:
    void SummaryChanged(const QString& text);
    // Local files and folders dropped from the desktop while an archive is open; the
    // main window adds them.
    void FilesDropped(const QStringList& paths);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyDefaultColumns();
    bool TakesDrop() const;

    ContentsModel* model_;
    bool sortNegative_ = false;
    int lastSortedColumn_ = 0;
    bool archiveOpen_ = false;
    bool shuttingDown_ = false;
    bool dragHasFiles_ = false; // the drag over the list carries local files
    std::int64_t totalSize_ = 0;
    mutable int selectedCount_ = -1; // -1: count again
};

} // namespace manager
