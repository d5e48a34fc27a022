// Scripting Lumora from a shell: the object /Lumora (interface
// net.lumora.Lumora) beside /EEI on net.lumora.AVClient. Read-only
// properties tell the clock, clock source, mode, the projectors' switch,
// the grid row, the cue count, the show's file and whether it changed;
// methods open a show, press Play, Edit and Sync as their buttons do and
// choose the clock source as its popup does.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <string>

namespace lumora {

inline constexpr const char* LumoraObjectPath = "/Lumora";
inline constexpr const char* LumoraInterfaceName = "net.lumora.Lumora";
inline constexpr const char* LumoraNotAvailableError = "net.lumora.Lumora.NotAvailable";
inline constexpr const char* LumoraBadValueError = "net.lumora.Lumora.BadValue";
// Open of a path that names no show: a folder, a device, a pipe, a file
// without the show signature.
inline constexpr const char* LumoraNotAShowError = "net.lumora.Lumora.NotAShow";

// Why Open did not open the show (empty reason: it did), and whether the
// path named no show at all rather than Open not being available now.
struct OpenRefusal {
  std::string reason;
  bool notAShow = false;
};

// What the interface reads and does. A command returns an empty string when
// it ran, else the reason it could not.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual std::int32_t Clock() = 0;  // ShowTime
  virtual std::uint8_t ClockSource() = 0;
  virtual bool PlayMode() = 0;
  virtual bool ProjectorsActive() = 0;
  virtual std::int32_t CurrentRow() = 0;
  virtual std::int32_t CueCount() = 0;
  virtual std::string FileName() = 0;
  virtual bool Modified() = 0;
  // Runs once Open has ended, with why it did not open the show.
  using OpenDone = std::function<void(const OpenRefusal&)>;
  // Calls done before it returns, unless the show has unsaved changes: then
  // the question about them is asked from the event loop, after the call
  // that asked for the Open has returned, and done runs once it is
  // answered. A path that is no show is answered at once, never asked about.
  virtual void Open(const std::string& path, OpenDone done) = 0;
  virtual std::string Play() = 0;
  virtual std::string Edit() = 0;
  virtual std::string SetProjectorsActive(bool on) = 0;
  // One of show/clock_source.h's values; refused in Play, where the
  // button that opens the clock-source popup does nothing.
  virtual std::string SetClockSource(std::uint8_t source) = 0;
};

class LumoraScriptObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.lumora.Lumora")
  Q_PROPERTY(int Clock READ clock)
  Q_PROPERTY(uchar ClockSource READ clockSource)
  Q_PROPERTY(QString Mode READ mode)
  Q_PROPERTY(bool ProjectorsActive READ projectorsActive)
  Q_PROPERTY(int CurrentRow READ currentRow)
  Q_PROPERTY(int CueCount READ cueCount)
  Q_PROPERTY(QString FileName READ fileName)
  Q_PROPERTY(bool Modified READ modified)
 public:
  explicit LumoraScriptObject(ScriptHost& host, QObject* parent = nullptr);

  int clock() { return host_.Clock(); }
  uchar clockSource() { return host_.ClockSource(); }
  QString mode() { return host_.PlayMode() ? QStringLiteral("Play") : QStringLiteral("Edit"); }
  bool projectorsActive() { return host_.ProjectorsActive(); }
  int currentRow() { return host_.CurrentRow(); }
  int cueCount() { return host_.CueCount(); }
  QString fileName() { return QString::fromStdString(host_.FileName()); }
  bool modified() { return host_.Modified(); }

  // Compares the properties (all but Clock) with what was last announced
  // and sends PropertiesChanged for those that moved. Runs on a timer.
  void AnnounceChanges();

 public slots:
  void Open(const QString& path);
  void Play();
  void Edit();
  void SetProjectorsActive(bool on);
  // A value beyond the four sources is answered with BadValue.
  void SetClockSource(uchar source);

 private:
  void Answer(const std::string& refusal, const char* error = LumoraNotAvailableError);
  QVariantMap Snapshot();

  ScriptHost& host_;
  QVariantMap announced_;
  QTimer poll_;
};

}  // namespace lumora
