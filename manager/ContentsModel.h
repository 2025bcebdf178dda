#pragma once
// The rows of the contents list, read straight from the engine's directory (no copy of
// the entries is kept: a list of a million entries costs the directory plus two integers
// a row), with the view order kept as a permutation so that sorting 100 000 rows moves
// integers, not widgets.
#include "LEArchive.h"

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace manager {

// One row's values, made when asked for.
struct ContentsRow {
    QString name;
    QString path;
    std::int64_t size = 0;
    double modified = 0.0; // days since 1899-12-30, local time
    int attributes = 0;
    int typeIndex = -1; // position in the file-type cache
    int itemData = 0;   // position in fill order: the entry is Files item (itemData + 1)
};

class ContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColFile = 0, ColPath, ColSize, ColModified, ColType, ColAttributes, ColCount };
    enum SortStyle { SortText = 0, SortNumber = 1, SortDate = 2 };

    explicit ContentsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The entries of files, in their order, with the file-type position of each.
    void SetFiles(std::shared_ptr<LEArchive> files, std::vector<int> typeIndexes);
    void Clear();
    // The values shown at a view row.
    ContentsRow RowAt(int row) const;
    QString CellText(int row, int column) const;

    // Sorts the view order by a column; equal keys keep their present order.
    void Sort(int column, bool reverse);

    static int SortStyleOf(int column);
    static QString HeaderText(int column);
    static int DefaultWidth(int column);

    // The cell texts.
    static QString SizeText(std::int64_t size);
    static QString DateText(double date);
    static QString AttributeText(int attributes);
    static QString TextOf(const ContentsRow& row, int column);
    // A date as whole seconds since 1899-12-30 (the precision of its text); false for
    // a date that cannot be shown.
    static bool DateSeconds(double date, std::int64_t& seconds);

    // Whether a sorts before b: the comparison of the list, on stored values. Texts
    // compare without regard to case by the locale's rules; sizes and dates put the
    // largest first unless reversed; equal values never sort first.
    static bool SortsFirst(const ContentsRow& a, const ContentsRow& b, int column, bool reverse);

    // Byte counts of any size in the FormatByte form (unit 0 bytes, 1 KB, 2 MB, else GB).
    static QString ByteText(std::int64_t bytes, int unit, bool withUnit);

private:
    ContentsRow RecordRow(int record) const;
    QString RecordText(int record, int column) const;

    std::shared_ptr<LEArchive> files_;
    std::vector<int> types_; // by record: position in the file-type cache
    std::vector<int> order_; // view row -> record (Files item - 1)
};

} // namespace manager
