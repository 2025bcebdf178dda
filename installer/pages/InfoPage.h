#pragma once
// The Information page's rules: the presets, labels and lengths of its two name fields,
// and check_info, which asks for a required field left empty and keeps the names.
#include "installer/log/ActionContext.h"

#include <array>
#include <string>

namespace installer {

// One name field of the Information page (lbls(6)/txtfname, lbls(7)/txtlname).
struct InfoField {
    bool Visible = true;
    std::string Text;
    std::string Label;
    int MaxLength = 0; // 0: no limit
};

class InfoPage {
public:
    explicit InfoPage(ActionContext& context) : context_(context) {}

    // Presets of both fields; a field whose Text is not empty keeps it.
    void PrepareInfoFields(std::array<InfoField, 2>& fields) const;
    // check_info: asks about the first required empty field; captures the names.
    bool check_info(const std::array<InfoField, 2>& fields);

private:
    std::string Expand(const std::string& text) const;

    ActionContext& context_;
};

} // namespace installer
