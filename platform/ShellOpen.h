#pragma once
#include "UniqueFd.h"

#include <string>

namespace platform {

class ShellOpen {
public:
    // Opens a document or web page with the desktop's opener (xdg-open), without
    // waiting for it. False when no opener could be started.
    static bool Open(const std::string& documentOrUrl);

    // The same, for a caller that must tell the user when nothing could open the
    // document: the returned descriptor becomes readable when the opener has ended and
    // then holds its exit status as one int (127 when there is no opener to start; the
    // opener's own codes otherwise, 3 meaning it found no program for the document).
    // Nobody waits for the opener here; an invalid descriptor means nothing was started.
    static UniqueFd OpenWatched(const std::string& documentOrUrl);
};

} // namespace platform
