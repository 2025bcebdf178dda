#pragma once
// The copies a rebuild makes of an archive. They lie beside the archive (its real file,
// when a link names it), so that the finished copy replaces it by a rename on the same
// file system, and no copy of a private archive ever lands in a shared temporary folder.
// They are made private (0600) and get the archive's own mode before any byte is written.
// Their names tell which archive they belong to, so the leftovers of a killed run can be
// recognised and removed the next time that archive is opened.
#include <string>

class WorkFiles {
public:
    // A new, empty copy file for the archive at realPath; empty text when none can be
    // made. folder receives the folder tried, for the message.
    static std::string CreateRebuildFile(const std::string& realPath, std::string& folder);

    // Removes the copy files of killed runs beside the archive at realPath: regular files
    // of this user, named as CreateRebuildFile names them. Only call this while the
    // archive is locked, so that no running rebuild of it can own one. Returns how many
    // were removed.
    static int RemoveLeftovers(const std::string& realPath);

    // Whether name (without folder) is one of the copy file names of archiveName.
    static bool IsRebuildName(const std::string& archiveName, const std::string& name);

private:
    static std::string Prefix(const std::string& archiveName);
};
