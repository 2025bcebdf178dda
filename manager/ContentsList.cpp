/*
 * Shows the open archive's directory in a table backed by ContentsModel, refilled by ShowContents
 * from the engine's file list with one file-type index per entry. Column widths and order are
 * stored in the Options section and restored over defaults sized to the widest size and date
 * texts. Header clicks go to sort_by, which flips the direction on a repeated column. The
 * selection count is cached for the status-bar summary sent on each mouse move and dropped on
 * selection change or model reset. Drops of local files are taken only while an archive is open
 * and the program is not shutting down, and go out through FilesDropped.
 */
#include "ContentsList.h"

#include "AppSettings.h"
#include "ContentsModel.h"
#include "FileAttributes.h"
#include "FileTimes.h"
#include "FileTypeCache.h"
#include "LatchServ.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace manager {

namespace {

const QString kOptions = QStringLiteral("Options");

// The hourglass for the length of a refill.
class BusyCursor {
public:
    // Restored in the destructor on any exit from the refill, including an exception; override
    // cursors stack, so each construction pairs with one restore.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

int ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 1024 when no primary screen is reported; the width caps stored column widths.
    return screen ? screen->geometry().width() : 1024;
}

QString KiloText(std::int64_t bytes) {
    return ContentsModel::ByteText(bytes, 1, true);
}

} // namespace

// The model is parented to the view and is destroyed with it.
ContentsList::ContentsList(QWidget* parent) : QTableView(parent), model_(new ContentsModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setAlternatingRowColors(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    // Fixed row heights: the view never measures 100 000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    // Stored widths are pixels; the style's minimum must not round them up.
    horizontalHeader()->setMinimumSectionSize(1);
    // Qt's own sorting is off, so header clicks sort only through sort_by.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ContentsList::sort_by);
    viewport()->setMouseTracking(true);
    // The mouse summary runs on every movement: count the selection once per change.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectedCount_ = -1; });
    // A refill replaces every row, so the cached count is dropped on a reset too.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectedCount_ = -1; });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // DropOnly: the list takes drops but never starts a drag.
    setDragDropMode(QAbstractItemView::DropOnly);
    // Defaults at construction; ColumnSettings(false) later lays stored values over them.
    ApplyDefaultColumns();
}

int ContentsList::DefaultColumnWidth(int column) const {
    // Sizes and dates are cut short at the classic widths in today's fonts: those two
    // columns are made wide enough for their widest text in the list's own font.
    QStringList widest;
    if (column == ContentsModel::ColSize) {
        widest << ContentsModel::SizeText(std::numeric_limits<std::int32_t>::max());
    } else if (column == ContentsModel::ColModified) {
        // DateText takes days counted from 1899-12-30 with the time as a fraction of a day, so the
        // sample date is built the same way; two times are tried because which is wider depends on
        // the font.
        const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2088, 12, 28)));
        for (const QTime time : {QTime(23, 58, 58), QTime(8, 58, 58)})
            widest << ContentsModel::DateText(day + time.msecsSinceStartOfDay() / 86400000.0);
    }
    int width = ContentsModel::DefaultWidth(column);
    // Example: a focus margin of 2 gives 2 * 3 = 6, so a text 90 pixels wide needs 90 + 6 + 8 =
    // 104.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    for (const QString& text : std::as_const(widest))
        width = std::max(width, fontMetrics().horizontalAdvance(text) + margins + 8);
    return width;
}

void ContentsList::ApplyDefaultColumns() {
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < ContentsModel::ColCount; ++i) {
        // Going up from column 0, each move puts logical column i at visual place i without
        // disturbing places 0 to i-1, so the loop ends in logical order.
        header->moveSection(header->visualIndex(i), i);
        setColumnWidth(i, DefaultColumnWidth(i));
    }
}

void ContentsList::ColumnSettings(bool store) {
    QHeaderView* header = horizontalHeader();
    if (store) {
        for (int i = 0; i < ContentsModel::ColCount; ++i) {
            // Keys are numbered by logical column; the order key holds that column's visual place.
            SaveAppSetting(kOptions, QStringLiteral("ColumnWidth#%1").arg(i),
                           QString::number(columnWidth(i)));
            SaveAppSetting(kOptions, QStringLiteral("ColumnOrder#%1").arg(i),
                           QString::number(header->visualIndex(i)));
        }
        return;
    }
    // Defaults first, so a column with no stored key keeps its default width and place.
    ApplyDefaultColumns();
    const int screenWidth = ScreenWidth();
    for (int i = 0; i < ContentsModel::ColCount; ++i) {
        // "-1" stands for a missing key, so a stored -1 is ignored too; unreadable text parses to
        // 0 and becomes 50.
        long w = SettingNumber(
            GetAppSetting(kOptions, QStringLiteral("ColumnWidth#%1").arg(i), QStringLiteral("-1")));
        if (w != -1) {
            if (w < 1)
                w = 50;
            // Example: 3000 stored on a screen 1920 wide is reset to 100.
            if (w > screenWidth)
                w = 100;
            setColumnWidth(i, static_cast<int>(w));
        }
        long o = SettingNumber(
            GetAppSetting(kOptions, QStringLiteral("ColumnOrder#%1").arg(i), QStringLiteral("-1")));
        if (o != -1) {
            // A place out of range is pulled to the first or last column.
            o = std::clamp(o, 0L, static_cast<long>(ContentsModel::ColCount - 1));
            header->moveSection(header->visualIndex(i), static_cast<int>(o));
        }
    }
}

void ContentsList::ShowContents(LatchServ& lserv) {
    // While shutting down the rows stay as they are and no summary is sent.
    if (shuttingDown_)
        return;
    BusyCursor busy;
    // The list shows the engine's own directory; only each row's file type is kept here.
    const auto files = lserv.Files();
    std::vector<int> typeIndexes;
    if (files) {
        typeIndexes.reserve(files->Count());
        FileTypeCache& types = FileTypeCache::Instance();
        // The engine's list counts from 1, so entry i lands at position i-1 of typeIndexes, next
        // to its row.
        for (std::size_t i = 1; i <= files->Count(); ++i) {
            const std::string_view stored = files->At(i).strName;
            const QString name =
                QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
            // Each name is looked up in the cache before its type index is read.
            types.LookUpFileType(name);
            typeIndexes.push_back(types.FindTypeIndex(name));
        }
    }
    // The total comes from the engine, not from summing the rows.
    totalSize_ = lserv.TotalFilesSize();
    model_->SetFiles(files, std::move(typeIndexes));
    // Sent after SetFiles, so the counts are those of the new rows.
    emit SummaryChanged(RefillSummary());
}

void ContentsList::ClearRows() {
    model_->Clear();
    // No summary is sent here.
    totalSize_ = 0;
}

QList<int> ContentsList::SelectedItemData() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows comes in selection order; sorting gives top-to-bottom model rows.
    std::sort(rows.begin(), rows.end());
    QList<int> items;
    items.reserve(rows.size());
    for (int row : rows)
        items.append(model_->RowAt(row).itemData);
    return items;
}

int ContentsList::RowCount() const {
    return model_->rowCount();
}

int ContentsList::SelectedCount() const {
    // Counted only on the first call after the signals reset the cache to -1; mutable lets the
    // const getter fill it.
    if (selectedCount_ < 0)
        selectedCount_ = static_cast<int>(selectionModel()->selectedRows().size());
    return selectedCount_;
}

void ContentsList::SelectAllRows() {
    selectAll();
}

void ContentsList::sort_by(int column) {
    if (column < 0 || column >= ContentsModel::ColCount)
        return;
    // Example: lastSortedColumn_ starts at 0, so a first click on column 0 flips the flag to true,
    // while a first click on column 2 sorts with it false.
    if (column == lastSortedColumn_)
        sortNegative_ = !sortNegative_;
    model_->Sort(column, sortNegative_);
    lastSortedColumn_ = column;
    // The arrow shows where the texts or values grow: sizes and dates run down
    // from the largest unless reversed.
    const bool descending = ContentsModel::SortStyleOf(column) == ContentsModel::SortText
                                ? sortNegative_
                                : !sortNegative_;
    // Text columns show descending when the flag is set, sizes and dates when it is clear.
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column,
                                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QString ContentsList::RefillSummary() const {
    std::int64_t selectedSize = 0;
    int selected = 0;
    if (selectionModel()) {
        // The selected size is summed over the rows on every refill.
        for (const QModelIndex& index : selectionModel()->selectedRows()) {
            selectedSize += model_->RowAt(index.row()).size;
            ++selected;
        }
    }
    return QStringLiteral("Selected %1 file(s) ").arg(selected) +
           ContentsModel::ByteText(selectedSize, 0, true) +
           QStringLiteral(", Total %1 file(s), ").arg(RowCount()) + KiloText(totalSize_);
}

QString ContentsList::MouseSummary() const {
    if (!archiveOpen_)
        return QStringLiteral("For Help, press F1");
    return QStringLiteral("Selected %1 file(s), Total %2 file(s), ")
               .arg(SelectedCount())
               .arg(RowCount()) +
           KiloText(totalSize_);
}

void ContentsList::mouseMoveEvent(QMouseEvent* event) {
    // Sent before Qt's own handling, on every move; it relies on the cached count.
    emit SummaryChanged(MouseSummary());
    QTableView::mouseMoveEvent(event);
}

namespace {
// The local files of a drag; only they can be added.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Non-local URLs, and local ones with an empty path, are dropped.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}
} // namespace

bool ContentsList::TakesDrop() const {
    // dragHasFiles_ is set on entry, so moves do not read the drag's data again.
    return archiveOpen_ && !shuttingDown_ && dragHasFiles_;
}

void ContentsList::dragEnterEvent(QDragEnterEvent* event) {
    // The data of a drag from another program comes over the display on each request:
    // it is read once as it enters.
    dragHasFiles_ = !LocalFiles(event->mimeData()).isEmpty();
    // The copy cursor only where the files will really be added.
    if (TakesDrop()) {
        // An explicit copy action, so the cursor never shows a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ContentsList::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrop()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ContentsList::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    // The state is checked again at drop time, because it can change while the drag is in
    // progress.
    if (!archiveOpen_ || shuttingDown_ || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(paths);
}

QString ContentsList::PropertiesMessage(const QString& archivePath, int fileCount) {
    // Example: "/a/b.tva" splits into "/a/" and "b.tva"; with no slash the index is -1, the folder
    // is empty and the name is the whole path.
    const qsizetype slash = archivePath.lastIndexOf(u'/');
    const QString folder = archivePath.left(slash + 1);
    const QString name = archivePath.mid(slash + 1);
    const std::string path = archivePath.toStdString();
    const QFileInfo info(archivePath);
    // A missing file shows size 0.
    const std::int64_t length = info.exists() ? info.size() : 0;
    // A negative result from Get is clamped to 0, so no attribute is listed.
    const std::int32_t attributes = std::max(platform::FileAttributes::Get(path), 0);
    const auto modified = platform::FileTimes::Modified(path);

    QString attributeText;
    // Each set bit appends its label and four spaces, so the text may end in spaces.
    if (attributes & 1)
        attributeText += QStringLiteral("Read Only    ");
    if (attributes & 2)
        attributeText += QStringLiteral("Hidden    ");
    if (attributes & 4)
        attributeText += QStringLiteral("System    ");
    if (attributes & 32)
        attributeText += QStringLiteral("Archive    ");

    // Only the fixed pieces go through the macros: a folder such as /home/nina must not
    // have its "/n" turned into a line break.
    return ExpandMacros(QStringLiteral("Path: ")) + folder +
           ExpandMacros(QStringLiteral("/n/nName: ")) + name +
           ExpandMacros(QStringLiteral("/n/nSize on disk: ")) + KiloText(length) +
           ExpandMacros(QStringLiteral("/n/nFiles: ")) + QString::number(fileCount) +
           ExpandMacros(QStringLiteral("/n/nModified: ")) +
           (modified ? ContentsModel::DateText(*modified) : QString()) +
           ExpandMacros(QStringLiteral("/n/nAttributes: ")) + attributeText;
}

} // namespace manager
