// The unique names the store and create records choose, checked against
// direct implementations of the two naming rules over a list of every name
// of the file: a table of tricky names, then a seeded random sequence of
// adds, renames, deletes, copies and valid-name questions, in a new file
// (which keeps the numbers of the names' stems) and in a format-1 file
// (which has no such tables).
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

#include "common/fixtures.h"
#include "manager_test_util.h"
#include "tmlutil/no/ind/tml_afu_record_internal.h"

using namespace managertest;

namespace {

using Names = std::vector<std::string>;

bool Has(const Names& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// atoi's reading (strtol), held within [INT_MIN, INT_MAX - 1].
long long ReadNumber(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return std::max<long long>(INT_MIN, std::min<long long>(v, INT_MAX - 1));
}

std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string FirstCharacters(const std::string& s, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == n) return s.substr(0, i);
    }
    return s;
}

std::string WithoutTrailingDigits(std::string s) {
    while (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
    return s;
}

bool IsNameCharacter(unsigned char c) {
    return std::isalnum(c) || std::string("+_-()[],.:").find(static_cast<char>(c)) != std::string::npos;
}

bool Valid(const std::string& s) {
    if (s.empty() || s.size() > 80) return false;
    for (unsigned char c : s)
        if (c >= 0x80 || !IsNameCharacter(c)) return false;
    return true;
}

// Create records' rule (with append): blanks go, "record" for nothing, 80
// characters; a taken name becomes its stem (trailing digits gone) and one
// more than the largest number that atoi reads after the stem in a longer
// name that starts with it, the stem cut when the two do not fit 80.
std::string CreateRule(const Names& names, const std::string& wanted) {
    std::string s;
    for (char c : wanted)
        if (c != ' ') s += c;
    if (s.empty()) s = "record";
    s = FirstCharacters(s, 80);
    if (!Has(names, s)) return s;
    std::string stem = WithoutTrailingDigits(s);
    for (;;) {
        long long largest = 0;
        for (const std::string& n : names)
            if (n.size() > stem.size() && n.compare(0, stem.size(), stem) == 0)
                largest = std::max(largest, ReadNumber(n.c_str() + stem.size()));
        const std::string digits = std::to_string(largest < INT_MAX ? largest + 1 : largest);
        const std::size_t room = 80 - digits.size();
        if (Characters(stem) > room) {
            stem = FirstCharacters(stem, room);
            continue;
        }
        return stem + digits;
    }
}

// The store's rule (valid names and copies): each forbidden character
// becomes "_", "record" for nothing, 80 characters; a taken name becomes its
// stem and one more than the largest number that makes up all of the rest
// of a name of the stem (held at 10^18), the stem cut to fit.
std::pair<int, std::string> StoreRule(const Names& names, const std::string& wanted) {
    std::string s;
    for (unsigned char c : wanted) {
        if ((c & 0xC0) == 0x80) continue;  // a character's later bytes
        s += c < 0x80 && IsNameCharacter(c) ? static_cast<char>(c) : '_';
    }
    if (s.empty()) s = "record";
    if (s.size() > 80) s.resize(80);
    if (!Has(names, s)) return {0, s};
    std::string stem = WithoutTrailingDigits(s);
    for (int round = 0; round < 64; ++round) {
        unsigned long long largest = 0;
        for (const std::string& n : names) {
            if (n.size() <= stem.size() || n.compare(0, stem.size(), stem) != 0) continue;
            const std::string rest = n.substr(stem.size());
            if (rest.find_first_not_of("0123456789") != std::string::npos) continue;
            unsigned long long v = 0;
            for (char c : rest) v = std::min<unsigned long long>(v * 10 + (c - '0'), 1000000000000000000ULL);
            largest = std::max(largest, v);
        }
        const std::string number = std::to_string(largest + 1);
        if (stem.size() + number.size() > 80) {
            stem.resize(80 - number.size());
            continue;
        }
        if (!Has(names, stem + number)) return {0, stem + number};
    }
    return {TML_PLOVA_NameExists, ""};
}

// The file and what it should hold: its records' names by index.
class Model {
public:
    explicit Model(std::string file) : file_(std::move(file)) {}
    const std::string& File() const { return file_; }
    Names All() const {
        Names out;
        for (const auto& [i, n] : records_) out.push_back(n);
        return out;
    }
    bool Empty() const { return records_.empty(); }
    int IndexAt(std::size_t k) const { return records_[k % records_.size()].first; }
    std::string NameOf(int index) const {
        for (const auto& [i, n] : records_)
            if (i == index) return n;
        return "";
    }
    bool TakenByOther(int index, const std::string& name) const {
        for (const auto& [i, n] : records_)
            if (i != index && n == name) return true;
        return false;
    }
    void Add(int index, const std::string& name) { records_.emplace_back(index, name); }
    void Rename(int index, const std::string& name) {
        for (auto& r : records_)
            if (r.first == index) r.second = name;
    }
    void Remove(int index) {
        for (std::size_t k = 0; k < records_.size(); ++k)
            if (records_[k].first == index) records_.erase(records_.begin() + static_cast<long>(k));
    }
    // The file's names by index, as the store gives them.
    std::vector<std::pair<int, std::string>> Stored() const {
        std::vector<std::pair<int, std::string>> out;
        int count = 0, *indexes = nullptr;
        EXPECT_EQ(TML_AFU_GetRecordIndexes(file_.c_str(), -1, &count, &indexes, nullptr), 0);
        for (int k = 0; k < count; ++k) {
            char* name = nullptr;
            EXPECT_EQ(TML_AFU_AskRecordName(file_.c_str(), -1, indexes[k], &name), 0);
            out.emplace_back(indexes[k], name ? name : "");
            SM_free(name);
        }
        SM_free(indexes);
        return out;
    }
    std::vector<std::pair<int, std::string>> Expected() const { return records_; }

private:
    std::string file_;
    std::vector<std::pair<int, std::string>> records_;
};

TML_plova_header_s HeaderNamed(const std::string& name) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    std::strncpy(h.text_slots[TML_PLOVA_SLOT_RECORD_NAME], name.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
    h.function_type = 1;
    return h;
}

float g_values[3] = {0.0f, 1.0f, 2.0f};

// Adds a record under its name as given (no checks), as the legacy store
// and record creation from structures may.
void AddAsGiven(Model& m, const std::string& name) {
    TML_plova_header_s h = HeaderNamed(name);
    ASSERT_EQ(TML_AFU_AddRecord(m.File().c_str(), -1, 1, &h, g_values, g_values, 3, 0, 0, false), 0) << name;
    m.Add(h.record_index, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
}

// Appends under the name the library's rule chooses inside the add: through
// the store's chooser call or through create records.
void AppendChosen(Model& m, const std::string& wanted, bool through_manager) {
    const std::string slot = wanted.substr(0, 80);
    const std::string expected = CreateRule(m.All(), slot);
    const int expected_status = !Valid(expected)           ? TML_PLOVA_InvalidRecordName
                                : Has(m.All(), expected) ? TML_PLOVA_NameExists
                                                         : 0;
    int status = 0, index = 0;
    std::string got;
    if (through_manager) {
        TML_AFU_record_data_s d;
        TML_AFU_InitializeRecordData(&d);
        std::strncpy(d.header.record_name, slot.c_str(), sizeof d.header.record_name - 1);
        d.header.function_type = 1;
        d.data_points = {3, g_values, g_values, nullptr};
        status = TML_AFU_MANAGER_create_records(m.File().c_str(), true, false, 1, &d);
        got = d.header.record_name;
        d.data_points = {0, nullptr, nullptr, nullptr};
        if (status == 0) TML_AFU_GetHighestIndexOfAllRecords(m.File().c_str(), -1, &index);
    } else {
        TML_plova_header_s h = HeaderNamed(slot);
        status = TML_AFU_AddRecordUnderChosenName(m.File().c_str(), -1, 1, &h, g_values, g_values, 3, 0, 0,
                                                  &TML_AFU_choose_unique_record_name, nullptr);
        got = h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
        index = h.record_index;
    }
    ASSERT_EQ(status, expected_status) << "wanted '" << wanted << "', rule gives '" << expected << "'";
    if (status != 0) return;
    EXPECT_EQ(got, expected) << "wanted '" << wanted << "'";
    m.Add(index, expected);
}

void AskValid(const Model& m, const std::string& wanted) {
    const auto [expected_status, expected] = StoreRule(m.All(), wanted);
    char* valid = nullptr;
    bool changed = false;
    ASSERT_EQ(TML_AFU_AskValidRecordName(m.File().c_str(), -1, wanted.c_str(), &valid, &changed), expected_status)
        << wanted;
    std::string got = valid ? valid : "";
    SM_free(valid);
    if (expected_status == 0) {
        EXPECT_EQ(got, expected) << "wanted '" << wanted << "'";
        EXPECT_EQ(changed, expected != wanted);
    }
}

void CopyWithin(Model& m, int index) {
    const auto [expected_status, expected] = StoreRule(m.All(), m.NameOf(index));
    ASSERT_EQ(TML_AFU_CopyRecord(m.File().c_str(), index, -1, m.File().c_str(), -1), expected_status);
    if (expected_status != 0) return;
    int highest = 0;
    ASSERT_EQ(TML_AFU_GetHighestIndexOfAllRecords(m.File().c_str(), -1, &highest), 0);
    char* name = nullptr;
    ASSERT_EQ(TML_AFU_AskRecordName(m.File().c_str(), -1, highest, &name), 0);
    EXPECT_EQ(std::string(name), expected) << "copy of '" << m.NameOf(index) << "'";
    SM_free(name);
    m.Add(highest, expected);
}

void Rename(Model& m, int index, const std::string& name) {
    const int expected = !Valid(name)                   ? TML_PLOVA_InvalidRecordName
                         : m.TakenByOther(index, name) ? TML_PLOVA_NameExists
                                                       : 0;
    ASSERT_EQ(TML_AFU_RenameRecord(m.File().c_str(), -1, name.c_str(), index), expected) << name;
    if (expected == 0) m.Rename(index, name);
}

void Delete(Model& m, int index) {
    ASSERT_EQ(TML_AFU_DeleteRecord(m.File().c_str(), index, -1), 0);
    m.Remove(index);
}

// Names as a file may hold them (some only through writes that do not check
// names), and names asked for.
const std::vector<std::string>& TrickyNames() {
    static const std::vector<std::string> names = {
        "acc", "acc1", "acc7", "acc007", "acc12x", "acc+5", "acc-3", "acc 7", "acc\t9", "acc2147483646",
        "acc2147483647", "acc99999999999", "acc1000000000000000000000", "acc0", "acc00", "ac", "ac5", "accc9",
        "123", "7", "+4", " 12", std::string(80, 'x'), std::string(79, 'x') + "9", std::string(78, 'x') + "12",
        std::string(77, 'x') + "y99", "rec(1)", "caf\xc3\xa9" "3", "r", "r5", "r-", "0", "force", "acc+6",
        "acc30", "a b"};
    return names;
}

const std::vector<std::string>& WantedNames() {
    static const std::vector<std::string> names = {
        "acc", "acc5", "acc 7", "acc12x", "ac", "accc", "", "   ", "123", "7", std::string(80, 'x'),
        std::string(79, 'x') + "9", std::string(77, 'x') + "y99", "rec(1)", "r", "acc2147483647", "caf\xc3\xa9",
        "a b", "force", "acc+5", "0", "acc99999999999", "acc-3"};
    return names;
}

std::string NewFile(const TempDir& dir, int format) {
    const std::string f = dir / ("names" + std::to_string(format) + ".afu");
    if (format == 1) {
        fs::copy_file(testsupport::TestDataPath("afu/format1.afu"), f);
        for (int index : Indexes(f)) EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), index, -1), 0);
    } else {
        EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    }
    EXPECT_EQ(plova::testing::QueryText(f, "SELECT value FROM afu_store WHERE key = 'format'"),
              std::to_string(format));
    return f;
}

}  // namespace

TEST(NameChoice, TrickyNamesGiveTheRulesNames) {
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        TempDir dir;
        Model m(NewFile(dir, format));
        for (const std::string& n : TrickyNames()) AddAsGiven(m, n);
        for (const std::string& w : WantedNames()) {
            SCOPED_TRACE(w);
            AskValid(m, w);
            // The create rule over a list and over the file agree.
            char* listed = nullptr;
            TML_AFU_name_list list;
            for (const std::string& n : m.All()) list.emplace_back(n.c_str());
            TML_AFU_ask_unique_record_name(list, w.c_str(), true, &listed);
            EXPECT_EQ(std::string(listed), CreateRule(m.All(), w));
            SM_free(listed);
        }
        for (const std::string& w : WantedNames()) AppendChosen(m, w, false);
        for (const std::string& w : WantedNames()) AppendChosen(m, w, true);
        for (std::size_t k = 0; k < 8; ++k) CopyWithin(m, m.IndexAt(k * 5));
        EXPECT_EQ(m.Stored(), m.Expected());
    }
}

TEST(NameChoice, ARandomSequenceOfWritesKeepsGivingTheRulesNames) {
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        TempDir dir;
        Model m(NewFile(dir, format));
        std::mt19937 random(20261228u);
        auto pick = [&](const std::vector<std::string>& from) {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        };
        auto any_index = [&] { return m.IndexAt(std::uniform_int_distribution<std::size_t>(0, 1 << 20)(random)); };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const int op = std::uniform_int_distribution<int>(0, 99)(random);
            if (m.Empty() || op < 15) AddAsGiven(m, pick(TrickyNames()));
            else if (op < 30) AppendChosen(m, pick(WantedNames()), false);
            else if (op < 45) AppendChosen(m, pick(WantedNames()), true);
            else if (op < 60) Rename(m, any_index(), pick(TrickyNames()));
            else if (op < 75) Delete(m, any_index());
            else if (op < 88) CopyWithin(m, any_index());
            else AskValid(m, pick(WantedNames()));
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(m.Stored(), m.Expected());
        EXPECT_EQ(plova::testing::IntegrityCheck(m.File()), "ok");
    }
}

TEST(NameChoice, TamperedNumbersNeverGiveATakenName) {
    // A file whose kept numbers were changed from outside: the names chosen
    // may no longer follow the rule, but a taken name is refused and the
    // file stays sound.
    const char* const tampering[] = {
        "UPDATE afu_name_number SET number = 'x'",
        "UPDATE afu_name_number SET number = -number",
        "UPDATE afu_name_number SET number = 9223372036854775807",
        "DELETE FROM afu_name_number",
    };
    for (const char* sql : tampering) {
        SCOPED_TRACE(sql);
        TempDir dir;
        Model m(NewFile(dir, 2));
        for (const char* n : {"acc", "acc1", "acc2"}) AddAsGiven(m, n);
        ASSERT_EQ(plova::testing::ExecuteSql(m.File(), sql), "");
        for (int i = 0; i < 3; ++i) {
            TML_plova_header_s h = HeaderNamed("acc");
            const int status = TML_AFU_AddRecordUnderChosenName(m.File().c_str(), -1, 1, &h, g_values, g_values, 3,
                                                                0, 0, &TML_AFU_choose_unique_record_name, nullptr);
            if (status == 0) {
                EXPECT_FALSE(Has(m.All(), h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]));
                m.Add(h.record_index, h.text_slots[TML_PLOVA_SLOT_RECORD_NAME]);
            } else {
                EXPECT_EQ(status, TML_PLOVA_NameExists);
            }
            char* valid = nullptr;
            const int asked = TML_AFU_AskValidRecordName(m.File().c_str(), -1, "acc", &valid, nullptr);
            EXPECT_TRUE(asked == 0 || asked == TML_PLOVA_NameExists) << asked;
            if (asked == 0) {
                EXPECT_FALSE(Has(m.All(), valid));
            }
            SM_free(valid);
        }
        EXPECT_EQ(m.Stored(), m.Expected());
        EXPECT_EQ(plova::testing::IntegrityCheck(m.File()), "ok");
    }
}
