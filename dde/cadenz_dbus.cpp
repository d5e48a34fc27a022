/*
 * Connects the cadenz link with D-Bus in both directions: DBusCadenzConversation sends our
 * requests and pokes through a DdeClient, and CadenzServer turns incoming ones into calls on a
 * CadenzLink and the outcomes into DdeAnswer values.
 */
#include "dde/cadenz_dbus.h"

namespace lumora {

void DBusCadenzConversation::Open(OpenDone done) {
  // Open means: the name has an owner and it answers Freq within the limit.
  client_.Request(QStringLiteral("Freq"), CadenzPokeLimitMs, std::move(done));
}

void DBusCadenzConversation::Poke(const std::string& item, const std::string& text) {
  client_.Poke(QString::fromStdString(item), QString::fromStdString(text), CadenzPokeLimitMs);
}

// Both handlers hold the link by reference, so it must outlive the server object.
CadenzServer::CadenzServer(CadenzLink& link) {
  auto poke = [&link](const std::string& item, const std::string& text) -> DdeAnswer {
    std::string error;
    switch (link.Poke(item, text, &error)) {
      case PokeOutcome::Done: return {};
      case PokeOutcome::UnknownItem: return {DdeUnknownItemError, error, {}};
      case PokeOutcome::BadValue: return {DdeBadValueError, error, {}};
    }
    return {};
  };
  auto request = [&link](const std::string& item) -> DdeAnswer {
    if (item.size() > MaxItemTextBytes) return {DdeBadValueError, UnknownItemText(item), {}};
    std::optional<std::string> v = link.Request(item);
    if (!v) return {DdeUnknownItemError, UnknownItemText(item), {}};
    return {{}, {}, *v};
  };
  object_ = std::make_unique<DdeServerObject>(poke, request);
}

}  // namespace lumora
