// The cadenz AV link on the session bus: our items at net.lumora.AVClient
// /EEI, and our conversation with net.lumora.cadenzAV.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "dde/cadenz_link.h"
#include "platform/dde_dbus.h"

namespace lumora {

class DBusCadenzConversation final : public CadenzConversation {
 public:
  void Open(OpenDone done) override;
  void Close() override {}
  void Poke(const std::string& item, const std::string& text) override;

 private:
  DdeClient client_{QString::fromLatin1(CadenzBusName)};
};

// The server object that hands every poke and request to a CadenzLink.
// Publish it after whatever else goes on the same bus name.
class CadenzServer {
 public:
  explicit CadenzServer(CadenzLink& link);
  DdeServerObject* Object() { return object_.get(); }

 private:
  std::unique_ptr<DdeServerObject> object_;
};

}  // namespace lumora
