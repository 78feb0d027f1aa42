// Keeps the journal of a test's scripted run for the seeds of the replay
// fuzzer (fuzz/make_journal_seeds.py): when TML_KEEP_JOURNALS names a
// folder, the text is written there as <name>.journal; otherwise nothing
// happens.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

inline void KeepJournal(const std::string& name, const std::string& text) {
    const char* folder = std::getenv("TML_KEEP_JOURNALS");
    if (!folder || !*folder) return;
    std::ofstream(std::string(folder) + "/" + name + ".journal", std::ios::binary) << text;
}

}  // namespace testsupport
