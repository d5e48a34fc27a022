/*
 * Converts the home folder the show code determines to a QString, read as UTF-8.
 */
#include "shell/settings_folder.h"

#include "show/config.h"

namespace lumora {

QString SettingsFolder() { return QString::fromStdString(LumoraHomeDir()); }

}  // namespace lumora
