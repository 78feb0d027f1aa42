// Shared between the listing window and the info window of the stand-in.
#pragma once

namespace marlo::detail {
// Capture and clearing of the info window, driven by marlo::testing.
void SetInfoCapture(bool on);
void ClearInfo();
}  // namespace marlo::detail
