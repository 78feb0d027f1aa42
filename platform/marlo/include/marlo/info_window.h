// The host's info window: a document of text lines that a library fills and
// then flushes to the window.
//
// On this platform the flushed lines go to standard output, unless a host
// program sends them to a file or to a function of its own.
#pragma once
#include <cstddef>
#include <memory>

#include "kestra/ustring.h"

namespace Velk::Atrium {

// Where a text was placed in the document: its line and its first character.
struct InfoTextPlace {
    std::size_t line = 0;
    std::size_t column = 0;
};

// The text of the info window. Text is added to the open line; a line end
// closes it. Only closed lines are shown by a flush.
class InfoDocument {
public:
    // Slot 5: adds the text to the open line and gives where it went.
    std::shared_ptr<InfoTextPlace> AddText(const Velk::UString& text);
    // Slot 6: closes the open line.
    void AddLineEnd();
};

class InfoWindow {
public:
    // The window's document (one for the process).
    static std::shared_ptr<InfoDocument> GetDocument();
    // Shows the closed lines that were not shown yet. `flags` are the host's
    // redraw flags; they change nothing here.
    static void Flush(int flags);
};

}  // namespace Velk::Atrium

extern "C" {
// Where the info window's lines go (standard output by default): a file
// (appending; null goes back to standard output) or a function.
typedef void (*MARLO_info_sink_fn)(const char* text, void* client_data);
int MARLO_set_info_file(const char* path);
void MARLO_set_info_function(MARLO_info_sink_fn fn, void* client_data);
}
