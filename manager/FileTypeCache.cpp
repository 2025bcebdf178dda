/*
 * Gives each file extension one type name and one icon, worked out once and appended in the order
 * the extensions are first seen. LookUpFileType first asks the store under the classes root for
 * the extension's class and that class's value. It then tries the desktop MIME database, and last
 * falls back to the upper-case extension. The icon comes from the theme or from a drawn page.
 * positions_ maps the key ".ext" to its index in entries_, and the free functions at the end
 * forward to the one Instance.
 */
#include "FileTypeCache.h"

#include "AppSettings.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace manager {

namespace {

constexpr std::uint32_t kClassesRoot = wbxIOHandler::HKEY_CLASSES_ROOT;
// A value no registry text can hold, to tell "no value" from "empty value".
const std::string kMissing("\x01missing\x01");

std::string DefaultValueOf(const QString& key, const std::string& fallback) {
    // Reads the value of key under the classes root, giving fallback when there is none.
    return IO().GetRegValue(key.toStdString(), "", "", fallback, "", kClassesRoot);
}

// The desktop's MIME type for files of this extension, or an invalid one.
QMimeType MimeOf(const QString& ext) {
    if (ext.isEmpty())
        return {};
    static const QMimeDatabase db;
    // The file name x.ext lets the database match its name patterns. The database's default type
    // is skipped, because it fits any file.
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + ext);
    for (const QMimeType& type : types) {
        if (type.isValid() && !type.isDefault())
            return type;
    }
    return {};
}

QIcon IconOf(const QMimeType& mime) {
    if (mime.isValid()) {
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
        if (!icon.isNull())
            return icon;
    }
    return FileTypeCache::GenericIcon();
}

} // namespace

FileTypeCache& FileTypeCache::Instance() {
    static FileTypeCache cache;
    return cache;
}

QString FileTypeCache::ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower();
}

void FileTypeCache::LookUpFileType(const QString& name) {
    const QString ext = ExtensionOf(name);
    const QString key = QStringLiteral(".") + ext;
    // A name with no dot gives the key ".", which is cached like any other extension.
    if (positions_.contains(key))
        return;

    // The registry store first: ".ext" names the class, the class names the type.
    QString className = QString::fromStdString(DefaultValueOf(key, ""));
    // When no class is named, ext + file is tried: report.pdf tries pdffile.
    if (className.isEmpty())
        className = ext + QStringLiteral("file");
    const std::string stored = DefaultValueOf(className, kMissing);

    const QMimeType mime = MimeOf(ext);
    QString typeName;
    // A class that exists but has an empty value names the type by the bare extension. An absent
    // class falls to the MIME comment, then to a name such as PDF File.
    if (stored != kMissing) {
        typeName = QString::fromStdString(stored);
        if (typeName.trimmed().isEmpty())
            typeName = ext;
    } else if (mime.isValid() && !mime.comment().trimmed().isEmpty()) {
        typeName = mime.comment();
    } else {
        typeName = ext.toUpper() + QStringLiteral(" File");
    }

    // Count() is read before the push, so the stored position is the index of the new entry.
    positions_.insert(key, Count());
    entries_.push_back(Entry{key, typeName, IconOf(mime)});
}

int FileTypeCache::FindTypeIndex(const QString& name) const {
    return positions_.value(QStringLiteral(".") + ExtensionOf(name), -1);
}

QString FileTypeCache::TypeName(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return entries_[static_cast<std::size_t>(index)].typeName;
}

QIcon FileTypeCache::Icon(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return entries_[static_cast<std::size_t>(index)].icon;
}

QString FileTypeCache::Key(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return entries_[static_cast<std::size_t>(index)].key;
}

void FileTypeCache::Clear() {
    // Both are emptied together, so positions_ never points past entries_; indexes handed out
    // earlier no longer name the same types.
    entries_.clear();
    positions_.clear();
}

QIcon FileTypeCache::GenericIcon() {
    // Drawn once and shared by every caller.
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // A sheet of paper with a folded corner.
        const QPolygon sheet(
            {QPoint(2, 0), QPoint(10, 0), QPoint(14, 4), QPoint(14, 15), QPoint(2, 15)});
        painter.setPen(QColor(96, 96, 96));
        painter.setBrush(Qt::white);
        painter.drawPolygon(sheet);
        painter.drawPolyline(QPolygon({QPoint(10, 0), QPoint(10, 4), QPoint(14, 4)}));
        painter.setPen(QColor(160, 160, 200));
        for (int y = 7; y <= 12; y += 2)
            painter.drawLine(4, y, 12, y);
        // The painter is ended before the pixmap is copied into the icon.
        painter.end();
        return QIcon(pixmap);
    }();
    return icon;
}

void LookUpFileType(const QString& name) {
    FileTypeCache::Instance().LookUpFileType(name);
}

int FindTypeIndex(const QString& name) {
    return FileTypeCache::Instance().FindTypeIndex(name);
}

QString ExtensionOf(const QString& name) {
    return FileTypeCache::ExtensionOf(name);
}

} // namespace manager
