// The binding frame: lazy class initialisation, journalled and unjournalled
// interfaces, exceptions at journalled routines and entry points, the
// journal lines and their replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pavo/pavo.h"
#include "pavo/testing.h"
#include "common/keep_journal.h"
#include "common/temp_dir.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_data_creator.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsinfo.h"
#include "tmlutil/pa_cae_afu_math_fast_rmsoutput.h"
#include "tmlutil/pa_cae_afu_math_operation.h"
#include "tmlutil/pa_cae_afu_ordinate_header_info.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/pa_cae_afu_zheader_info.h"
#include "tmlutil/pac/ind/pa_cae_afu_manager_pavo.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/tml_pa_objects.h"

namespace {

// Counts exact matches only; each comparison yields a bool, which adds 0 or 1. The log can hold
// events from tests that ran earlier in the same process, so a caller must allow for an event that
// is there already.
int count_events(const std::string& event) {
    int n = 0;
    for (auto& e : pavo::testing::Events()) n += e == event;
    return n;
}

// Scope guard for the journal: calls leave lines while it lives, and both of its ends leave an
// empty journal and no bound names. Resetting the variables also restarts the counters behind
// names such as spacing1 and unit1; without that the expected lines would depend on what ran
// before. Read the lines while the guard lives, since its destructor clears them.
struct JournalCapture {
    JournalCapture() {
        pavo::testing::ResetVariables();
        pavo::testing::ClearJournal();
        pavo::testing::CaptureJournal(true);
    }
    // Capture stops first, so nothing can be recorded between the clearing and the end of the
    // scope.
    ~JournalCapture() {
        pavo::testing::CaptureJournal(false);
        pavo::testing::ClearJournal();
        pavo::testing::ResetVariables();
    }
};

}  // namespace

// The calls pass a null object on purpose: status 3520011 comes back, yet the class is created all
// the same, so creation does not depend on the call succeeding.
TEST(AutomationFrame, FirstCallInitialisesTheClassOnce) {
    // Each class is created at its first journalled call and only then.
    int before = count_events("create class: KZOpen.CAE.AfuOrdinateHeaderInfo");
    // An earlier test in the same process may have created the class already, so the count is 0 or
    // 1 here. After the two calls below it must be 1 in both cases.
    EXPECT_LE(before, 1);
    int v = 0;
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_get_data_format(nullptr, &v), 3520011);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_get_data_format(nullptr, &v), 3520011);
    EXPECT_EQ(count_events("create class: KZOpen.CAE.AfuOrdinateHeaderInfo"), 1);
    EXPECT_TRUE(pavo::testing::ClassExists("KZOpen.CAE.AfuOrdinateHeaderInfo"));
    EXPECT_EQ(pavo::testing::ClassBase("KZOpen.CAE.AfuOrdinateHeaderInfo"), "KZOpen.TransientObject");

    // The z class initialises the shared enumerations first, once.
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(nullptr, nullptr), 3520011);
    EXPECT_EQ(count_events("file initialised: KZOpen.CAE_XYFunctionDataTypes"), 1);
    // Read after the first call and again after the second: an enumeration filled twice would show
    // as a member count other than 317.
    EXPECT_EQ(pavo::testing::EnumMembers("KZOpen.CAE.XyFunctionUnit").size(), 317u);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(nullptr, nullptr), 3520011);
    EXPECT_EQ(pavo::testing::EnumMembers("KZOpen.CAE.XyFunctionUnit").size(), 317u);
}

// For each path the lookup gives two different interface objects that share one identity value.
// The second half drives a record through both kinds: statuses and stored values agree, and only
// the journalled one leaves lines.
TEST(AutomationFrame, InterfacesCarryIdentityValuesAndTheSameStatuses) {
    struct Case {
        const char* path;
        std::uint32_t identity;
    } cases[] = {
        {"KZOpen.CAE.AfuAbscissaHeaderInfo", 0x6fd4ce90},
        {"KZOpen.CAE.AfuOrdinateHeaderInfo", 0x657d48df},
        {"KZOpen.CAE.AfuZHeaderInfo", 0x75a2c112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* j = Velk::PAVO::ClassInitializer::GetJournalledInterface(c.path);
        auto* u = Velk::PAVO::ClassInitializer::GetUnjournalledInterface(c.path);
        // Fatal checks, because the identity calls below go through these pointers.
        ASSERT_NE(j, nullptr);
        ASSERT_NE(u, nullptr);
        EXPECT_NE(j, u);
        EXPECT_EQ(j->InterfaceIdentity(), c.identity);
        EXPECT_EQ(u->InterfaceIdentity(), c.identity);
    }

    JournalCapture capture;
    // The lookup goes by path, and its result is cast down to the class's own interface. The cast
    // is unchecked, so the path and the type must be changed together.
    auto* j = static_cast<CAE_AfuAbscissaHeaderInfo_Interface*>(
        Velk::PAVO::ClassInitializer::GetJournalledInterface("KZOpen.CAE.AfuAbscissaHeaderInfo"));
    auto* u = static_cast<CAE_AfuAbscissaHeaderInfo_Interface*>(
        Velk::PAVO::ClassInitializer::GetUnjournalledInterface("KZOpen.CAE.AfuAbscissaHeaderInfo"));
    TML_AFU_record_abs_s* a = nullptr;
    // Made by the internal function and named by hand, neither of which leaves a journal line; the
    // check for an empty journal further down covers these two steps as well.
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a), 0);
    pavo::testing::NameObject(a, "abscissa", "KZOpen.CAE.AfuAbscissaHeaderInfo");

    EXPECT_EQ(u->SetSpacing(a, 1), 0);
    EXPECT_EQ(u->SetSpacing(nullptr, 1), 3520011);
    int spacing = -1;
    EXPECT_EQ(u->GetSpacing(a, &spacing), 0);
    EXPECT_EQ(spacing, 1);
    EXPECT_TRUE(pavo::testing::JournalLines().empty());

    // The value differs from the 1 stored above, so reading back 2 shows that this setter wrote.
    // The five calls from here to Dispose give five lines, failed ones included. A null object has
    // no name to write, so its line carries the class path and the status in a trailing comment.
    EXPECT_EQ(j->SetSpacing(a, 2), 0);
    EXPECT_EQ(j->SetSpacing(nullptr, 2), 3520011);
    EXPECT_EQ(j->GetSpacing(a, &spacing), 0);
    EXPECT_EQ(spacing, 2);
    EXPECT_EQ(j->DisposeFunction()(nullptr), 3520011);
    // Releases the record, so a must not be used or freed after this line.
    EXPECT_EQ(j->Dispose(a), 0);
    std::vector<std::string> expected = {
        "abscissa.Spacing = 2;",
        "null.Spacing = 2; // on null KZOpen.CAE.AfuAbscissaHeaderInfo; status 3520011",
        "var spacing1 = abscissa.Spacing;",
        "null.Dispose(); // on null KZOpen.CAE.AfuAbscissaHeaderInfo; status 3520011",
        "abscissa.Dispose();",
    };
    EXPECT_EQ(pavo::testing::JournalLines(), expected);
    // The unjournalled dispose function releases without a journal line.
    TML_AFU_record_abs_s* b = nullptr;
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&b), 0);
    EXPECT_EQ(u->DisposeFunction()(b), 0);
    EXPECT_EQ(pavo::testing::JournalLines().size(), expected.size());
}

TEST(AutomationFrame, JournalLinesWriteArgumentsByValue) {
    JournalCapture capture;
    TML_AFU_record_ord_s* o = nullptr;
    TML_AFU_record_z_s* z = nullptr;
    ASSERT_EQ(PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o), 0);
    ASSERT_EQ(PAUTL_AFU_Z_HEADER_INFO__new(&z), 0);
    pavo::testing::NameObject(o, "ordinate", "KZOpen.CAE.AfuOrdinateHeaderInfo");
    pavo::testing::NameObject(z, "zInfo", "KZOpen.CAE.AfuZHeaderInfo");

    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_axis_label(o, "a \"b\"\\\n\x01"), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_unit_label(o, nullptr), 0);
    // Reals are written with up to 17 significant digits, enough to bring back the same double:
    // 0.1 becomes 0.10000000000000001. A whole value keeps a decimal part, 2.0 and not 2, so it
    // still reads as a real number.
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_damping(o, 0.1), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_real_scale(o, 2.0), 0);
    EXPECT_EQ(XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale(o, -1e300), 0);
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_set_unit(z, PA_xy_function_unit_DisplacementCm), 0);
    // No member has the value 999, so the journal falls back to the bare number, where the call
    // before gets the member's name.
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_set_unit(z, static_cast<PA_xy_function_unit>(999)), 0);
    PA_xy_function_unit unit;
    EXPECT_EQ(XPA_AFU_Z_HEADER_INFO_get_unit(z, &unit), 0);
    std::vector<std::string> expected = {
        "ordinate.AxisLabel = \"a \\\"b\\\"\\\\\\n\\u0001\";",
        "ordinate.UnitLabel = null;",
        "ordinate.Damping = 0.10000000000000001;",
        "ordinate.RealScale = 2.0;",
        "ordinate.ImaginaryScale = -1.0000000000000001e+300;",
        "zInfo.Unit = KZOpen.CAE.XyFunctionUnit.DisplacementCm;",
        "zInfo.Unit = 999;",
        "var unit1 = zInfo.Unit;",
    };
    EXPECT_EQ(pavo::testing::JournalLines(), expected);
    // Freed directly and not through the dispose entry points; the lines have been compared by
    // now.
    SM_free(o);
    SM_free(z);
}

TEST(AutomationFrame, JournalReplaysToTheSameJournal) {
    // A script of header-class calls, journalled, replayed on fresh objects
    // and journalled again: the two journals are the same line by line, and
    // the replayed objects hold the same values.
    TML_AFU_record_abs_s* a = nullptr;
    TML_AFU_record_ord_s* o = nullptr;
    TML_AFU_record_z_s* z = nullptr;
    // Gives a, o and z new records and binds their names. Call it after a JournalCapture has been
    // constructed, because that constructor resets the variables and would drop the names. The
    // creation is not journalled, so the captured text uses three names that none of its lines
    // declares.
    auto make = [&] {
        PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&a);
        PAUTL_AFU_ORDINATE_HEADER_INFO__new(&o);
        PAUTL_AFU_Z_HEADER_INFO__new(&z);
        pavo::testing::NameObject(a, "abscissa", "KZOpen.CAE.AfuAbscissaHeaderInfo");
        pavo::testing::NameObject(o, "ordinate", "KZOpen.CAE.AfuOrdinateHeaderInfo");
        pavo::testing::NameObject(z, "zInfo", "KZOpen.CAE.AfuZHeaderInfo");
    };
    std::string first;
    // Copies of the records' contents, kept outside the block because the records are disposed of
    // before it ends, while the comparison comes only after the replay.
    TML_AFU_record_abs_s a1{};
    TML_AFU_record_ord_s o1{};
    TML_AFU_record_z_s z1{};
    {
        JournalCapture capture;
        make();
        char* text = nullptr;
        double d = 0;
        int i = 0;
        PA_xy_function_unit u;
        XPA_AFU_ABSCISSA_HEADER_INFO_set_spacing(a, 1);
        XPA_AFU_ABSCISSA_HEADER_INFO_set_axis_label(a, "Frequency with a long name");
        XPA_AFU_ABSCISSA_HEADER_INFO_set_unit_label(a, "Hz");
        // Values that a shorter decimal form would spoil: as a double 0.1 + 0.2 is
        // 0.30000000000000004, one step away from 0.3, and a third needs all its digits too.
        XPA_AFU_ABSCISSA_HEADER_INFO_set_real_offset(a, 0.1 + 0.2);
        XPA_AFU_ABSCISSA_HEADER_INFO_set_real_scale(a, 1.0 / 3.0);
        XPA_AFU_ABSCISSA_HEADER_INFO_get_axis_label(a, &text);
        // The getter hands out an allocated text, which the caller frees.
        SM_free(text);
        XPA_AFU_ABSCISSA_HEADER_INFO_get_spacing(a, &i);
        XPA_AFU_ORDINATE_HEADER_INFO_set_data_format(o, 2);
        // Edge values of the double format: negative zero, which == cannot tell from 0.0 but the
        // byte comparison below can, and then 5e-324, the smallest positive double.
        XPA_AFU_ORDINATE_HEADER_INFO_set_real_offset(o, -0.0);
        XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_offset(o, 5e-324);
        XPA_AFU_ORDINATE_HEADER_INFO_set_imaginary_scale(o, 7.25);
        XPA_AFU_ORDINATE_HEADER_INFO_set_damping(o, 0.02);
        // The accented letters are given as UTF-8 bytes. A hex escape takes in every hex digit
        // that follows it; here the letters l and r end it. The inner quotes have to be escaped
        // again in the journal.
        XPA_AFU_ORDINATE_HEADER_INFO_set_axis_label(o, "Acc\xc3\xa9l\xc3\xa9ration \"g\"");
        XPA_AFU_ORDINATE_HEADER_INFO_get_damping(o, &d);
        // A failing call in the middle of the script: the replay must reach the same status, or
        // the line counts against it.
        XPA_AFU_ORDINATE_HEADER_INFO_set_real_scale(nullptr, 1.0);
        XPA_AFU_Z_HEADER_INFO_set_unit(z, PA_xy_function_unit_RpmRpm);
        XPA_AFU_Z_HEADER_INFO_set_rpm_value(z, 1500.5);
        XPA_AFU_Z_HEADER_INFO_set_time_value(z, 1e-9);
        XPA_AFU_Z_HEADER_INFO_set_order_value(z, 2.0);
        XPA_AFU_Z_HEADER_INFO_set_general_value(z, -3.0);
        XPA_AFU_Z_HEADER_INFO_get_unit(z, &u);
        // Taken before the three disposals, so the text has no Dispose lines and the replayed
        // objects are still alive when they are compared below.
        first = pavo::testing::JournalText();
        a1 = *a;
        o1 = *o;
        z1 = *z;
        XPA_AFU_ABSCISSA_HEADER_INFO_dispose(a);
        XPA_AFU_ORDINATE_HEADER_INFO_dispose(o);
        XPA_AFU_Z_HEADER_INFO_dispose(z);
    }
    // Seven abscissa calls, eight ordinate calls with the failing one, and six z calls: 7 + 8 + 6
    // = 21 lines, one for each call.
    ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), 21);
    testsupport::KeepJournal("header_calls",
                             "var abscissa = KZOpen.CAE.AfuManager.CreateAfuAbscissaHeaderInfo();\n"
                             "var ordinate = KZOpen.CAE.AfuManager.CreateAfuOrdinateHeaderInfo();\n"
                             "var zInfo = KZOpen.CAE.AfuManager.CreateAfuZHeaderInfo();\n" +
                                 first);
    {
        JournalCapture capture;
        // New records under the old names. The guard above has restarted the counters, so the
        // variables that the getter lines declare get the same numbers as in the first run.
        make();
        EXPECT_EQ(pavo::testing::ReplayText(first), 0);
        EXPECT_EQ(pavo::testing::JournalText(), first);
        // Compares whole records byte by byte, label text and padding included. That can hold only
        // while the records keep no pointers that differ from run to run.
        EXPECT_EQ(std::memcmp(a, &a1, sizeof a1), 0);
        EXPECT_EQ(std::memcmp(o, &o1, sizeof o1), 0);
        EXPECT_EQ(std::memcmp(z, &z1, sizeof z1), 0);
        SM_free(a);
        SM_free(o);
        SM_free(z);
    }
}

namespace {

// Runs the replay in a fresh working folder, where the journal lines' file
// names lead.
struct ReplayFolder {
    // The order of the members matters: the folder is made first, then the current path is saved,
    // and only then does the constructor body change it. On the way out the destructor body
    // restores the path before dir is destroyed, so the temporary folder is no longer the working
    // folder at that point.
    testsupport::TempDir dir{"replay"};
    std::filesystem::path before = std::filesystem::current_path();
    ReplayFolder() { std::filesystem::current_path(dir.path); }
    ~ReplayFolder() { std::filesystem::current_path(before); }
    // True as long as no replayed line has created a file under a relative name.
    bool Empty() const { return std::filesystem::is_empty(dir.path); }
};

// The objects of the refusal cases: one of each class, by variable.
struct Bound {
    // The name must also be the first match of its own text in make, because the disposal loop
    // below finds it there and swaps it for gone. A name such as a would match inside the word
    // var.
    const char* name;
    const char* cls;
    const char* make;
} const kBound[] = {
    {"d", "KZOpen.CAE.AfuData", "var d = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);"},
    {"id", "KZOpen.CAE.AfuHeaderId", "var id = KZOpen.CAE.AfuManager.CreateAfuHeaderId();"},
    {"abscissa", "KZOpen.CAE.AfuAbscissaHeaderInfo", "var abscissa = KZOpen.CAE.AfuManager.CreateAfuAbscissaHeaderInfo();"},
    {"ordinate", "KZOpen.CAE.AfuOrdinateHeaderInfo", "var ordinate = KZOpen.CAE.AfuManager.CreateAfuOrdinateHeaderInfo();"},
    {"z", "KZOpen.CAE.AfuZHeaderInfo", "var z = KZOpen.CAE.AfuManager.CreateAfuZHeaderInfo();"},
    {"info", "KZOpen.CAE.AfuMathFastRMSInfo", "var info = KZOpen.CAE.AfuMathOperation.NewFastRmsInfo();"},
    {"output", "KZOpen.CAE.AfuMathFastRMSOutput", "var output = KZOpen.CAE.AfuMathOperation.NewFastRmsOutput();"},
};

// Every object parameter of the classes, as a line with % for the object.
struct ObjectParameter {
    // The class that the parameter accepts; the test pairs the line with the objects of the six
    // other classes.
    const char* cls;
    const char* line;
} const kObjectParameters[] = {
    {"KZOpen.CAE.AfuHeaderId", "d.AfuHeaderId = %;"},
    {"KZOpen.CAE.AfuAbscissaHeaderInfo", "d.AfuAbscissaHeaderInfo = %;"},
    {"KZOpen.CAE.AfuOrdinateHeaderInfo", "d.AfuOrdinateHeaderInfo = %;"},
    {"KZOpen.CAE.AfuZHeaderInfo", "d.AfuZHeaderInfo = %;"},
    {"KZOpen.CAE.AfuData", "KZOpen.CAE.AfuManager.CreateRecord1(%);"},
    {"KZOpen.CAE.AfuData", "var t = KZOpen.CAE.AfuManager.CreateRecord(0, 0, %);"},
    {"KZOpen.CAE.AfuData", "KZOpen.CAE.AfuManager.EditRecord1(1, %);"},
    {"KZOpen.CAE.AfuData", "var t = KZOpen.CAE.AfuManager.EditRecord(0, 0, 1, %);"},
    {"KZOpen.CAE.AfuMathFastRMSInfo",
     "var fit = KZOpen.CAE.AfuMathOperation.CalculateAndStoreFastRmsPsdFit(\"s.afu\", 1, 0, \"\", %);"},
};

// Works on its own copy of the line and replaces the first %. In a line without one, find returns
// npos and replace throws std::out_of_range.
std::string with_object(std::string line, const std::string& object) {
    line.replace(line.find('%'), 1, object);
    return line;
}

}  // namespace

// ReplayText returns the number of lines that were refused or ended with another status than the
// one written behind them. The test collects lines to be refused, runs them one by one and then as
// one script, and at the end runs close neighbours that must pass. The objects made early stay
// bound until the closing Dispose lines.
TEST(AutomationFrame, ReplayRefusesLinesItCannotRun) {
    JournalCapture capture;
    ReplayFolder folder;
    // A line run with another status than its journal's counts too.
    EXPECT_EQ(pavo::testing::ReplayText("null.Spacing = 2; // on null KZOpen.CAE.AfuAbscissaHeaderInfo"), 1);
    // The line above did reach the setter: a null object gives 3520011, while the text names no
    // status. Whatever that call journalled is dropped here.
    pavo::testing::ClearJournal();
    std::vector<std::string> refused = {
        "nobody.Spacing = 2;",                                   // unknown variable
        "KZOpen.CAE.Nothing.Do();",                              // unknown class
        "null.Spacing = \"text\"; // on null KZOpen.CAE.AfuAbscissaHeaderInfo",  // wrong kind
        "null.Spacing = 2",                                      // no end
        "null.AxisLabel = \"unterminated; // on null KZOpen.CAE.AfuAbscissaHeaderInfo",
    };
    // The objects have to exist before the refused lines run, so that a line fails for its own
    // reason and not because its variable is unknown.
    for (const auto& b : kBound) ASSERT_EQ(pavo::testing::ReplayText(b.make), 0) << b.make;

    // Arrays of one count that differ in length, shorter and longer, for
    // every kind of array group.
    for (const char* l : {
             "d.SetRealData([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0], [1.0]);",
             "d.SetRealData([1.0], [1.0, 2.0]);",
             "d.SetRealData([], [1.0]);",
             "d.SetComplexData([1.0, 2.0], [1.0, 2.0], [1.0]);",
             "d.SetComplexData([1.0, 2.0], [1.0, 2.0, 3.0], [1.0, 2.0]);",
             "d.SetComplexData(null, [1.0, 2.0], [1.0]);",
             "KZOpen.CAE.AfuManager.CopyRecords([\"a.afu\", \"b.afu\", \"c.afu\", \"d.afu\"], [1], \"d.afu\");",
             "KZOpen.CAE.AfuManager.CopyRecords([\"a.afu\", \"b.afu\"], [1], \"d.afu\");",
             "KZOpen.CAE.AfuManager.CopyRecords([\"a.afu\"], [1, 2], \"d.afu\");",
             "KZOpen.CAE.AfuMathOperation.CalculateOverallMathRecords(0, [\"a.afu\", \"b.afu\"], [1], 0, \"d.afu\");",
             "KZOpen.CAE.AfuMathOperation.CalculateOverallMathRecords(0, [\"a.afu\"], [1, 2, 3], 0, \"d.afu\");",
             "KZOpen.CAE.AfuMathOperation.SynchronizeRecords(0.1, 0, true, [\"a.afu\", \"b.afu\"], [1], 0, \"d.afu\");",
             "KZOpen.CAE.AfuMathOperation.SynchronizeRecords(0.1, 0, true, [\"a.afu\"], [1, 2], 0, \"d.afu\");",
             "var [x1, y1, z1] = KZOpen.CAE.AfuDataConvertor.GetFftFrequencyData([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, "
             "8.0], [1.0], x1, y1);",
             "var [x1, y1] = KZOpen.CAE.AfuDataConvertor.GetFftTimeData([1.0, 2.0], [1.0, 2.0], [1.0, 2.0, 3.0], x1);",
             "output.SetPsdfitOriginalData([1.0, 2.0], [1.0]);",
             "output.SetPsdfitFittedData([1.0, 2.0], [1.0], [1.0, 2.0, 3.0], 0.0, 0.0);",
             "output.SetPsdfitFittedData([1.0], [1.0, 2.0, 3.0], [1.0], 0.0, 0.0);",
         })
        refused.emplace_back(l);

    // An object of every other class for every object parameter.
    for (const auto& p : kObjectParameters)
        for (const auto& b : kBound)
            if (std::string(b.cls) != p.cls) refused.push_back(with_object(p.line, b.name));

    // A disposed object under its name, in each kind of use, for every class.
    const char* uses[] = {
        "gone.Dispose();", "gone.RecordName = \"x\";", "var n = gone.RecordName;", "gone.SetRealData([1.0], [2.0]);",
        "gone.Reference = \"x\";", "gone.Spacing = 1;", "gone.Damping = 0.5;", "gone.RpmValue = 1.0;",
        "gone.SetData(200, 4, 1, 0, 0.5, 0, 0.0, 1);", "gone.SetRmsError(1.0);",
    };
    // For each class an object is made under the name gone and disposed of, and then all the uses
    // are tried, also those of members that belong to other classes. Each must count as exactly
    // one refusal.
    for (const auto& b : kBound) {
        SCOPED_TRACE(b.cls);
        std::string make = b.make;
        make.replace(make.find(b.name), std::strlen(b.name), "gone");
        ASSERT_EQ(pavo::testing::ReplayText(make + "\ngone.Dispose();\n"), 0);
        // Drops the lines of the creation and the disposal, which would spoil the checks for an
        // empty journal below.
        pavo::testing::ClearJournal();
        for (const char* u : uses) {
            EXPECT_EQ(pavo::testing::ReplayText(u), 1) << u;
            EXPECT_TRUE(pavo::testing::JournalLines().empty()) << u;
        }
        // Here the disposed object is the argument and not the receiver, once for each of the nine
        // object parameters.
        for (const auto& p : kObjectParameters) EXPECT_EQ(pavo::testing::ReplayText(with_object(p.line, "gone")), 1);
        EXPECT_TRUE(pavo::testing::JournalLines().empty());
        EXPECT_TRUE(folder.Empty());
        // A later var binds the name again.
        ASSERT_EQ(pavo::testing::ReplayText(make + "\ngone.Dispose();\n"), 0);
    }
    // Every name of a disposed object goes with it.
    TML_AFU_record_abs_s* shared = nullptr;
    // One record under two names. Disposing of it through first must end second as well, both as
    // receiver and as argument, which the two lines added below check. After that the pointer
    // shared leads to a released record.
    ASSERT_EQ(PAUTL_AFU_ABSCISSA_HEADER_INFO__new(&shared), 0);
    pavo::testing::NameObject(shared, "first", "KZOpen.CAE.AfuAbscissaHeaderInfo");
    pavo::testing::NameObject(shared, "second", "KZOpen.CAE.AfuAbscissaHeaderInfo");
    ASSERT_EQ(pavo::testing::ReplayText("first.Dispose();"), 0);
    refused.emplace_back("second.Spacing = 1;");
    refused.emplace_back("d.AfuAbscissaHeaderInfo = second;");

    // Each refused line counts once, calls nothing (no journal line) and
    // writes no file; together they count once each and the replay goes on.
    pavo::testing::ClearJournal();
    std::string all;
    for (const auto& l : refused) {
        EXPECT_EQ(pavo::testing::ReplayText(l), 1) << l;
        EXPECT_TRUE(pavo::testing::JournalLines().empty()) << l;
        EXPECT_TRUE(folder.Empty()) << l;
        all += l + "\n";
    }
    // A valid line behind all the refused ones: its journal line shows that the replay did not
    // stop on the way.
    all += "d.RecordName = \"after\";\n";
    // The kept journal begins with the creation lines, so that its variables are declared in the
    // same text. The replay below takes only the rest, because the objects exist here already.
    std::string made;
    for (const auto& b : kBound) made += std::string(b.make) + "\n";
    testsupport::KeepJournal("refused_lines", made + all);
    // The list holds 5 single cases, 18 lines with unequal arrays, 9 parameters times 6 wrong
    // classes, which is 54, and 2 for the second name: 79 refusals. The last line of the script is
    // not among them.
    EXPECT_EQ(pavo::testing::ReplayText(all), static_cast<int>(refused.size()));
    // (The replay's journal names objects by its own counters.)
    EXPECT_EQ(pavo::testing::JournalLines(), std::vector<std::string>{"afuDataP1.RecordName = \"after\";"});

    // Their neighbours replay: null arrays and null objects go to the
    // implementation, whose check gives 3520011; arrays of one length; each
    // object where its class belongs; arrays of different counts.
    pavo::testing::ClearJournal();
    // The first four lines fail in the implementation but still count as replayed, since their
    // status matches the one written behind them. SetPsdfitFittedData takes two, two and three
    // values, because only its first two arrays share a count.
    const std::vector<std::string> replayed = {
        "d.SetRealData([1.0, 2.0], null); // status 3520011",
        "d.SetRealData(null, [1.0, 2.0]); // status 3520011",
        "KZOpen.CAE.AfuManager.CreateRecord1(null); // status 3520011",
        "d.AfuHeaderId = null; // status 3520011",
        "d.SetRealData([1.0, 2.0], [3.0, 4.0]);",
        "d.SetComplexData([1.0, 2.0], [1.0, 2.0], [0.0, 0.0]);",
        "output.SetPsdfitOriginalData([1.0, 2.0], [3.0, 4.0]);",
        "output.SetPsdfitFittedData([1.0, 2.0], [3.0, 4.0], [1.0, 2.0, 3.0], 0.0, 0.0);",
        "d.AfuHeaderId = id;",
        "d.AfuAbscissaHeaderInfo = abscissa;",
        "d.AfuOrdinateHeaderInfo = ordinate;",
        "d.AfuZHeaderInfo = z;",
        "info.SetData(200, 4, 1, 0, 0.5, 0, 0.0, 1);",
    };
    for (const auto& l : replayed) EXPECT_EQ(pavo::testing::ReplayText(l), 0) << l;
    // One journal line for each of the 13 calls, those with a failing status included.
    EXPECT_EQ(pavo::testing::JournalLines().size(), replayed.size());
    EXPECT_EQ(pavo::testing::ReplayText("// a comment\n\n"), 0);

    // The objects end with their Dispose lines.
    std::string disposes;
    for (const auto& b : kBound) disposes += std::string(b.name) + ".Dispose();\n";
    EXPECT_EQ(pavo::testing::ReplayText(disposes), 0);
    // The first Dispose took the name d with it, so a second one is refused.
    EXPECT_EQ(pavo::testing::ReplayText("d.Dispose();"), 1);
}

TEST(AutomationFrame, ObjectsThatFailedCallsHandOutAreNamedAndReplayed) {
    // The record object of a missing record, the partly made object of the
    // data creator and the output of a failed fit: the journal names each,
    // its Dispose line follows, and the journal replays to itself.
    ReplayFolder folder;
    // Each failing call is followed by a Dispose that must return 0: the caller owns the object it
    // was handed even when the status is not 0. The file names are relative, so in the new folder
    // missing.afu cannot be found.
    auto script = [] {
        TML_AFU_table_func_s* read = nullptr;
        char* stamp = nullptr;
        EXPECT_NE(XPA_AFU_MANAGER_get_afu_data("missing.afu", 1, &read, &stamp), 0);
        SM_free(stamp);
        EXPECT_EQ(XPA_AFU_DATA_dispose(read), 0);
        TML_AFU_table_func_s* made = nullptr;
        // The null second argument gives 3520011, yet made is set. The journal calls this object
        // afuDataP1, apart from the afuData1 of the call before.
        EXPECT_EQ(XPA_AFU_DATA_CREATOR_get_ramp_data("a.afu", nullptr, 1, 1, 2, PA_xy_function_unit_ForceN,
                                                     PA_xy_function_unit_TimeSec, &made),
                  3520011);
        EXPECT_EQ(XPA_AFU_DATA_dispose(made), 0);
        PA_AFU_MATH_fast_rms_info_s* info = nullptr;
        EXPECT_EQ(XPA_AFU_MATH_OPERATION_new_fast_rms_info(&info), 0);
        EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_set_data(info, 200, 4, 1, 0, 0.5, 0, 0.0, 1), 0);
        PA_AFU_MATH_fast_rms_output_s* out = nullptr;
        EXPECT_NE(XPA_AFU_MATH_OPERATION_calculate_and_store_fast_rms_psd_fit("missing.afu", 1, 0, "", info, &out), 0);
        EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_OUTPUT_dispose(out), 0);
        EXPECT_EQ(XPA_AFU_MATH_FAST_RMS_INFO_dispose(info), 0);
    };
    std::string journal;
    {
        JournalCapture capture;
        script();
        // The text has to be copied out here, because the guard clears the journal when the block
        // ends.
        journal = pavo::testing::JournalText();
    }
    const auto lines = pavo::testing::JournalLines();
    // The match ends after the word status, so the test does not depend on the number that
    // follows.
    EXPECT_NE(journal.find("var [afuData1, recordTimestamp1] = KZOpen.CAE.AfuManager.GetAfuData(\"missing.afu\", 1, "
                           "afuData1); // status "),
              std::string::npos)
        << journal;
    // The newlines on both sides make this the match of a whole line.
    EXPECT_NE(journal.find("\nafuData1.Dispose();\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\nafuDataP1.Dispose();\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\nfastRmsOutput1.Dispose();\n"), std::string::npos) << journal;
    testsupport::KeepJournal("failed_calls_objects", journal);
    // A new guard, hence new counters: the replayed calls name their objects as the first run did,
    // and the two texts can be compared as a whole.
    JournalCapture capture;
    EXPECT_EQ(pavo::testing::ReplayText(journal), 0) << journal;
    EXPECT_EQ(pavo::testing::JournalText(), journal);
}

TEST(AutomationFrame, EndingReplayedObjectsEndsEveryObjectAReplayHandedOut) {
    // Also the object whose name a later line took for another (the leak
    // check of the sanitizer build sees both).
    JournalCapture capture;
    // Four objects for three names: the second line takes the name a from the first object, which
    // no name reaches afterwards. The last object is disposed of by the script itself.
    const char* journal =
        "var a = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);\n"
        "var a = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Uneven);\n"
        "var out = KZOpen.CAE.AfuMathOperation.NewFastRmsOutput();\n"
        "var gone = KZOpen.CAE.AfuManager.CreateAfuZHeaderInfo();\n"
        "gone.Dispose();\n";
    ASSERT_EQ(pavo::testing::ReplayText(journal), 0);
    pavo::testing::ClearJournal();
    pavo::testing::EndReplayedObjects();
    // One Dispose for each object still there, and their names are gone.
    const std::vector<std::string> ended = pavo::testing::JournalLines();
    // Both objects once named a, and out; gone was disposed of already, so 4 - 1 = 3.
    EXPECT_EQ(ended.size(), 3u);
    for (const auto& l : ended) EXPECT_NE(l.find(".Dispose();"), std::string::npos) << l;
    EXPECT_EQ(pavo::testing::ReplayText("a.Dispose();\nout.Dispose();\n"), 2);
}

namespace {

// A journalled call as the drivers make it, with an exception inside.
int throwing_routine(bool host_exception) {
    int status = 0;
    try {
        // The steps of a journalled call in their order: open it, state the receiver, finish the
        // arguments, run the body, and end it with the status.
        PAVO_start_call(PAVO_lookup_or_create_class("KZOpen.CAE.AfuAbscissaHeaderInfo"), "Throw", nullptr);
        PAVO_this_implicit();
        PAVO_end_of_arguments();
        if (host_exception) throw Velk::Error::Exception(3802601);
        throw std::runtime_error("boom");
    } catch (const std::exception&) {
        // The function is given no exception object, so it has to be called inside the handler,
        // where the current exception can still be had. It returns the status, or throws when
        // exceptions are to be passed on, and then PAVO_end_call below is not reached.
        status = PA_journalled_routine_exception("drv/tmlutil/pac/ind/test", __LINE__);
    }
    PAVO_end_call(status);
    return status;
}

}  // namespace

// Runs one routine in three settings: exceptions turned into statuses, passed on to the caller,
// and met at an entry point. The switches outlast a call, so each is put back once its part is
// done.
TEST(AutomationFrame, ExceptionsBecomeStatusesOrPassOn) {
    JournalCapture capture;
    kestra::testing::CaptureErrorLog(true);
    EXPECT_EQ(throwing_routine(true), 3802601);
    EXPECT_EQ(throwing_routine(false), KESTRA_ERR_STD_EXCEPTION);
    // Both calls failed and yet were ended, so each has its line and none stays open.
    EXPECT_EQ(pavo::testing::JournalLines().size(), 2u);
    EXPECT_EQ(pavo::testing::OpenCallCount(), 0);
    // Handled codes above 65 are reported to the error log.
    EXPECT_EQ(kestra::testing::ErrorLogLines().size(), 2u);

    pavo::testing::SetPassOnExceptions(true);
    try {
        throwing_routine(true);
        ADD_FAILURE() << "not passed on";
    } catch (const Velk::Error::Exception& e) {
        EXPECT_EQ(e.askCode(), 3802601);
        EXPECT_EQ(e.Kind(), 2);
        // Fatal when empty, because back() on an empty container is undefined.
        ASSERT_FALSE(e.Locations().empty());
        EXPECT_EQ(e.Locations().back().first, "drv/tmlutil/pac/ind/test");
    }
    // The standard exception passes on converted.
    try {
        throwing_routine(false);
        ADD_FAILURE() << "not passed on";
    } catch (const Velk::Error::Exception& e) {
        EXPECT_EQ(e.askCode(), KESTRA_ERR_STD_EXCEPTION);
    }
    pavo::testing::SetPassOnExceptions(false);
    // A passed-on call is not ended: no line, nothing left open.
    EXPECT_EQ(pavo::testing::JournalLines().size(), 2u);
    EXPECT_EQ(pavo::testing::OpenCallCount(), 0);

    // At an entry point the fault filter decides: passed on by default, 65
    // when it takes C++ exceptions.
    auto entry = [] { return Velk::PAVO::GuardedEntry([] { return throwing_routine(true); }); };
    pavo::testing::SetPassOnExceptions(true);
    EXPECT_THROW(entry(), Velk::Error::Exception);
    pavo::testing::SetTrapExceptionsAtEntry(true);
    // The exception ends at the entry point, and the caller sees 65 and not the 3802601 that it
    // carried.
    EXPECT_EQ(entry(), 65);
    pavo::testing::SetTrapExceptionsAtEntry(false);
    pavo::testing::SetPassOnExceptions(false);
    EXPECT_EQ(pavo::testing::OpenCallCount(), 0);
    kestra::testing::CaptureErrorLog(false);
    kestra::testing::ClearErrorLog();
}

TEST(AutomationFrame, EntryPointsOpenWithTheEntryHook) {
    // The count is compared with its value before, as earlier calls may have raised it: two entry
    // points, two more entries. Both get a null object, so the hook is counted for such calls too.
    int before = pavo::testing::EnterCount();
    int v;
    XPA_AFU_ABSCISSA_HEADER_INFO_get_spacing(nullptr, &v);
    XPA_AFU_Z_HEADER_INFO_dispose(nullptr);
    EXPECT_EQ(pavo::testing::EnterCount(), before + 2);
}

TEST(AutomationFrame, NullFirstNameIsJournalledAndGives3520001) {
    JournalCapture capture;
    EXPECT_EQ(XPA_AFU_MANAGER_import_afu(nullptr, "x.afu"), 3520001);
    std::vector<std::string> expected = {
        "KZOpen.CAE.AfuManager.ImportAfu(null, \"x.afu\"); // status 3520001"};
    EXPECT_EQ(pavo::testing::JournalLines(), expected);
    // The record manager owns three classes.
    auto owned = pavo::testing::Ownerships();
    // Each entry is one string of owner, owned class and short name, separated by spaces, and must
    // match in full.
    for (const char* o : {"KZOpen.CAE.AfuManager KZOpen.CAE.AfuDataConvertor AfuDataConvertor",
                          "KZOpen.CAE.AfuManager KZOpen.CAE.AfuDataCreator AfuDataCreator",
                          "KZOpen.CAE.AfuManager KZOpen.CAE.AfuMathOperation AfuMathOperation"})
        EXPECT_NE(std::find(owned.begin(), owned.end(), o), owned.end()) << o;
}

TEST(AutomationFrame, ToolClassPrintsItsTag) {
    std::uint32_t tag = 42;
    pavo::testing::ClearTestPrint();
    pavo::testing::CaptureTestPrint(true);
    // At nesting 0 and with a name it prints a block: a header with tag and name, an indented base
    // line and a closing brace. At nesting 1 a subobjects line replaces the header, the brace is
    // left out, and ? takes the place of the null name.
    CAE_AfuManager_TestPrint(&tag, "manager", 0);
    Velk::PAVO::Autotest::m_subobjectNesting = 1;
    CAE_AfuManager_TestPrint(&tag, nullptr, 0);
    // A static that outlives the test, so it goes back to 0.
    Velk::PAVO::Autotest::m_subobjectNesting = 0;
    pavo::testing::CaptureTestPrint(false);
    std::vector<std::string> expected = {"tag 42 manager {", "  KZOpen.Object tag 42", "}",
                                         "subobjects of ?", "KZOpen.Object tag 42"};
    EXPECT_EQ(pavo::testing::TestPrintLines(), expected);
    pavo::testing::ClearTestPrint();
}
