// The universal-file writer: its files are checked field by field by an
// independent checker of the fixed-column layout
// (tests/data/wrena/check_unv_layout.py, written from the public format
// description), then read back; and its refusals leave the file unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestra/error.h"
#include "wrena_test_support.h"

using namespace Velk::CaeFem;

namespace {

const std::string kChecker = std::string(TML_TEST_DATA_DIR) + "/wrena/check_unv_layout.py";

// Checker output: "dataset index \t dataset number \t key" -> values in order.
using Fields = std::map<std::string, std::vector<std::string>>;

Fields Check(const std::string& path, int& exit_status, std::string& errors) {
    const std::string err_path = path + ".err";
    std::string out = wrena_test::Run(std::string(wrena_test::Python()) + " " + kChecker + " '" + path + "' 2>'" +
                                          err_path + "'",
                                      exit_status);
    errors = wrena_test::ReadFile(err_path);
    std::remove(err_path.c_str());
    Fields f;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        auto p = wrena_test::SplitTabs(out.substr(start, end - start));
        if (p.size() == 4) f[p[0] + "\t" + p[1] + "\t" + p[2]].push_back(p[3]);
        start = end + 1;
    }
    return f;
}

std::string Key(int index, int number, const std::string& key) {
    return std::to_string(index) + "\t" + std::to_string(number) + "\t" + key;
}

// A value written with `sig` significant digits agrees with what was given.
// (A negative value with a three-digit exponent gives up one digit for the
// blank that separates fields; the checker has seen the form.)
void ExpectNear(const std::string& text, double given, int sig, const std::string& what) {
    const double got = std::stod(text);
    if (given < 0 && std::fabs(std::log10(std::fabs(given))) >= 99.5) --sig;
    const double tol = 0.5000001 * std::pow(10.0, 1 - sig) * std::fabs(given);
    EXPECT_LE(std::fabs(got - given), tol) << what << ": wrote " << text << " for " << given;
}

struct RecordCase {
    const char* name;
    int type;
    int spacing;
    int points;
    std::vector<double> values;
};

const RecordCase kRecords[] = {
    {"real_single_even", 2, 1, 8, {1.0, -2.5, 1.0 / 3.0, 0.0, 1e38, -1.17549435e-38, 7.0, 123456.7}},
    {"real_single_uneven", 2, 0, 4, {0.0, 1.5, 0.1, -2.25, 0.4, 3e-3, 0.8, -1e-5}},
    {"complex_single_even", 5, 1, 4, {1, 0, 0, 1, -1, 0, 0, -1}},
    {"complex_single_uneven", 5, 0, 3, {10, 2, -3, 20, 4, 0.5, 30, -6, 7}},
    {"real_double_even", 4, 1, 5, {1.234567890123456, -9.87654321e-5, 3.0, 1e-300, -1.5e200}},
    {"real_double_uneven", 4, 0, 3, {1.0, -1.234567890123e100, 2.0, 0.25, 3.0, -1e-200}},
    {"complex_double_even", 6, 1, 3, {1.5, -2.5, 3.5, 4.5, 1.0 / 7.0, -1e150}},
    {"complex_double_uneven", 6, 0, 2, {5, 1.0 / 3.0, -1, 6, 2, 0}},
};

TEST(WrenaWriter, FilesFollowTheFixedColumnLayout) {
    if (!wrena_test::HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string path = wrena_test::ScratchFile("layout.unv");
    {
        UnvWriter writer(path.c_str());
        ASSERT_TRUE(writer.IsOpen());
        std::unique_ptr<IUnvModel> model(UnvModelFactory::Get(UnvModelFactory::Default, writer));
        ASSERT_TRUE(model);
        DS151Header* h = model->HeaderDataset();
        ASSERT_TRUE(h);
        EXPECT_EQ(model->HeaderDataset(), h);
        h->programWhichCreatedUniversalFile = "KZ: XY Tramelo";
        h->programWhichCreatedDatabase = "KZ: XY Tramelo";
        h->dateDatabaseCreated = "27-Dec-26";
        h->timeDatabaseCreated = "10:11:12";
        h->versionFromDatabase1 = 28;
        h->dateDatabaseLastSaved = "Never";
        h->timeDatabaseLastSaved = "Never";
        h->dateUniversalFileWritten = "27-Dec-26";
        h->timeUniversalFileWritten = "10:11:13";
        h->releaseWhichWroteUniversalFile = 1;
        h->hostId = 10;
        h->Write();
        DS164Units* u = model->UnitsDataset();
        ASSERT_TRUE(u);
        u->unitsCode = 1;
        u->unitsDescription = "Meter (newton)";
        u->temperatureMode = 1;
        u->temperatureOffset = 273.15;
        u->Write();
        int id = 0;
        for (const auto& c : kRecords) {
            DS58Record* r = model->NewDS58Record();
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->idLines.empty());
            EXPECT_TRUE(r->values.empty());
            // An over-long line and a line end in a text are cut and blanked.
            r->idLines = {c.name, std::string(90, 'y'), "27-Dec-26 10:11:14", "x\ny", "\xC3\xA9t\xC3\xA9"};
            r->dofIdentification.functionType = 1;
            r->dofIdentification.functionIdentificationNumber = id;
            r->dofIdentification.versionNumber = 99999;
            r->dofIdentification.responseEntityName = "ENTITY_NAME_TOO_LONG";
            r->dofIdentification.responseNode = -123456789;
            r->dofIdentification.responseDirection = -5;
            r->dataForm.ordinateDataType = c.type;
            r->dataForm.abscissaSpacing = c.spacing;
            r->dataForm.numberOfPoints = c.points;
            r->dataForm.abscissaMinimum = c.spacing ? -0.5 : 0.0;
            r->dataForm.abscissaIncrement = c.spacing ? 1.52587890625e-05 : 0.0;
            r->dataForm.zAxisValue = 3.0;
            r->abscissa = {17, 0, 0, 0, "Time", "s"};
            r->ordinateNumerator = {12, 1, 0, 0, "Acceleration g\xC2\xB2", "m/s^2"};
            r->values = c.values;
            r->Write();
            EXPECT_TRUE(r->values.empty()) << "the values are given back after the write";
            DS1858Record* q = model->NewCompanionRecord(id);
            ASSERT_TRUE(q);
            EXPECT_EQ(q->Id(), id);
            q->part1 = {id, 3, 1};
            q->part2 = {1, 2, 3, 2, 0, 1, 0, 0, 0, 7};
            q->part3 = {1200, 2.5, 3, 4096};
            q->part4 = {0, 0, 0, 0, 0.052706007};
            q->part5 = {-1.5e-100, 2};
            q->part6 = {"RY-", "X+"};
            q->part7 = "NONE";
            q->Write();
            ++id;
        }
        EXPECT_EQ(model->DS58Records().size(), std::size(kRecords));
        EXPECT_EQ(model->CompanionRecords().size(), std::size(kRecords));
    }
    int exit_status = 0;
    std::string errors;
    Fields f = Check(path, exit_status, errors);
    ASSERT_EQ(exit_status, 0) << errors;

    EXPECT_EQ(f[Key(0, 151, "program_uf")], std::vector<std::string>{"KZ: XY Tramelo"});
    EXPECT_EQ(f[Key(0, 151, "program_db")], std::vector<std::string>{"KZ: XY Tramelo"});
    EXPECT_EQ(f[Key(0, 151, "date_db_created")], std::vector<std::string>{"27-Dec-26"});
    EXPECT_EQ(f[Key(0, 151, "time_db_saved")], std::vector<std::string>{"Never"});
    EXPECT_EQ(f[Key(0, 151, "version_db_1")], std::vector<std::string>{"28"});
    EXPECT_EQ(f[Key(0, 151, "host_id")], std::vector<std::string>{"10"});
    EXPECT_EQ(f[Key(0, 151, "release")], std::vector<std::string>{"1"});
    EXPECT_EQ(f[Key(1, 164, "units_code")], std::vector<std::string>{"1"});
    EXPECT_EQ(f[Key(1, 164, "description")], std::vector<std::string>{"Meter (newton)"});
    EXPECT_EQ(f[Key(1, 164, "temperature_mode")], std::vector<std::string>{"1"});
    EXPECT_EQ(f[Key(1, 164, "length")], std::vector<std::string>{"1.0"});
    EXPECT_EQ(f[Key(1, 164, "temperature_offset")], std::vector<std::string>{"273.15"});

    for (std::size_t k = 0; k < std::size(kRecords); ++k) {
        const RecordCase& c = kRecords[k];
        SCOPED_TRACE(c.name);
        const int d = 2 + 2 * static_cast<int>(k);
        auto one = [&](const std::string& key) {
            auto& v = f[Key(d, 58, key)];
            return v.size() == 1 ? v[0] : std::string("<" + std::to_string(v.size()) + " values>");
        };
        EXPECT_EQ(one("id_line_1"), c.name);
        EXPECT_EQ(one("id_line_2"), std::string(80, 'y'));
        EXPECT_EQ(one("id_line_4"), "x y");
        EXPECT_EQ(one("id_line_5"), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(one("function_id"), std::to_string(k));
        EXPECT_EQ(one("version"), "99999");
        EXPECT_EQ(one("response_entity"), "ENTITY_NAM");
        EXPECT_EQ(one("response_node"), "-123456789");
        EXPECT_EQ(one("response_direction"), "-5");
        EXPECT_EQ(one("reference_entity"), "NONE");
        EXPECT_EQ(one("ordinate_type"), std::to_string(c.type));
        EXPECT_EQ(one("points"), std::to_string(c.points));
        EXPECT_EQ(one("spacing"), std::to_string(c.spacing));
        ExpectNear(one("increment"), c.spacing ? 1.52587890625e-05 : 0.0, 6, "increment");
        EXPECT_EQ(one("minimum"), c.spacing ? "-0.5" : "0.0");
        EXPECT_EQ(one("z_value"), "3.0");
        EXPECT_EQ(one("abscissa_data_type"), "17");
        EXPECT_EQ(one("abscissa_label"), "Time");
        EXPECT_EQ(one("numerator_length_exponent"), "1");
        EXPECT_EQ(one("numerator_label"), "Acceleration g\xC2\xB2");
        EXPECT_EQ(one("numerator_units"), "m/s^2");
        EXPECT_EQ(one("denominator_label"), "NONE");
        const auto& values = f[Key(d, 58, "value")];
        ASSERT_EQ(values.size(), c.values.size());
        const bool single = c.type == 2 || c.type == 5;
        const std::size_t group = c.spacing ? 1 : (c.type == 2 || c.type == 4 ? 2 : 3);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const bool abscissa = c.spacing == 0 && i % group == 0;
            ExpectNear(values[i], c.values[i], single || abscissa ? 6 : 13, "value " + std::to_string(i));
        }
        const int q = d + 1;
        EXPECT_EQ(f[Key(q, 1858, "record1_0")], std::vector<std::string>{std::to_string(k)});
        EXPECT_EQ(f[Key(q, 1858, "record1_1")], std::vector<std::string>{"3"});
        EXPECT_EQ(f[Key(q, 1858, "record2_9")], std::vector<std::string>{"7"});
        EXPECT_EQ(f[Key(q, 1858, "record2_10")], std::vector<std::string>{"0"});
        EXPECT_EQ(f[Key(q, 1858, "record3_3")], std::vector<std::string>{"4096.0"});
        EXPECT_EQ(f[Key(q, 1858, "record3_4")], std::vector<std::string>{"0.0"});
        EXPECT_EQ(f[Key(q, 1858, "record4_4")], std::vector<std::string>{"0.052706007"});
        ExpectNear(f[Key(q, 1858, "record5_0")].at(0), -1.5e-100, 7, "record 5");
        EXPECT_EQ(f[Key(q, 1858, "response_direction")], std::vector<std::string>{"RY-"});
        EXPECT_EQ(f[Key(q, 1858, "reference_direction")], std::vector<std::string>{"X+"});
        EXPECT_EQ(f[Key(q, 1858, "record7")], std::vector<std::string>{"NONE"});
    }

    // Our reader gives back what was written.
    auto back = wrena_test::ReadUnv(path);
    ASSERT_EQ(back.status, 0) << back.message;
    ASSERT_EQ(back.model->DS58Records().size(), std::size(kRecords));
    for (std::size_t k = 0; k < std::size(kRecords); ++k) {
        const DS58Record& r = *back.model->DS58Records()[k];
        EXPECT_EQ(r.dataForm.ordinateDataType, kRecords[k].type);
        EXPECT_EQ(r.values.size(), kRecords[k].values.size());
        EXPECT_EQ(r.dofIdentification.responseDirection, -5);
        EXPECT_TRUE(back.model->CompanionRecords().count(static_cast<int>(k)));
    }
    std::remove(path.c_str());
}

int CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Velk::Error::Exception& e) {
        return e.Code();
    }
    return 0;
}

TEST(WrenaWriter, RefusedDatasetsLeaveTheFileAsItWas) {
    const std::string path = wrena_test::ScratchFile("refused.unv");
    UnvWriter writer(path.c_str());
    std::unique_ptr<IUnvModel> model(UnvModelFactory::Get(UnvModelFactory::Default, writer));
    ASSERT_TRUE(model);
    DS58Record* good = model->NewDS58Record();
    good->dataForm = {2, 2, 1, 0.0, 1.0, 0.0};
    good->values = {1.0, 2.0};
    good->Write();

    struct Bad {
        const char* name;
        int code;
        std::function<void(DS58Record&)> spoil;
    };
    const Bad bad[] = {
        {"empty values", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.values.clear(); }},
        {"one value short", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.values.pop_back(); }},
        {"complex count for real type", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.values.push_back(0); r.values.push_back(0); }},
        {"unknown type", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.dataForm.ordinateDataType = 7; }},
        {"spacing 2", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.dataForm.abscissaSpacing = 2; }},
        {"negative points", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.dataForm.numberOfPoints = -1; }},
        {"six ID lines", WRENA_ERR_BAD_RECORD, [](DS58Record& r) { r.idLines.assign(6, "x"); }},
        {"version beyond I5", WRENA_ERR_FIELD_TOO_WIDE, [](DS58Record& r) { r.dofIdentification.versionNumber = 100000; }},
        {"direction beyond I4", WRENA_ERR_FIELD_TOO_WIDE, [](DS58Record& r) { r.dofIdentification.responseDirection = -1000; }},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        DS58Record* r = model->NewDS58Record();
        r->dataForm = {2, 3, 1, 0.0, 1.0, 0.0};
        r->values = {1.0, 2.0, 3.0};
        b.spoil(*r);
        EXPECT_EQ(CodeOf([&] { r->Write(); }), b.code);
    }
    DS1858Record* c = model->NewCompanionRecord(1);
    c->part3.assign(6, 0.0);
    EXPECT_EQ(CodeOf([&] { c->Write(); }), WRENA_ERR_BAD_RECORD);
    c->part3.clear();
    c->part6 = {"X+", "Y+", "Z+"};
    EXPECT_EQ(CodeOf([&] { c->Write(); }), WRENA_ERR_BAD_RECORD);
    // The writer still works after a refusal.
    EXPECT_EQ(writer.Status(), 0);
    DS58Record* again = model->NewDS58Record();
    again->dataForm = {2, 1, 1, 0.0, 1.0, 0.0};
    again->values = {5.0};
    again->Write();
    model.reset();
    EXPECT_EQ(writer.Close(), 0);
    auto back = wrena_test::ReadUnv(path);
    ASSERT_EQ(back.status, 0) << back.message;
    ASSERT_EQ(back.model->DS58Records().size(), 2u);
    EXPECT_EQ(back.model->DS58Records()[1]->values, std::vector<double>{5.0});
    // The refusals wrote nothing: the file is the one of the two good records.
    const std::string reference = wrena_test::ScratchFile("reference.unv");
    {
        UnvWriter clean(reference.c_str());
        std::unique_ptr<IUnvModel> m(UnvModelFactory::Get(UnvModelFactory::Default, clean));
        DS58Record* first = m->NewDS58Record();
        first->dataForm = {2, 2, 1, 0.0, 1.0, 0.0};
        first->values = {1.0, 2.0};
        first->Write();
        DS58Record* second = m->NewDS58Record();
        second->dataForm = {2, 1, 1, 0.0, 1.0, 0.0};
        second->values = {5.0};
        second->Write();
        m.reset();
        EXPECT_EQ(clean.Close(), 0);
    }
    EXPECT_EQ(wrena_test::ReadFile(path), wrena_test::ReadFile(reference));
    std::remove(path.c_str());
    std::remove(reference.c_str());
}

TEST(WrenaWriter, NoWriterNoModelAndNoFile) {
    DS58Record loose;
    EXPECT_EQ(CodeOf([&] { loose.Write(); }), WRENA_ERR_NOT_WRITABLE);

    UnvWriter nowhere((wrena_test::ScratchDir() + "/no/such/dir/x.unv").c_str());
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.Status(), WRENA_ERR_OPEN_FAILED);
    EXPECT_EQ(UnvModelFactory::Get(UnvModelFactory::Default, nowhere), nullptr);

    UnvWriter unnamed(nullptr);
    EXPECT_EQ(unnamed.Status(), WRENA_ERR_NO_FILE_NAME);
    EXPECT_EQ(UnvModelFactory::Get(UnvModelFactory::Default, unnamed), nullptr);

    const std::string path = wrena_test::ScratchFile("version.unv");
    UnvWriter writer(path.c_str());
    EXPECT_EQ(UnvModelFactory::Get(static_cast<UnvModelFactory::VersionType>(1), writer), nullptr);
    // A dataset attached by hand goes to that writer.
    DS164Units units;
    units.SetWriter(&writer);
    units.Write();
    writer.Close();
    EXPECT_EQ(CodeOf([&] { units.Write(); }), WRENA_ERR_WRITE_FAILED);
    auto back = wrena_test::ReadUnv(path);
    ASSERT_EQ(back.status, 0) << back.message;
    ASSERT_EQ(back.model->UnitsDatasets().size(), 1u);
    EXPECT_EQ(back.model->UnitsDatasets()[0]->temperatureOffset, 273.15);
    std::remove(path.c_str());
}

TEST(WrenaWriter, FullDiskIsReported) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    UnvWriter writer("/dev/full");
    ASSERT_TRUE(writer.IsOpen());
    DS151Header h;
    h.SetWriter(&writer);
    EXPECT_EQ(CodeOf([&] { h.Write(); }), WRENA_ERR_WRITE_FAILED);
    EXPECT_EQ(writer.Status(), WRENA_ERR_WRITE_FAILED);
}

}  // namespace
