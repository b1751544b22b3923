/*
 * Holds the one link state, built on the first call.
 */
#include "link/onc_state.h"

OncLinkState& Onc_Link() {
  static OncLinkState state;
  return state;
}
