// A UI test of the whole composition, as lmr32 builds it: the test makes
// the Program, the fixture ends it with nothing left for the next test.
#pragma once

#include <memory>

#include "shell/main_form.h"
#include "shell/program.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {

class ProgramUiTest : public UiTest {
 protected:
  void TearDown() override {
    EndProgram();
    UiTest::TearDown();
  }
  // No question at the end, the window closed, the program gone.
  void EndProgram() {
    if (!program) return;
    program->Shell().Table().SetModified(false);
    program->Shell().Form().close();
    program.reset();
  }

  std::unique_ptr<Program> program;
};

}  // namespace lumora::test
