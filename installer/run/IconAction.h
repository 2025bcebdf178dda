#pragma once
// "ICON: group^title^command^folder^location": a shortcut the run made, its file logged
// before it as a "COPY: " line (which is what the uninstall deletes). A repair re-makes
// every shortcut from these lines; the uninstall passes over them.
#include "installer/run/LogAction.h"

#include <string>

namespace installer {

class InstallLog;

class IconAction : public LogAction {
public:
    // Where the shortcut is, which decides how its line ends (as files have always held
    // it): the uninstall entry "group^title^command^", an icon of the group
    // "group^title^command^folder^", the desktop's "group^title^command^folder^location".
    enum class Place { UninstallEntry, Group, Desktop };

    // One shortcut: in location (a full path), else in the Programs menu's group and
    // sub-folder workFolder; its file is logged as made. With alsoUninstallCopy and the
    // script's "MakeLink", a copy goes into the application folder too. Errors inside
    // are passed over: a shortcut that could not be written is only not logged.
    static void Perform(ActionContext& context, const std::string& group, const std::string& title,
                        const std::string& command, const std::string& workFolder,
                        const std::string& location, bool alsoUninstallCopy);
    // The shortcut's own line.
    static void Record(InstallLog& log, Place place, const std::string& group,
                       const std::string& title, const std::string& command,
                       const std::string& folder = {}, const std::string& location = {});

    LogKind Kind() const override { return LogKind::Icon; }
    LogLine Read(const std::string& line) const override; // always five fields
    void Repair(const LogLine& line, UndoWalk& walk) const override;
};

} // namespace installer
