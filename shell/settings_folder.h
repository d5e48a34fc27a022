// The folder of lumora.ini and LUMORA.CFG as a Qt path.
#pragma once

#include <QString>

namespace lumora {

QString SettingsFolder();

}  // namespace lumora
