#pragma once
// The process-wide cache of file types: for each extension seen, its type name and its
// small icon, kept in the order the extensions were first seen, so that an extension's
// position is also its icon's index. Shared by every archive until the program ends.
#include <QHash>
#include <QIcon>
#include <QString>
#include <vector>

namespace manager {

class FileTypeCache {
public:
    static FileTypeCache& Instance();

    // Looks the name's extension up once; later calls for a known extension do nothing.
    void LookUpFileType(const QString& name);
    // Position of the name's extension in the cache, -1 when it has not been looked up.
    int FindTypeIndex(const QString& name) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    QString TypeName(int index) const;
    QIcon Icon(int index) const;
    // The cache key of an index: "." + extension.
    QString Key(int index) const;

    // Forgets everything (the cache otherwise lives as long as the program).
    void Clear();

    // The lower-case text after the last ".", or an empty text.
    static QString ExtensionOf(const QString& name);
    // The icon drawn when neither the desktop theme nor the MIME database has one.
    static QIcon GenericIcon();

private:
    struct Entry {
        QString key;
        QString typeName;
        QIcon icon;
    };
    std::vector<Entry> entries_;
    QHash<QString, int> positions_;
};

// The names the list code uses.
void LookUpFileType(const QString& name);
int FindTypeIndex(const QString& name);
QString ExtensionOf(const QString& name);

} // namespace manager
