/* Calls libemuctl from plain C through its header, so that the header stays
 * C and the exports keep C linkage. */
#include "emuctl/emuctl.h"

void EmuctlFrameFromC(const char* command, uint8_t* frame) {
  EMUCTL_INIT();
  EMUCTL_CMD(command);
  EMUCTL_GET25(frame);
}

unsigned EmuctlVersionFromC(void) { return EMUCTL_VERSION(); }
