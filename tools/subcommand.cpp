/*
 * Builds the list on first call, so registrations during static initialisation find it ready in
 * whatever order they run.
 */
#include "tools/subcommand.h"

namespace lumora::tool {

std::vector<Subcommand>& Subcommands() {
  static std::vector<Subcommand> all;
  return all;
}

}  // namespace lumora::tool
