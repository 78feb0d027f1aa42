// Test interface of the user-interface stand-in. Not for libtmlutil itself.
#pragma once
#include <string>
#include <vector>

namespace marlo::testing {

struct Dialog {
    std::string kind;  // "error" or "warning"
    std::string title;
    std::vector<std::string> lines;
};

// While capturing, listing text, dialogs and flushed info-window lines are
// kept instead of written.
void Capture(bool on);
// Everything written to the listing window since the last clear, as one text.
std::string ListingText();
// The same cut into lines (a last line without a line end counts too).
std::vector<std::string> ListingLines();
std::vector<Dialog> Dialogs();
// Clears the listing text and dialogs, and the info window's captured
// lines, unflushed text and flush count.
void Clear();

// The info window's lines flushed while capturing, as one text and in lines.
std::string InfoText();
std::vector<std::string> InfoLines();
// Calls of Velk::Atrium::InfoWindow::Flush since the last clear.
int InfoFlushCalls();

// State of the listing window and how often its device was opened.
void SetListingWindow(bool open, bool device_closed);
int OpenDeviceCalls();

}  // namespace marlo::testing
