// Test interface of the AFU store. Test programs and host programs only;
// libtmlutil never includes it.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

struct TML_plova_header_s;

namespace plova::testing {

// Fixes the clock-time text that the store gives (and stamps records with);
// an empty text goes back to the real clock.
void SetClockTime(const std::string& text);

// A function run inside every write transaction just before it commits
// (null removes it). A crash test uses it to stop a writer half-way.
void SetWriteHook(std::function<void()> hook);

// Number of connections opened with TML_AFU_Open and not yet closed.
int OpenConnectionCount();

// The result of SQLite's integrity check of a file ("ok" when sound), or an
// error text when the file cannot be opened.
std::string IntegrityCheck(const std::string& file);

// The first column of the first row of a query on a database file, as text
// ("" when there is no row), or "error: " and the error text.
std::string QueryText(const std::string& file, const std::string& sql);

// Runs SQL statements on a database file (created when missing), for tests
// that need files which are not AFU stores; "" when they ran, else the error.
std::string ExecuteSql(const std::string& file, const std::string& sql);

// A record header as a store of the format (1 or 2) keeps it, and back; the
// decoding gives TML_PLOVA_Damaged for a blob that is not one header.
std::string EncodeHeader(int format, const TML_plova_header_s& header);
int DecodeHeader(int format, const void* blob, std::size_t bytes, TML_plova_header_s* header);

}  // namespace plova::testing
