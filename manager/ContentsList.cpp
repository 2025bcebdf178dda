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
#include <QUrl>
#include <algorithm>

namespace manager {

namespace {

const QString kOptions = QStringLiteral("Options");

// The hourglass for the length of a refill.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

int ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

QString KiloText(std::int64_t bytes) {
    return ContentsModel::ByteText(bytes, 1, true);
}

} // namespace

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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    // Stored widths are pixels; the style's minimum must not round them up.
    horizontalHeader()->setMinimumSectionSize(1);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ContentsList::sort_by);
    viewport()->setMouseTracking(true);
    // The mouse summary runs on every movement: count the selection once per change.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectedCount_ = -1; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectedCount_ = -1; });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    ApplyDefaultColumns();
}

void ContentsList::ApplyDefaultColumns() {
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < ContentsModel::ColCount; ++i) {
        header->moveSection(header->visualIndex(i), i);
        setColumnWidth(i, ContentsModel::DefaultWidth(i));
    }
}

void ContentsList::ColumnSettings(bool store) {
    QHeaderView* header = horizontalHeader();
    if (store) {
        for (int i = 0; i < ContentsModel::ColCount; ++i) {
            SaveAppSetting(kOptions, QStringLiteral("ColumnWidth#%1").arg(i),
                           QString::number(columnWidth(i)));
            SaveAppSetting(kOptions, QStringLiteral("ColumnOrder#%1").arg(i),
                           QString::number(header->visualIndex(i)));
        }
        return;
    }
    ApplyDefaultColumns();
    const int screenWidth = ScreenWidth();
    for (int i = 0; i < ContentsModel::ColCount; ++i) {
        long w = SettingNumber(
            GetAppSetting(kOptions, QStringLiteral("ColumnWidth#%1").arg(i), QStringLiteral("-1")));
        if (w != -1) {
            if (w < 1)
                w = 50;
            if (w > screenWidth)
                w = 100;
            setColumnWidth(i, static_cast<int>(w));
        }
        long o = SettingNumber(
            GetAppSetting(kOptions, QStringLiteral("ColumnOrder#%1").arg(i), QStringLiteral("-1")));
        if (o != -1) {
            o = std::clamp(o, 0L, static_cast<long>(ContentsModel::ColCount - 1));
            header->moveSection(header->visualIndex(i), static_cast<int>(o));
        }
    }
}

void ContentsList::ShowContents(LatchServ& lserv) {
    if (shuttingDown_)
        return;
    BusyCursor busy;
    // The list shows the engine's own directory; only each row's file type is kept here.
    const auto files = lserv.Files();
    std::vector<int> typeIndexes;
    if (files) {
        typeIndexes.reserve(files->Count());
        FileTypeCache& types = FileTypeCache::Instance();
        for (std::size_t i = 1; i <= files->Count(); ++i) {
            const std::string_view stored = files->At(i).strName;
            const QString name =
                QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
            types.LookUpFileType(name);
            typeIndexes.push_back(types.FindTypeIndex(name));
        }
    }
    totalSize_ = lserv.TotalFilesSize();
    model_->SetFiles(files, std::move(typeIndexes));
    emit SummaryChanged(RefillSummary());
}

void ContentsList::ClearRows() {
    model_->Clear();
    totalSize_ = 0;
}

QList<int> ContentsList::SelectedItemData() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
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
    if (column == lastSortedColumn_)
        sortNegative_ = !sortNegative_;
    model_->Sort(column, sortNegative_);
    lastSortedColumn_ = column;
    // The arrow shows where the texts or values grow: sizes and dates run down
    // from the largest unless reversed.
    const bool descending = ContentsModel::SortStyleOf(column) == ContentsModel::SortText
                                ? sortNegative_
                                : !sortNegative_;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column,
                                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QString ContentsList::RefillSummary() const {
    std::int64_t selectedSize = 0;
    int selected = 0;
    if (selectionModel()) {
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
    emit SummaryChanged(MouseSummary());
    QTableView::mouseMoveEvent(event);
}

void ContentsList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentsList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentsList::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit FilesDropped(paths);
}

QString ContentsList::PropertiesMessage(const QString& archivePath, int fileCount) {
    const qsizetype slash = archivePath.lastIndexOf(u'/');
    const QString folder = archivePath.left(slash + 1);
    const QString name = archivePath.mid(slash + 1);
    const std::string path = archivePath.toStdString();
    const QFileInfo info(archivePath);
    const std::int64_t length = info.exists() ? info.size() : 0;
    const std::int32_t attributes = std::max(platform::FileAttributes::Get(path), 0);
    const auto modified = platform::FileTimes::Modified(path);

    QString attributeText;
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
