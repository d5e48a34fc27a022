/* A program of someone else's, built against the installed headers and
 * libraries through pkg-config: the clock library's counter and the
 * software controller's version answer through the installed copies. */
#include <emuctl/emuctl.h>
#include <lmrtime/lmrtime.h>
#include <stdio.h>

int main(void) {
  INITLMRTIME(1);
  SETTIMECODE(12345);
  int32_t clock = READTIMECODE();
  KILLLMRTIME();
  EMUCTL_INIT();
  unsigned version = EMUCTL_VERSION();
  printf("clock %ld emuctl %u\n", (long)clock, version);
  return clock == 12345 && version == EMUCTL_VERSION_NUMBER ? 0 : 1;
}
