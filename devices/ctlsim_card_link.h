// A controller stand-in behind the simulated VEXIO card in the same
// process (lumora.ini [VEXIO] Controller=internal):
//
//   auto runner = std::make_shared<ControllerSimRunner>(config, -1, log);
//   runner->Start();
//   SetInternalCardController(std::make_shared<CtlsimCardLink>(runner));
#pragma once

#include <memory>

#include "devices/card_controller_link.h"
#include "devices/ctlsim_runner.h"

namespace lumora {

class CtlsimCardLink final : public CardControllerLink {
 public:
  explicit CtlsimCardLink(std::shared_ptr<ControllerSimRunner> runner) : runner_(std::move(runner)) {}
  void FromCard(const std::uint8_t* bytes, std::size_t count, std::int64_t written_us) override {
    runner_->Deliver(bytes, count, written_us);
  }
  std::size_t ToCard(std::uint8_t* buffer, std::size_t capacity) override { return runner_->Collect(buffer, capacity); }

 private:
  std::shared_ptr<ControllerSimRunner> runner_;
};

}  // namespace lumora
