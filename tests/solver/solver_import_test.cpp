// The solver-results import on CalculiX result files made by the real
// solver (tests/data/frd, remade by make_frd_fixtures.sh): the converter's
// universal file against an independent reading of the result file
// (parse_frd.py), the import end to end, the removal of the converted file
// and the statuses; and the solver run afresh on the committed decks, whose
// results import as the committed ones do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "common/temp_dir.h"
#include "exchange/exchange_test_support.h"
#include "kestra/kolres.h"
#include "plova/testing.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "wrena/wrena.h"

using namespace exchange_test;

namespace {

// One curve of the independent reading.
struct Curve {
    std::string name;
    int function_type = 0, node = 0, component = 0, points = 0;
    double x0 = 0, xn = 0, y0 = 0, yn = 0, sum = 0;
    bool complex = false;
    double i0 = 0, in = 0, isum = 0;
};

std::vector<Curve> Expected(const std::string& frd) {
    int status = 0;
    const std::string out = RunCommand(std::string(kPython) + " " + testsupport::TestDataPath("frd/parse_frd.py") +
                                           " '" + frd + "' 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<Curve> curves;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream parts(line);
        std::string item;
        while (std::getline(parts, item, '\t')) f.push_back(item);
        if (f.size() < 10) continue;
        Curve c;
        c.name = f[0];
        c.function_type = std::stoi(f[1]);
        c.node = std::stoi(f[2]);
        c.component = std::stoi(f[3]);
        c.points = std::stoi(f[4]);
        c.x0 = std::stod(f[5]);
        c.xn = std::stod(f[6]);
        c.y0 = std::stod(f[7]);
        c.yn = std::stod(f[8]);
        c.sum = std::stod(f[9]);
        if (f.size() >= 13) {
            c.complex = true;
            c.i0 = std::stod(f[10]);
            c.in = std::stod(f[11]);
            c.isum = std::stod(f[12]);
        }
        curves.push_back(c);
    }
    return curves;
}

// The temporary directory of the converter, set for one test.
struct TemporaryDirectory {
    testsupport::TempDir dir {"solver-tmp"};
    std::filesystem::path path = dir.path / "converter";
    std::string old;
    bool had = false;
    TemporaryDirectory() {
        std::filesystem::create_directories(path);
        if (const char* v = std::getenv("TMPDIR")) {
            old = v;
            had = true;
        }
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryDirectory() {
        if (had) ::setenv("TMPDIR", old.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    bool Empty() const { return std::filesystem::is_empty(path); }
};

bool Near(double a, double b, double relative) { return std::fabs(a - b) <= relative * std::fabs(b) + 1e-30; }

const char* const kFixtures[] = {"frd/transient.frd", "frd/steady.frd"};

}  // namespace

TEST(SolverConverter, TheUniversalFileAgainstAnIndependentReading) {
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        TemporaryDirectory tmp;
        const std::string frd = testsupport::TestDataPath(fixture);
        const std::vector<Curve> expected = Expected(frd);
        ASSERT_FALSE(expected.empty());
        std::string path;
        {
            Velk::Kolbar::KolresAPI api;
            int nodes = 0, blocks = 0;
            ASSERT_TRUE(api.Init(frd.c_str(), "infer", 2, 0, &nodes, &blocks)) << api.Message();
            EXPECT_EQ(nodes, 12);
            ASSERT_TRUE(api.RequestKol2Unv("UNV58KZ")) << api.Message();
            Velk::UString value;
            ASSERT_TRUE(api.GetKolEnv("UNV58KZ", value));
            path = value.str();
            ASSERT_TRUE(std::filesystem::exists(path));

            Velk::CaeFem::UnvReader reader(path.c_str());
            std::unique_ptr<Velk::CaeFem::IUnvModel> model(Velk::CaeFem::UnvModelFactory::Get(reader));
            ASSERT_TRUE(model) << reader.Message();
            ASSERT_FALSE(model->HeaderDatasets().empty());
            EXPECT_NE(model->HeaderDatasets()[0]->programWhichCreatedDatabase.find("Moravel KOLBAR"), std::string::npos);
            ASSERT_EQ(model->UnitsDatasets().size(), 1u);
            EXPECT_EQ(model->UnitsDatasets()[0]->unitsCode, 1);
            const auto& records = model->DS58Records();
            ASSERT_EQ(records.size(), expected.size());
            for (std::size_t k = 0; k < records.size(); ++k) {
                const Velk::CaeFem::DS58Record& r = *records[k];
                const Curve& e = expected[k];
                SCOPED_TRACE(e.name);
                ASSERT_FALSE(r.idLines.empty());
                EXPECT_EQ(r.idLines[0], e.name);
                EXPECT_EQ(r.dofIdentification.functionType, e.function_type);
                EXPECT_EQ(r.dofIdentification.responseNode, e.node);
                EXPECT_EQ(r.dofIdentification.responseDirection, e.component);
                EXPECT_EQ(r.dataForm.numberOfPoints, e.points);
                EXPECT_EQ(r.abscissa.dataType, e.complex ? 18 : 17);
                const std::size_t per = e.complex ? 3 : 2;
                ASSERT_EQ(r.values.size(), per * e.points);
                EXPECT_TRUE(Near(r.values[0], e.x0, 1e-12));
                EXPECT_TRUE(Near(r.values[per * (e.points - 1)], e.xn, 1e-12));
                EXPECT_TRUE(Near(r.values[1], e.y0, 1e-12));
                EXPECT_TRUE(Near(r.values[per * (e.points - 1) + 1], e.yn, 1e-12));
                double sum = 0, isum = 0;
                for (int i = 0; i < e.points; ++i) {
                    sum += r.values[per * i + 1];
                    if (e.complex) isum += r.values[per * i + 2];
                }
                EXPECT_TRUE(Near(sum, e.sum, 1e-9)) << sum << " " << e.sum;
                if (e.complex) {
                    EXPECT_TRUE(Near(r.values[2], e.i0, 1e-12));
                    EXPECT_TRUE(Near(r.values[per * (e.points - 1) + 2], e.in, 1e-12));
                    EXPECT_TRUE(Near(isum, e.isum, 1e-9));
                }
            }
            model.reset();
            ASSERT_TRUE(api.RequestKol2Unv("UNV58KZ_DELETE"));
            EXPECT_FALSE(std::filesystem::exists(path));
            // The converter removes what it made when it ends.
            ASSERT_TRUE(api.RequestKol2Unv("UNV58KZ"));
        }
        EXPECT_TRUE(tmp.Empty());
    }
}

TEST(SolverImport, ResultFilesIntoAnAfuFile) {
    testsupport::TempDir dir("solver");  // before the converter's directory is set
    TemporaryDirectory tmp;
    struct Case {
        const char* fixture;
        int abscissa_unit;
        int data_format;
    } cases[] = {{"frd/transient.frd", 11, 0}, {"frd/steady.frd", 14, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string frd = testsupport::TestDataPath(c.fixture);
        const std::vector<Curve> expected = Expected(frd);
        const std::string afu = dir / (std::filesystem::path(c.fixture).stem().string() + ".afu");
        LoadListener listener;
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(frd.c_str(), afu.c_str(), true), 0);
        EXPECT_EQ(listener.Take(), std::vector<std::string> {afu});
        EXPECT_TRUE(tmp.Empty());
        const std::vector<std::string> names = Names(afu);
        ASSERT_EQ(names.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const Curve& e = expected[k];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(names[k], e.name);
            // Every component of two nodes, and the counts of all.
            Stored s = Read(afu, static_cast<int>(k) + 1);
            ASSERT_EQ(s.status, 0);
            EXPECT_EQ(s.header.point_count, e.points);
            if (e.node != 9 && e.node != 12) continue;
            EXPECT_EQ(s.header.function_type, e.function_type);
            EXPECT_EQ(s.header.abscissa_unit, c.abscissa_unit);
            EXPECT_EQ(s.data_format, c.data_format);
            const std::string result = e.name.substr(e.name.find('_') + 1, 4);
            const int unit = result == "DISP" ? 1 : result == "VELO" ? 20 : result == "FORC" ? 5 : -1;
            EXPECT_EQ(s.header.ordinate_unit, unit);
            const std::size_t per = c.data_format ? 2 : 1;
            ASSERT_EQ(s.x.size(), static_cast<std::size_t>(e.points));
            EXPECT_TRUE(Near(s.x.front(), e.x0, 1e-6));
            EXPECT_TRUE(Near(s.x.back(), e.xn, 1e-6));
            EXPECT_TRUE(Near(s.y[0], e.y0, 1e-6));
            EXPECT_TRUE(Near(s.y[per * (e.points - 1)], e.yn, 1e-6));
            if (c.data_format) {
                EXPECT_TRUE(Near(s.y[1], e.i0, 1e-6));
                EXPECT_TRUE(Near(s.y[per * (e.points - 1) + 1], e.in, 1e-6));
            }
        }
        // The same results again: the first name that exists stops it.
        EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(frd.c_str(), afu.c_str(), false), 3803503);
        EXPECT_EQ(Names(afu).size(), expected.size());
        EXPECT_TRUE(tmp.Empty());
    }
}

TEST(SolverImport, StatusesAndDamagedFiles) {
    testsupport::TempDir dir("solver");  // before the converter's directory is set
    TemporaryDirectory tmp;
    const std::string afu = dir / "a.afu";
    const std::string good = ReadText(testsupport::TestDataPath("frd/transient.frd"));
    auto write = [&](const std::string& name, const std::string& text) {
        WriteText(dir / name, text);
        return dir / name;
    };
    auto replace = [&](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::string nodes_head = good.substr(good.find("    2C"), 80);
    const std::string node_count = nodes_head.substr(24, 12);
    const std::string first_result = good.substr(good.find("  100C"));
    struct Case {
        const char* what;
        std::string file;
        int status;
    } cases[] = {
        {"no result file name", "", 3802501},
        {"not a result file name", write("r.unv", good), 3802601},
        {"a missing file", dir / "missing.frd", 3803507},
        {"not a result file", write("text.frd", "hello\n"), 3803507},
        {"cut short", write("cut.frd", good.substr(0, good.size() / 2)), 3803507},
        {"no end line", write("noend.frd", good.substr(0, good.rfind(" 9999"))), 3803507},
        {"a value that is not a number",
         write("nan.frd", replace(good, " -1         9 ", " -1         9 x.y")), 3803507},
        {"a node count that disagrees", write("count.frd", replace(good, node_count, "          13")), 3803507},
        {"results before the nodes",
         write("order.frd", good.substr(0, good.find("    2C")) + first_result), 3803507},
        {"nothing to convert",
         write("none.frd", good.substr(0, good.find("  100C")) + " 9999\n"), 3802807},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(c.file.c_str(), afu.c_str(), true), c.status);
        EXPECT_FALSE(std::filesystem::exists(afu));
        EXPECT_TRUE(tmp.Empty());
    }
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(testsupport::TestDataPath("frd/steady.frd").c_str(), nullptr, true),
              3802501);
    EXPECT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(testsupport::TestDataPath("frd/steady.frd").c_str(),
                                                     (dir / "a.txt").c_str(), true),
              3803506);
}

namespace {

// The solver's program on the search path, or "" when it is not installed.
std::string SolverProgram() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/ccx";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

TEST(SolverImport, AFreshSolverRunImportsAsTheCommittedResults) {
    const std::string ccx = SolverProgram();
    if (ccx.empty()) GTEST_SKIP() << "the solver (ccx) is not installed";
    testsupport::TempDir dir("solver-run");  // before the converter's directory is set
    TemporaryDirectory tmp;
    for (const char* file : {"transient.inp", "steady.inp", "mesh.inc"})
        std::filesystem::copy_file(testsupport::TestDataPath(std::string("frd/") + file), dir / file);
    // Both imports stamp their records with the same clock text.
    plova::testing::SetClockTime("05-Jan-2027 00:00:00");
    for (const char* deck : {"transient", "steady"}) {
        SCOPED_TRACE(deck);
        int status = 0;
        const std::string log = RunCommand("cd '" + dir.path.string() + "' && OMP_NUM_THREADS=1 '" + ccx + "' " +
                                               deck + " 2>&1",
                                           &status);
        ASSERT_EQ(status, 0) << log;
        const std::string fresh = dir / (std::string(deck) + ".frd");
        const std::string committed = testsupport::TestDataPath(std::string("frd/") + deck + ".frd");
        // The runs differ in their date and time lines only.
        EXPECT_NE(ReadText(fresh), ReadText(committed));
        const std::string fresh_afu = dir / (std::string(deck) + "-fresh.afu");
        const std::string committed_afu = dir / (std::string(deck) + "-committed.afu");
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(fresh.c_str(), fresh_afu.c_str(), false), 0);
        ASSERT_EQ(TML_AFU_MANAGER_import_afu_from_kolbar(committed.c_str(), committed_afu.c_str(), false), 0);
        EXPECT_TRUE(tmp.Empty());
        const std::vector<int> indexes = Indexes(committed_afu);
        ASSERT_FALSE(indexes.empty());
        ASSERT_EQ(Indexes(fresh_afu), indexes);
        for (int index : indexes) {
            const Stored a = Read(fresh_afu, index), b = Read(committed_afu, index);
            SCOPED_TRACE(b.Name());
            ASSERT_EQ(a.status, 0);
            ASSERT_EQ(b.status, 0);
            EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
            EXPECT_EQ(a.data_format, b.data_format);
            ASSERT_EQ(a.x.size(), b.x.size());
            ASSERT_EQ(a.y.size(), b.y.size());
            EXPECT_EQ(std::memcmp(a.x.data(), b.x.data(), a.x.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(a.y.data(), b.y.data(), a.y.size() * sizeof(float)), 0);
        }
    }
    plova::testing::SetClockTime("");
}
