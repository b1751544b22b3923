/*
 * Builds the process's one link state on first use and shares it.
 */
#include "link/core/link_state.h"

OncLinkState& Onc_Link() {
  static OncLinkState state;
  return state;
}
