// The writer's number fields byte for byte: a model of every dataset, every
// data type and spacing, with zeros of both signs, the extremes of double,
// subnormals, infinities, not-a-numbers, rounding ties and three-digit
// exponents, must give the committed file tests/data/wrena/number_layout.unv;
// and a few million values of every kind must come out as printf's "%.*E"
// right-justified in their fields (fewer decimals where a value would fill
// its field), the form the fields have always had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "wrena_test_support.h"

using namespace Velk::CaeFem;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

const std::vector<double>& SpecialValues() {
    static const std::vector<double> v = {
        0.0, -0.0, 1.0, -1.0, 0.1, -0.1, 0.5, 2.5, -2.5, 1e-5, 3.14159265358979, -2.718281828459045,
        1e-300, -1e-300, 4.9406564584124654e-324, -4.9406564584124654e-324, 2.2250738585072014e-308,
        2.225073858507201e-308, 1.7976931348623157e308, -1.7976931348623157e308, 1e100, -1e100, 1e-100, -1e-99,
        9.999995e99, -9.999995e99, 9.9999995e-100, 9.99999949999e99, 99.99995, 999999.5, 9.999995, 9.9999995,
        123456.5, 1234565.0, -1234565.0, 1234575.0, 12345678901234.5, 12345678901235.0, 99999999999995.0,
        1e15, 123456789012345678.0, 1e22, 1e23, 6.02214076e23, 1.602176634e-19, 273.15,
        static_cast<double>(0.1f), static_cast<double>(-3.4028234663852886e38f), static_cast<double>(1.17549435e-38f),
        kInf, -kInf, kNan, -kNan};
    return v;
}

DS58Record* Record58(IUnvModel& m, int type, int spacing, std::size_t points) {
    DS58Record* d = m.NewDS58Record();
    d->idLines = {"values of every kind", "NONE", "NONE", "NONE", "NONE"};
    d->dofIdentification.functionType = 1;
    d->dataForm.ordinateDataType = type;
    d->dataForm.abscissaSpacing = spacing;
    d->dataForm.numberOfPoints = static_cast<int>(points);
    return d;
}

// Writes the model of every dataset with the special values to `path`.
void WriteSpecialModel(const std::string& path) {
    const std::vector<double>& s = SpecialValues();
    UnvWriter writer(path.c_str());
    std::unique_ptr<IUnvModel> m(UnvModelFactory::Get(UnvModelFactory::Default, writer));
    ASSERT_TRUE(m);
    DS151Header* h = m->HeaderDataset();
    h->modelFileName = "numbers";
    h->dateDatabaseCreated = "27-Dec-26";
    h->timeDatabaseCreated = "10:11:12";
    h->Write();
    // Units: the 25-column fields with 17 decimals and a D exponent.
    for (std::size_t i = 0; i + 3 < s.size(); i += 4) {
        DS164Units* u = i == 0 ? m->UnitsDataset() : nullptr;
        DS164Units local;
        if (!u) {
            local.SetWriter(&writer);
            u = &local;
        }
        u->lengthFactor = s[i];
        u->forceFactor = s[i + 1];
        u->temperatureFactor = s[i + 2];
        u->temperatureOffset = s[i + 3];
        u->Write();
    }
    for (int type : {2, 4, 5, 6}) {
        for (int spacing : {1, 0}) {
            const std::size_t per_point = (spacing == 1 ? 0 : 1) + (DS58Record::IsRealType(type) ? 1 : 2);
            for (std::size_t points : {s.size(), std::size_t{1}, std::size_t{0}}) {
                DS58Record* d = Record58(*m, type, spacing, points);
                d->dataForm.abscissaMinimum = s[points % s.size()];
                d->dataForm.abscissaIncrement = s[(points + 7) % s.size()];
                d->dataForm.zAxisValue = s[(points + 13) % s.size()];
                for (std::size_t k = 0; k < points * per_point; ++k) d->values.push_back(s[(k * 7 + type) % s.size()]);
                d->Write();
            }
        }
    }
    for (std::size_t i = 0; i < s.size(); i += 5) {
        DS1858Record* c = m->NewCompanionRecord(static_cast<int>(i));
        for (std::size_t k = 0; k < 5 && i + k < s.size(); ++k) c->part3.push_back(s[i + k]);
        for (std::size_t k = 0; k < 5; ++k) c->part4.push_back(-s[(i + k + 3) % s.size()]);
        c->Write();
    }
    m.reset();
    ASSERT_EQ(writer.Close(), 0);
}

TEST(WrenaNumberLayout, SpecialValuesGiveTheCommittedBytes) {
    const std::string path = wrena_test::ScratchFile("number_layout.unv");
    WriteSpecialModel(path);
    const std::string expected_path = std::string(TML_TEST_DATA_DIR) + "/wrena/number_layout.unv";
    const std::string expected = wrena_test::ReadFile(expected_path);
    ASSERT_FALSE(expected.empty()) << expected_path << " is missing";
    const std::string got = wrena_test::ReadFile(path);
    ASSERT_EQ(got.size(), expected.size());
    std::size_t at = 0;
    while (at < got.size() && got[at] == expected[at]) ++at;
    EXPECT_EQ(at, got.size()) << "first difference at byte " << at << ": got \""
                              << got.substr(at > 40 ? at - 40 : 0, 80) << "\"";
    std::remove(path.c_str());
}

// The values of record 12 as the file holds them (the lines after the
// eleventh record line of the only dataset 58, up to its delimiter).
std::string ValueLines(const std::string& file) {
    std::size_t at = file.find("\n    58\n");
    if (at == std::string::npos) return {};
    at += 8;
    for (int line = 0; line < 11 && at != std::string::npos; ++line) at = file.find('\n', at) + 1;
    const std::size_t end = file.find("    -1\n", at);
    return end == std::string::npos ? std::string() : file.substr(at, end - at);
}

TEST(WrenaNumberLayout, MillionsOfValuesAsPrintfWritesThem) {
    std::mt19937_64 rng(20261228);
    std::vector<double> values;
    const std::size_t n = 1000000;
    values.reserve(n);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> decade(-320, 308);
    while (values.size() < n) {
        const std::uint64_t bits = rng();
        double v;
        switch (values.size() % 6) {
            case 0:  // any bit pattern: every exponent, subnormals, infinities, not-a-numbers
                std::memcpy(&v, &bits, sizeof v);
                break;
            case 1:  // any float, as the store keeps values
            {
                float f;
                const auto b32 = static_cast<std::uint32_t>(bits);
                std::memcpy(&f, &b32, sizeof f);
                v = f;
                break;
            }
            case 2:  // a value of ordinary size
                v = unit(rng) * std::pow(10.0, decade(rng) / 40);
                break;
            case 3:  // a value of any decade
                v = unit(rng) * std::pow(10.0, decade(rng));
                break;
            case 4:  // near a rounding tie of 6 or 13 significant digits
            {
                const double digits = (bits & 1) ? 1e6 : 1e13;
                const double m = std::floor(std::fabs(unit(rng)) * 9 * digits / 10 + digits / 10) + 0.5;
                v = std::nextafter(m, (bits & 2) ? kInf : -kInf);
                if (bits & 4) v = m;
                v *= std::pow(10.0, decade(rng) / 20);
                break;
            }
            default:  // integers and halves, exactly
                v = static_cast<double>(static_cast<std::int64_t>(bits >> 12) % 100000000000000LL) / ((bits & 1) ? 2 : 1);
                break;
        }
        values.push_back(v);
    }
    for (int type : {2, 4}) {
        const std::string path = wrena_test::ScratchFile("printf_" + std::to_string(type) + ".unv");
        {
            UnvWriter writer(path.c_str());
            std::unique_ptr<IUnvModel> m(UnvModelFactory::Get(UnvModelFactory::Default, writer));
            DS58Record* d = Record58(*m, type, 1, values.size());
            d->values = values;
            d->Write();
            m.reset();
            ASSERT_EQ(writer.Close(), 0);
        }
        const int width = type == 2 ? 13 : 20, decimals = type == 2 ? 5 : 12;
        const std::size_t per_line = type == 2 ? 6 : 4;
        std::string expected;
        expected.reserve(values.size() * (width + 1));
        for (std::size_t i = 0; i < values.size(); ++i) {
            wrena_test::AppendPrintfField(expected, values[i], width, decimals);
            if ((i + 1) % per_line == 0 || i + 1 == values.size()) expected.push_back('\n');
        }
        const std::string got = ValueLines(wrena_test::ReadFile(path));
        ASSERT_EQ(got.size(), expected.size()) << "data type " << type;
        if (got != expected) {
            std::size_t at = 0;
            while (got[at] == expected[at]) ++at;
            const std::size_t field = at / (static_cast<std::size_t>(width) * per_line + 1) * per_line +
                                      at % (static_cast<std::size_t>(width) * per_line + 1) / static_cast<std::size_t>(width);
            char hex[32];
            std::snprintf(hex, sizeof hex, "%a", field < values.size() ? values[field] : 0.0);
            ADD_FAILURE() << "data type " << type << ", value " << field << " (" << hex << "): got \""
                          << got.substr(at - at % (width * per_line + 1), width * per_line) << "\" expected \""
                          << expected.substr(at - at % (width * per_line + 1), width * per_line) << "\"";
        }
        std::remove(path.c_str());
    }
}

}  // namespace
