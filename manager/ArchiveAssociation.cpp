/*
 * Registers or removes the ".tva" file type under the classes root. Both keys are deleted first,
 * so a new registration never keeps old subkeys; unless removing, the type name, description,
 * icon, open command and default verb are then written as default values. The shell is told of the
 * change in both cases. Icon and command texts come from the program path through ProgramStem.
 */
#include "ArchiveAssociation.h"

#include "AppSettings.h"
#include "ShellNotify.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace manager {

namespace {
constexpr std::uint32_t kClassesRoot = wbxIOHandler::HKEY_CLASSES_ROOT;

// "<dir><exe>": the program's folder with its separator and the file name without
// its extension.
QString ProgramStem(const QString& programPath) {
    // Example: "/opt/t/bin/app.bin" gives "/opt/t/bin" plus "/" plus "app"; completeBaseName drops
    // only the last suffix, so "a.b.c" keeps "a.b".
    const QFileInfo info(programPath);
    QString dir = info.path();
    // A program in the root folder already has "/" as its path; the check keeps the result from
    // getting "//".
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + info.completeBaseName();
}

void SetDefault(const std::string& key, const QString& value) {
    // Empty names leave key as the whole key path and write its unnamed default value.
    IO().SetRegValue("", "", "", value.toStdString(), key, kClassesRoot);
}
} // namespace

QString AssociationIconValue(const QString& programPath) {
    return ProgramStem(programPath) + QStringLiteral(".exe,1");
}

QString AssociationCommandValue(const QString& programPath) {
    return u'"' + ProgramStem(programPath) + QStringLiteral(".exe\" \"%1\"");
}

void AssociateArchiveType(bool remove, const QString& programPath) {
    IO().DelRegKey("", ".tva", "", kClassesRoot);
    IO().DelRegKey("", "tvafile", "", kClassesRoot);
    if (!remove) {
        SetDefault(".tva", QStringLiteral("tvafile"));
        SetDefault("tvafile", QStringLiteral("Tessellar Encrypted Archive"));
        SetDefault("tvafile\\DefaultIcon", AssociationIconValue(programPath));
        SetDefault("tvafile\\Shell\\Open\\command", AssociationCommandValue(programPath));
        SetDefault("tvafile\\Shell\\Open", QStringLiteral("&Open"));
        SetDefault("tvafile\\Shell", QStringLiteral("Open"));
    }
    // Sent after removal as well as after writing.
    platform::SHChangeNotify(platform::SHCNE_ASSOCCHANGED, 0);
}

void AssociateArchiveType(bool remove) {
    // The path of the running executable.
    AssociateArchiveType(remove, QCoreApplication::applicationFilePath());
}

} // namespace manager
