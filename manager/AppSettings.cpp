/*
 * Reads and writes text settings through the one shared IO handler, each section a subkey under
 * the application's key, and turns stored text into numbers and booleans. SettingBool falls back
 * to SettingNumber for anything but true or false, ExpandMacros builds the cased title forms from
 * ProductTitle, and IO hands every caller the same static handler.
 */
#include "AppSettings.h"

#include "RegistryStore.h"

namespace manager {

namespace {
const std::string kCompany = "Orvane";
const std::string kApplication = "Tessellar 2.0";
const std::string kSoftware = "Software";
constexpr std::uint32_t kCurrentUser = 0x80000001u;
} // namespace

QString ProductTitle() {
    return QStringLiteral("Tessellar");
}

// The section becomes a subkey after a backslash: section "Options" reads from
// "<application>\Options".
QString GetAppSetting(const QString& section, const QString& key, const QString& defaultValue) {
    const std::string value =
        IO().GetRegValue(kCompany, kApplication + "\\" + section.toStdString(), key.toStdString(),
                         defaultValue.toStdString(), kSoftware, kCurrentUser);
    return QString::fromStdString(value);
}

void SaveAppSetting(const QString& section, const QString& key, const QString& value) {
    IO().SetRegValue(kCompany, kApplication + "\\" + section.toStdString(), key.toStdString(),
                     value.toStdString(), kSoftware, kCurrentUser);
}

// Trace: " -42px" trims to "-42px", the sign is taken, digits 4 and 2 give 42, the scan stops at
// 'p' and -42 is returned; "" or "abc" gives 0.
long SettingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    long value = 0;
    // The code-point check keeps to ASCII digits; isDigit also accepts other scripts' digits,
    // whose offset from '0' is not their value.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        // The largest value reached is 100000000 * 10 + 9 = 1000000009, which still fits a 32-bit
        // long.
        if (value > 100000000L)
            break; // far beyond any stored number; avoid overflow
        value = value * 10 + (t[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

bool SettingBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return SettingNumber(t) != 0;
}

QString ExpandMacros(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("/n"), QStringLiteral("\r\n"));
    out.replace(QStringLiteral("/app_name/"), QStringLiteral("Tessellar"));
    out.replace(QStringLiteral("/uapp_name/"), ProductTitle().toUpper());
    out.replace(QStringLiteral("/lapp_name/"), ProductTitle().toLower());
    return out;
}

wbxIOHandler& IO() {
    // A function-local static: built on the first call, once for the whole program, and handed out
    // by reference.
    static wbxIOHandler io;
    return io;
}

} // namespace manager
