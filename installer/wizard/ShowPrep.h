#pragma once
// ShowPrep: opens or closes the one preparation window. With a positive counter the
// caller waits (a local event loop, the window thread keeps running) until the countdown
// has closed the window; with a negative one the window closes itself after the
// countdown while the caller goes on; with 0 it stays until ShowPrep(..., false, ...).
#include <QWidget>
#include <functional>
#include <string>

namespace installer::wizard {

class frmprep;

void ShowPrep(QWidget* owner, const std::string& text, bool show, int counter, bool ownerEnabled);

// The window that is open now, or null.
frmprep* CurrentPrep();

// The macro expansion of the texts (the run's ExpandText); the text as it is until set.
void SetPrepExpander(std::function<std::string(const std::string&)> expander);

} // namespace installer::wizard
