#pragma once
// The system font table: a font is "added" when fontconfig can read it and the font
// cache of its folder has been refreshed, so programs started afterwards see it.
#include <string>

namespace platform {

class FontTable {
public:
    // Nonzero (the number of faces found) when the file is a font fontconfig can read;
    // then the cache of its folder is refreshed. Zero for anything else.
    static int AddFontResourceA(const std::string& path);
    // Refreshes the cache of the font's folder so that it follows the folder's contents
    // (the file is deleted separately). Nonzero when the file is a readable font or is
    // gone already; zero when it is something else.
    static int RemoveFontResourceA(const std::string& path);

    // Faces fontconfig finds in the file (0 for anything that is not a font).
    static int FaceCount(const std::string& path);
    // "fc-cache <folder>" when the tool exists; what it says and returns is ignored.
    static void RefreshFolderCache(const std::string& folder);
};

} // namespace platform
