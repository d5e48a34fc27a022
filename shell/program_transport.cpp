#include "shell/program_transport.h"

#include <QCoreApplication>

#include "controller/controller_commands.h"
#include "shell/transport_selection.h"

namespace lumora {

struct ProgramTransport::Impl {
  ControllerConnection connection;
  TransportSettings settings;
  std::unique_ptr<TransportEnvironment> env;
  NoReopen card{"VEXIO"};
};

ProgramTransport::ProgramTransport(ControllerLink& link, HardwareIdentity& hardware, TransportChoice choice)
    : link_(link), hardware_(hardware), choice_(choice), impl_(std::make_unique<Impl>()) {}
ProgramTransport::~ProgramTransport() = default;

TransmitDrain* ProgramTransport::Drain() const { return impl_->connection.Drain; }

CountingTransport* ProgramTransport::Counting() const { return impl_->connection.Counting.get(); }

ReopenableLine& ProgramTransport::Line() {
  if (impl_->connection.Serial) return *impl_->connection.Serial;
  return impl_->card;
}

bool ProgramTransport::Select(MessageBoxService& messages, UiLanguage language) {
  Impl* d = impl_.get();
  SerialPortPaths ports = ReadSerialPortPaths();
  ports.NoController = ports.NoController || choice_.NoController;
  d->env = std::make_unique<TransportEnvironment>(
      TransportEnvironment{messages, language, ProcessPortBus(), ports, DefaultVexioDriverPath(),
                           // Window messages, but not the termination signal: that is handled
                           // once start-up is through.
                           [] { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); }});
  d->settings = {choice_.VexioActive, choice_.VexioAddressIndex, choice_.ComPort};
  // A [VEXIO] setting that cannot be used is told before the card is
  // looked for; the bus then falls back to what still works.
  // Without a controller the card's ports are never used.
  PortIoStatus bus = ports.NoController ? PortIoStatus{} : EnsurePortIo();
  if (!bus.ok()) {
    d->env->Messages.ShowMessage(MsgKind::Error, MsgButtons::Ok, PortIoErrorText(bus, d->env->Language));
  }
  bool available = SelectPort(d->settings, hardware_, *d->env, d->connection);
  choice_.VexioActive = d->settings.VexioActive;
  choice_.ComPort = d->settings.ComPort;
  link_.Transport = d->connection.Transport;
  return available;
}

void ProgramTransport::ReleaseControllerIfActive() {
  Impl* d = impl_.get();
  if (link_.ProjectorsActive && d->connection.Drain) {
    // In Play the cues of the next seconds wait in the queue for their
    // moments; the show ends now, so they go and the release follows.
    if (link_.Transport) link_.Transport->FlushTransmit();
    ReleaseController(link_, *d->connection.Drain);
    // The port's close drops what is still queued: the release must be
    // on the line first.
    d->connection.Drain->WaitTransmitEmpty(TransmitDrainLimitMs);
  }
}

void ProgramTransport::Close() {
  if (impl_->env) CloseTransport(impl_->settings, *impl_->env, impl_->connection);
  link_.Transport = nullptr;
}

}  // namespace lumora
