#include "shell/program_transport.h"

#include <QCoreApplication>

#include "controller/controller_commands.h"
#include "shell/transport_selection.h"

namespace lumora {

struct ProgramTransport::Impl {
  ControllerConnection connection;
  TransportSettings settings;
  std::unique_ptr<TransportEnvironment> env;
};

ProgramTransport::ProgramTransport() : impl_(std::make_unique<Impl>()) {}
ProgramTransport::~ProgramTransport() = default;

TransmitDrain* ProgramTransport::Drain() const { return impl_->connection.Drain; }

void ProgramTransport::Install(SubsystemHooks& hooks, ControllerLink& link, HardwareIdentity& hardware,
                               TransportChoice choice, std::function<MessageBoxService&()> messages,
                               std::function<UiLanguage()> language) {
  Impl* d = impl_.get();
  hooks.SelectTransport = [d, &link, &hardware, choice, messages, language] {
    d->env = std::make_unique<TransportEnvironment>(
        TransportEnvironment{messages(), language(), ProcessPortBus(), ReadSerialPortPaths(), DefaultVexioDriverPath(),
                             // Window messages, but not the termination signal: that is handled
                             // once start-up is through.
                             [] { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); }});
    d->settings = {choice.VexioActive, choice.VexioAddressIndex, choice.ComPort};
    // A [VEXIO] setting that cannot be used is told before the card is
    // looked for; the bus then falls back to what still works.
    PortIoStatus bus = EnsurePortIo();
    if (!bus.ok()) {
      d->env->Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, PortIoErrorText(bus, d->env->Language));
    }
    bool available = SelectPort(d->settings, hardware, *d->env, d->connection);
    choice.VexioActive = d->settings.VexioActive;
    choice.ComPort = d->settings.ComPort;
    link.Transport = d->connection.Transport;
    return available;
  };
  hooks.ReleaseControllerIfActive = [d, &link] {
    if (link.ProjectorsActive && d->connection.Drain) {
      // In Play the cues of the next seconds wait in the queue for their
      // moments; the show ends now, so they go and the release follows.
      if (link.Transport) link.Transport->FlushTransmit();
      ReleaseController(link, *d->connection.Drain);
      // The port's close drops what is still queued: the release must be
      // on the line first.
      d->connection.Drain->WaitTransmitEmpty(TransmitDrainLimitMs);
    }
  };
  hooks.CloseTransport = [d, &link] {
    if (d->env) CloseTransport(d->settings, *d->env, d->connection);
    link.Transport = nullptr;
  };
}

}  // namespace lumora
