/*
 * Loads and stores a window's placement as integers in one section of an INI file. Reading and
 * writing walk the same table of key names and member pointers, so a field added to the table is
 * handled in both directions.
 */
#include "platform/window_placement.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace lumora {

namespace {

struct Key {
  const char* name;
  int WindowPlacement::*field;
};

constexpr Key Keys[] = {
    {"PlaceFlags", &WindowPlacement::Flags},       {"PlaceShowCmd", &WindowPlacement::ShowCmd},
    {"PlaceMinPosX", &WindowPlacement::MinPosX},   {"PlaceMinPosY", &WindowPlacement::MinPosY},
    {"PlaceMaxPosX", &WindowPlacement::MaxPosX},   {"PlaceMaxPosY", &WindowPlacement::MaxPosY},
    {"PlaceNormPosL", &WindowPlacement::NormPosL}, {"PlaceNormPosT", &WindowPlacement::NormPosT},
    {"PlaceNormPosR", &WindowPlacement::NormPosR}, {"PlaceNormPosB", &WindowPlacement::NormPosB},
};

}  // namespace

WindowPlacement ReadWindowPlacement(const QString& iniPath, const QString& section) {
  WindowPlacement p;
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.beginGroup(section);
  for (const Key& k : Keys) {
    bool ok = false;
    int v = ini.value(QLatin1String(k.name)).toInt(&ok);
    // A missing key or text that is no integer leaves ok false, and the field keeps the default
    // set in the struct.
    if (ok) p.*k.field = v;
  }
  return p;
}

bool WriteWindowPlacement(const QString& iniPath, const QString& section, const WindowPlacement& p, QString* reason) {
  QDir().mkpath(QFileInfo(iniPath).absolutePath());
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.beginGroup(section);
  for (const Key& k : Keys) ini.setValue(QLatin1String(k.name), p.*k.field);
  ini.endGroup();
  // setValue may leave the changes in memory; sync writes them out now, so that status can report
  // a failure.
  ini.sync();
  if (ini.status() != QSettings::NoError) {
    if (reason) *reason = QStringLiteral("%1 cannot be written").arg(iniPath);
    return false;
  }
  return true;
}

}  // namespace lumora
