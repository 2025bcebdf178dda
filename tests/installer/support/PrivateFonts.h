#pragma once
// Font tests in a sandbox: fontconfig reads the system's configuration but writes its
// caches into the sandbox, never into the system's folders, for as long as this lives.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kvtest {

class PrivateFonts {
public:
    // folder: a folder of the test's sandbox (made if missing).
    explicit PrivateFonts(const std::string& folder) {
        const std::string cache = folder + "/fontcache";
        ::mkdir(folder.c_str(), 0755);
        ::mkdir(cache.c_str(), 0755);
        const std::string conf = folder + "/fonts.conf";
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << cache
                            << "</cachedir><include ignore_missing=\"yes\">"
                               "/etc/fonts/fonts.conf</include></fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }
    ~PrivateFonts() { ::unsetenv("FONTCONFIG_FILE"); }
    PrivateFonts(const PrivateFonts&) = delete;
    PrivateFonts& operator=(const PrivateFonts&) = delete;
};

} // namespace kvtest
