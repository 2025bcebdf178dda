#pragma once
// keepvault's settings in the registry store (HKEY_CURRENT_USER, key
// "Software\Orvane\Tessellar 2.0", one subkey per section), the product title, the
// message macros and the one shared utility object.
#include "wbxIOHandler.h"

#include <QString>

namespace manager {

// "Tessellar": every window caption and message-box title.
QString ProductTitle();

// The stored text, or the default when missing or unreadable.
QString GetAppSetting(const QString& section, const QString& key, const QString& defaultValue);
// Failures are swallowed: a setting that cannot be written is lost.
void SaveAppSetting(const QString& section, const QString& key, const QString& value);

// Numbers as stored: the leading digits (with a sign) count, anything else reads as 0.
long SettingNumber(const QString& text);
// Booleans as stored: "True"/"False" (any case), or a number (non-zero is true).
bool SettingBool(const QString& text);

// "/n" -> CR LF, "/app_name/" -> "Tessellar", "/uapp_name/" and "/lapp_name/" -> the
// title in upper or lower case, in that order, every occurrence.
QString ExpandMacros(const QString& text);

// The program's one utility object.
wbxIOHandler& IO();

} // namespace manager
