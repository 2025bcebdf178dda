/*
 * Presents the entries of an archive directory as a six-column table model without copying them:
 * each cell is read from files_ and turned into text only when the view asks for it. order_ maps
 * view rows to records (directory item minus one), and types_ holds each record's file-type cache
 * position; SetFiles sizes both. Sort reorders only order_. It first gathers one key per record,
 * then moves the persistent indexes so they follow their records. The static text helpers and
 * SortsFirst are shared, so the text shown and the sort order agree.
 */
#include "ContentsModel.h"

#include "AppSettings.h"
#include "FileTypeCache.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace manager {

namespace {

// Both tables are indexed by the Column enum, so their order must follow it; HeaderText and
// DefaultWidth check the index before reading.
const char* const kHeaders[] = {"File", "Path", "Size", "Modified", "Type", "Attributes"};
constexpr int kWidths[] = {120, 120, 80, 80, 80, 100};
// DateSeconds multiplies days by this, and DateText divides by it to split the day count from the
// time of day.
constexpr std::int64_t kSecondsPerDay = 86400;

// One collator for the process, built on first use from the system locale of that moment and set
// to ignore case.
QCollator& Collator() {
    static QCollator collator = [] {
        QCollator c{QLocale::system()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The locale's general date form with four-digit years and seconds, so that the text
// orders like the value it shows.
const QString& DateFormat() {
    // Built once: a short form such as d/M/yy becomes d/M/yyyy, while a form that already has yyyy
    // is kept as it is.
    static const QString format = [] {
        QString date = QLocale::system().dateFormat(QLocale::ShortFormat);
        if (!date.contains(QStringLiteral("yyyy")))
            date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        return date;
    }();
    return format;
}

const QString& TimeFormat() {
    static const QString format = [] {
        // Like the date, computed once: a form such as h:mm AP gains seconds as h:mm:ss AP, and a
        // form that already shows ss is left alone.
        QString time = QLocale::system().timeFormat(QLocale::ShortFormat);
        if (!time.contains(QStringLiteral("ss")))
            time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
        return time;
    }();
    return format;
}

// Writes number in decimal with group inserted every three digits from the right. For 1234567
// there are 7 digits and 7 % 3 = 1, so the lead is 1 and a comma group gives 1,234,567. For 123456
// the lead is a full 3.
QString Grouped(std::uint64_t number, const QString& group) {
    const QString digits = QString::number(number);
    const qsizetype lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    QString out = digits.left(lead);
    for (qsizetype i = lead; i < digits.size(); i += 3)
        out += group + digits.mid(i, 3);
    return out;
}

// Folded first: collation keys do not all honour case insensitivity.
int CompareText(const QString& a, const QString& b) {
    return Collator().compare(a.toCaseFolded(), b.toCaseFolded());
}

} // namespace

ContentsModel::ContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children, one row for each entry in order_.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

// Builds every value of one record. record is a fill position, and the directory is read at record
// + 1, so record 0 is item 1.
ContentsRow ContentsModel::RecordRow(int record) const {
    ContentsRow row;
    const LEArchive::Entry e = files_->At(static_cast<std::size_t>(record) + 1);
    row.name = QString::fromUtf8(e.strName.data(), static_cast<qsizetype>(e.strName.size()));
    row.path = QString::fromUtf8(e.strPath.data(), static_cast<qsizetype>(e.strPath.size()));
    row.size = e.lngSize;
    row.modified = e.datLastModify;
    row.attributes = e.intAttributes;
    // SetFiles sizes types_ to the directory's count, so every record below that count has a slot,
    // holding -1 when no type was given.
    row.typeIndex = types_[static_cast<std::size_t>(record)];
    row.itemData = record;
    return row;
}

QString ContentsModel::RecordText(int record, int column) const {
    // Only what the column shows is read and converted.
    const LEArchive::Entry e = files_->At(static_cast<std::size_t>(record) + 1);
    // Only the member for the chosen column is filled; TextOf reads no other member, so the rest
    // can stay at their defaults.
    ContentsRow row;
    switch (column) {
    case ColFile:
        return QString::fromUtf8(e.strName.data(), static_cast<qsizetype>(e.strName.size()));
    case ColPath:
        return QString::fromUtf8(e.strPath.data(), static_cast<qsizetype>(e.strPath.size()));
    case ColSize:
        row.size = e.lngSize;
        break;
    case ColModified:
        row.modified = e.datLastModify;
        break;
    case ColType:
        row.typeIndex = types_[static_cast<std::size_t>(record)];
        break;
    case ColAttributes:
        row.attributes = e.intAttributes;
        break;
    default:
        return {};
    }
    return TextOf(row, column);
}

ContentsRow ContentsModel::RowAt(int row) const {
    // row is a view row; order_ turns it into a record before anything is read.
    return RecordRow(order_[static_cast<std::size_t>(row)]);
}

QString ContentsModel::CellText(int row, int column) const {
    return RecordText(order_[static_cast<std::size_t>(row)], column);
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    // The row is checked against order_ before it is indexed; an unknown column falls to the
    // default case of RecordText, which returns nothing.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int record = order_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // The row's values are read from the directory for the cells on screen only.
        return RecordText(record, index.column());
    case Qt::DecorationRole:
        if (index.column() == ColFile)
            return FileTypeCache::Instance().Icon(types_[static_cast<std::size_t>(record)]);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole:
        // UserRole gives the record, not the view row, and the record stays with its entry when
        // Sort moves the row.
        return record;
    default:
        return {};
    }
}

QVariant ContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return HeaderText(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == ColSize ? (Qt::AlignRight | Qt::AlignVCenter)
                                                      : (Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void ContentsModel::SetFiles(std::shared_ptr<LEArchive> files, std::vector<int> typeIndexes) {
    // Everything is replaced between the two reset signals, so views drop all their rows and
    // indexes at once.
    beginResetModel();
    files_ = std::move(files);
    types_ = std::move(typeIndexes);
    // With no directory the given types are dropped. Otherwise the list is cut or padded with -1
    // (no type) to the directory's count, so types_ and order_ always have one slot per entry.
    if (!files_)
        types_.clear();
    types_.resize(files_ ? files_->Count() : 0, -1);
    order_.resize(types_.size());
    // The view order starts as fill order: row r shows record r.
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

void ContentsModel::Clear() {
    SetFiles(nullptr, {});
}

// Only Size and Modified sort by value; every other column, Type and Attributes included, sorts by
// its shown text.
int ContentsModel::SortStyleOf(int column) {
    if (column == ColSize)
        return SortNumber;
    if (column == ColModified)
        return SortDate;
    return SortText;
}

QString ContentsModel::HeaderText(int column) {
    if (column < 0 || column >= ColCount)
        return {};
    return QString::fromLatin1(kHeaders[column]);
}

int ContentsModel::DefaultWidth(int column) {
    if (column < 0 || column >= ColCount)
        return 80;
    return kWidths[column];
}

QString ContentsModel::ByteText(std::int64_t bytes, int unit, bool withUnit) {
    // Values that fit in 32 bits go to FormatByte itself; larger values are formatted here so that
    // they look the same.
    if (bytes >= std::numeric_limits<std::int32_t>::min() &&
        bytes <= std::numeric_limits<std::int32_t>::max()) {
        return QString::fromStdString(IO().FormatByte(static_cast<std::int32_t>(bytes),
                                                      static_cast<std::int16_t>(unit), withUnit));
    }
    // Beyond 32 bits: the same form, with the separators FormatByte uses.
    const QString sample = QString::fromStdString(IO().FormatByte(1024000000, 1, false));
    const QString middle = sample.mid(1, sample.size() - 3); // g000g000d
    // The text before the first 000 is the group separator, and the text after the last 000 is the
    // decimal mark.
    const QString group = middle.left(middle.indexOf(QStringLiteral("000")));
    const QString decimal = middle.mid(middle.lastIndexOf(QStringLiteral("000")) + 3);
    const bool negative = bytes < 0;
    // Negating bytes + 1 and then adding one back gives the magnitude of the smallest int64
    // without overflow: -9223372036854775808 gives 9223372036854775807 + 1.
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1u
                                             : static_cast<std::uint64_t>(bytes);
    QString number;
    QString unitText;
    // Unit 0 or below gives whole grouped bytes; 1 gives KB, 2 gives MB, and anything above 2
    // gives GB.
    if (unit <= 0) {
        number = Grouped(magnitude, group);
        unitText = bytes > 1 ? QStringLiteral("Bytes") : QStringLiteral("Byte");
    } else {
        double divisor = 1024.0;
        unitText = QStringLiteral("KB");
        if (unit == 2) {
            divisor = 1024.0 * 1024.0;
            unitText = QStringLiteral("MB");
        } else if (unit > 2) {
            divisor = 1024.0 * 1024.0 * 1024.0;
            unitText = QStringLiteral("GB");
        }
        // The value is rounded to hundredths before it is split. For example, 5368709120 bytes at
        // unit 3 give 5368709120 * 100 / 1073741824 = 500 hundredths, shown as 5, the decimal mark
        // and 00, then GB.
        const auto hundredths = static_cast<std::uint64_t>(
            std::llround(static_cast<double>(magnitude) * 100.0 / divisor));
        number = Grouped(hundredths / 100, group) + decimal +
                 QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    }
    if (negative)
        number.prepend(u'-');
    return withUnit ? number + u' ' + unitText : number;
}

QString ContentsModel::SizeText(std::int64_t size) {
    // Sizes are shown as whole grouped bytes with no unit.
    return ByteText(size, 0, false);
}

bool ContentsModel::DateSeconds(double date, std::int64_t& seconds) {
    // Years 100 to 9999, as dates can be.
    if (!std::isfinite(date) || date < -657434.0 || date > 2958466.0)
        return false;
    // Rounded to the second, the finest step the text shows, so two dates with the same text
    // compare as equal.
    seconds = static_cast<std::int64_t>(std::llround(date * static_cast<double>(kSecondsPerDay)));
    return true;
}

QString ContentsModel::DateText(double date) {
    std::int64_t seconds = 0;
    if (!DateSeconds(date, seconds))
        return {};
    // Floor division, so that times before 1899-12-30 still count forward in the day.
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Example: -0.25 days is -21600 seconds. Truncation gives day 0 and rest -21600, which is
    // corrected to day -1 and rest 64800, that is 1899-12-29 at 18:00:00.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const QDate day = QDate(1899, 12, 30).addDays(days);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(day, DateFormat());
    // A time of exactly midnight is left off, so a whole-day value shows the date alone.
    if (rest != 0) {
        const QTime time = QTime(0, 0).addSecs(static_cast<int>(rest));
        text += u' ' + locale.toString(time, TimeFormat());
    }
    return text;
}

// Adds one letter per set bit, always in the order A, H, R, S: 33 (32 + 1) gives AR, and 0 gives
// an empty text.
QString ContentsModel::AttributeText(int attributes) {
    QString text;
    if (attributes & 32)
        text += u'A';
    if (attributes & 2)
        text += u'H';
    if (attributes & 1)
        text += u'R';
    if (attributes & 4)
        text += u'S';
    return text;
}

// Turns stored values into cell text. Type is looked up by cache position, and a position the
// cache lacks gives an empty text.
QString ContentsModel::TextOf(const ContentsRow& row, int column) {
    switch (column) {
    case ColFile:
        return row.name;
    case ColPath:
        return row.path;
    case ColSize:
        return SizeText(row.size);
    case ColModified:
        return DateText(row.modified);
    case ColType:
        return FileTypeCache::Instance().TypeName(row.typeIndex);
    case ColAttributes:
        return AttributeText(row.attributes);
    default:
        return {};
    }
}

bool ContentsModel::SortsFirst(const ContentsRow& a, const ContentsRow& b, int column,
                               bool reverse) {
    // Reversing swaps the operands, so equal values give false either way and the order stays
    // strict for stable_sort.
    const ContentsRow& x = reverse ? b : a;
    const ContentsRow& y = reverse ? a : b;
    switch (SortStyleOf(column)) {
    case SortNumber:
        // Greater comes first, so by default sizes run from the largest down.
        return x.size > y.size;
    case SortDate: {
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        // When only one date is valid it goes first unless reversed; two invalid dates count as
        // equal.
        const bool vx = DateSeconds(x.modified, dx);
        const bool vy = DateSeconds(y.modified, dy);
        // A date that cannot be shown has an empty text, which reads as the earliest.
        if (!vx || !vy)
            return vx && !vy;
        // When both are valid, the later one comes first, so the newest leads unless the order is
        // reversed.
        return dx > dy;
    }
    default:
        // Texts sort ascending through the case-folded collation, unlike sizes and dates.
        return CompareText(TextOf(x, column), TextOf(y, column)) < 0;
    }
}

void ContentsModel::Sort(int column, bool reverse) {
    // A bad column or an empty list returns without sending any signal.
    if (column < 0 || column >= ColCount || order_.empty())
        return;
    // The signal must come before the persistent indexes are read and order_ is changed, so views
    // can save their state against the old layout.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Each persistent index is remembered by its record, which does not move, rather than by its
    // row, which does.
    std::vector<int> oldRecordOf(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        oldRecordOf[static_cast<std::size_t>(i)] =
            order_[static_cast<std::size_t>(before[i].row())];

    const int style = SortStyleOf(column);
    // types_ and order_ have the same length, the directory's count.
    const std::size_t records = types_.size();
    if (style == SortNumber) {
        // Sizes are read once per record rather than twice per comparison.
        std::vector<std::int64_t> sizes(records);
        for (std::size_t i = 0; i < records; ++i)
            sizes[i] = files_->At(i + 1).lngSize;
        std::stable_sort(order_.begin(), order_.end(), [&](int i, int j) {
            const std::int64_t a = sizes[static_cast<std::size_t>(i)];
            const std::int64_t b = sizes[static_cast<std::size_t>(j)];
            return reverse ? b > a : a > b;
        });
    } else if (style == SortDate) {
        // The comparison of SortsFirst, on the dates alone.
        std::vector<ContentsRow> dates(records);
        // Only modified is filled, which is all that SortsFirst reads for a date column.
        for (std::size_t i = 0; i < records; ++i)
            dates[i].modified = files_->At(i + 1).datLastModify;
        std::stable_sort(order_.begin(), order_.end(), [&](int i, int j) {
            return SortsFirst(dates[static_cast<std::size_t>(i)],
                              dates[static_cast<std::size_t>(j)], column, reverse);
        });
    } else {
        // One collation key per row instead of a locale comparison per pair.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(records);
        // The key is made from the same text the cell shows, folded the way CompareText folds it.
        for (std::size_t i = 0; i < records; ++i)
            keys.push_back(
                Collator().sortKey(RecordText(static_cast<int>(i), column).toCaseFolded()));
        // stable_sort starts from the current order_, so tied rows keep their places; reversing
        // swaps the operands so ties stay tied.
        std::stable_sort(order_.begin(), order_.end(), [&](int i, int j) {
            const auto& a = keys[static_cast<std::size_t>(i)];
            const auto& b = keys[static_cast<std::size_t>(j)];
            return reverse ? b.compare(a) < 0 : a.compare(b) < 0;
        });
    }

    // The inverse of order_: the view row that now holds each record.
    std::vector<int> rowOfRecord(records);
    for (std::size_t r = 0; r < order_.size(); ++r)
        rowOfRecord[static_cast<std::size_t>(order_[r])] = static_cast<int>(r);
    QModelIndexList after;
    after.reserve(before.size());
    // Each old index moves to the new row of its record and keeps its column.
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(
            index(rowOfRecord[static_cast<std::size_t>(oldRecordOf[static_cast<std::size_t>(i)])],
                  before[i].column()));
    // Persistent indexes are moved before layoutChanged, which tells views to restore their
    // selection and scrolling from them.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace manager
