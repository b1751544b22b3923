/*
 * Fills the fixed part of a request frame from the open link's state, choosing the two route bytes
 * by connection type; command, address, data and lengths are left to the caller.
 */
#include "link/core/frame.h"

#include <cstring>

#include "link/core/link_state.h"

OncRouteBytes Onc_RouteBytes(std::uint8_t conn_type, std::uint8_t station, std::int32_t unit,
                             std::uint8_t route_nibble) {
  switch (conn_type) {
    case kOncLinkDirect: return {0, station};
    case kOncLinkCustom: return {station, route_nibble};
    case kOncLinkEqx:
    // The cast keeps only the unit's low byte.
    case kOncLinkEqx2: return {static_cast<std::uint8_t>(unit), station};
    default: return {station, 0};
  }
}

void Onc_Frame_Header(SOncFrame_Data& frame) {
  // Clears the whole frame, so fields set before this call are lost.
  std::memset(&frame, 0, sizeof frame);
  const OncLinkState& link = Onc_Link();
  frame.mark = kOncEnvelopeMark;
  frame.head = 0xFF;
  frame.conn_type = link.conn_type;
  const OncRouteBytes route = Onc_RouteBytes(link.conn_type, link.station, link.unit, link.route_nibble);
  frame.route1 = route.route1;
  frame.route2 = route.route2;
  static constexpr std::uint8_t kFixed1[6] = {0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(frame.fixed1, kFixed1, sizeof kFixed1);
  frame.fixed2[0] = 0x00;
  frame.fixed2[1] = 0x01;
}
