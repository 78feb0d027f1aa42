// Every operation that owns its task turns an exception raised inside it
// into a status through the one guard: out of memory, provoked here at each
// such operation, gives the system's out-of-memory code (and the operation's
// outputs are left as after any failure); the CSV 2.0 exporter gives it too,
// while its other failures stay "invalid line".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/exchange_test_support.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/testing.h"
#include "pch/pch_test_support.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_pch.h"
#include "tmlutil/tml_csv_data_block.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_fastrms_fit.h"
#include "tmlutil/tml_math_multi.h"
#include "tmlutil/no/ind/tml_guarded.h"

// ---- out of memory on request ----------------------------------------------------------------
// While armed, every allocation of at least `fail_from` bytes fails: those
// of operator new in this program and those of the system services'
// allocator.

namespace {
std::size_t fail_from = 0, fail_below = 0;
}  // namespace

// The replacements below pair operator new with malloc and operator delete
// with free, which the compiler cannot see across inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (fail_from != 0 && size >= fail_from && (fail_below == 0 || size < fail_below)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Runs `call` with allocations of at least `bytes` (and, when `below` is not
// 0, of fewer than `below`) failing; an exception that comes out of it fails
// the test.
int WithoutMemory(std::size_t bytes, const std::function<int()>& call, std::size_t below = 0) {
    int status = -1;
    kestra::testing::ClearLastExceptionLocation();
    fail_from = bytes;
    fail_below = below;
    kestra::testing::FailAllocationsFrom(bytes, below);
    try {
        status = call();
    } catch (...) {
        status = -2;
    }
    kestra::testing::FailAllocationsFrom(0);
    fail_from = fail_below = 0;
    EXPECT_NE(status, -2) << "an exception passed to the caller";
    return status;
}

// The source path the exception last got: the module of the guard that
// took it (with the line of its handler).
std::string LastPath() {
    const auto location = kestra::testing::LastExceptionLocation();
    EXPECT_GT(location.second, 0);
    return location.first;
}

// Small enough to fail at the first allocation of any size, large enough to
// let the guard record where it took the exception.
constexpr std::size_t kSmall = 64;

// Above the store's own arrays of a record (floats, which a failed store read
// would report with the store's code), below the arrays of doubles that the
// operations make of them.
constexpr std::size_t kLarge = 3 << 20;
constexpr int kPoints = 1 << 19;         // 2 MiB per array of floats

using exchange_test::EvenRecord;

// The guard itself cannot throw: with no memory left even for the location
// or the converted exception's text, a status still comes out.
TEST(GuardSites, TheGuardGivesAStatusWhenAnnotatingFails) {
    const tml::ErrorOrigin origin{"no/ind/tml_example_module", 12};
    const Velk::Error::Exception host(3803531);
    const std::runtime_error other("a text long enough to need memory of its own");
    struct Case {
        const char* what;
        std::function<void()> raise;
        int status;
    } cases[] = {
        {"host error, no memory for its location", [&] { throw host; }, 3803531},
        {"other exception, no memory to convert it", [&] { throw other; }, KESTRA_ERR_NO_MEMORY},
        {"out of memory", [] { throw std::bad_alloc(); }, KESTRA_ERR_NO_MEMORY},
    };
    static_assert(noexcept(tml::Guarded(origin, [] { return 0; })));
    static_assert(noexcept(tml::StatusOfCurrentException(origin)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WithoutMemory(1,
                                [&] {
                                    return tml::Guarded(origin, [&]() -> int {
                                        c.raise();
                                        return 0;
                                    });
                                }),
                  c.status);
    }
}

// The record manager's exports and imports, each with a record of kPoints
// points: out of memory while the records are converted, read or written,
// taken by the guard of the manager's operation or by the guard of the
// format code it calls.
TEST(GuardSites, ExchangeOperationsReportOutOfMemory) {
    testsupport::TempDir dir("guard");
    const std::string afu = dir / "big.afu";
    ASSERT_EQ(EvenRecord("big", kPoints, 0.001f, [](int i) { return 0.25 * (i % 17); }).AddTo(afu), 0);
    constexpr const char* kExport = "no/ind/tml_afu_manager_export";
    struct Case {
        const char* what;
        const char* file;
        std::function<int(const char*, const char*)> out;
        const char* out_path;                             // the guard that takes the export's failure
        std::function<int(const char*, const char*)> in;  // null: no import of that file
        const char* in_path;                              // the guard that takes the import's failure
    } cases[] = {
        {"CSV template", "big.csv",
         [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_csv(a, 1, t); }, kExport,
         TML_AFU_MANAGER_import_afu_from_csv, "src/tmlutil/fileinterface/ind/tml_afu_csv_template"},
        {"DAC", "big.dac",
         [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_dac(a, 1, t); }, kExport,
         TML_AFU_MANAGER_import_afu_from_dac, "src/tmlutil/fileinterface/ind/tml_afu_dac"},
        {"MAT", "big.mat",
         [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_mat(a, 1, t); }, kExport,
         TML_AFU_MANAGER_import_afu_from_mat, "src/tmlutil/fileinterface/ind/tml_afu_mat"},
        // (The RPC III code allocates nothing larger than the store's own
        // arrays, and the universal-file reader reports its own failure, so
        // their imports and the RPC III export have no allocation of their
        // own to fail here.)
        {"universal file, one record", "big.unv",
         [](const char* a, const char* t) { return TML_AFU_MANAGER_export_afu_record_to_unv58(a, 1, t); },
         "src/tmlutil/fileinterface/ind/tml_afu_unv58", nullptr, nullptr},
        {"universal file, all records", "all.uff", TML_AFU_MANAGER_export_afu_to_unv58,
         "src/tmlutil/fileinterface/ind/tml_afu_unv58", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / c.file;
        EXPECT_EQ(WithoutMemory(kLarge, [&] { return c.out(afu.c_str(), file.c_str()); }), KESTRA_ERR_NO_MEMORY);
        EXPECT_EQ(LastPath(), c.out_path);
        std::filesystem::remove(file);
        if (!c.in) continue;
        ASSERT_EQ(c.out(afu.c_str(), file.c_str()), 0);
        const std::string target = dir / (std::string(c.file) + ".afu");
        EXPECT_EQ(WithoutMemory(kLarge, [&] { return c.in(file.c_str(), target.c_str()); }), KESTRA_ERR_NO_MEMORY);
        EXPECT_EQ(LastPath(), c.in_path);
    }
    // The DAC and MAT imports past their readers: the readers' arrays of
    // doubles (4 MiB) are made, the records' arrays of floats (2 MiB) fail.
    for (const Case& c : {cases[1], cases[2]}) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / c.file;
        const std::string target = dir / (std::string(c.file) + ".2.afu");
        EXPECT_EQ(WithoutMemory(
                      kPoints * sizeof(float), [&] { return c.in(file.c_str(), target.c_str()); },
                      kPoints * sizeof(double)),
                  KESTRA_ERR_NO_MEMORY);
        EXPECT_EQ(LastPath(), "no/ind/tml_afu_manager_import");
    }
}

// Record creation from record data: the store's interleaved values of a
// complex record (4 MiB) fail, the record's own arrays (2 MiB) are made.
TEST(GuardSites, CreateRecordsReportsOutOfMemoryAtTheManagersLocation) {
    testsupport::TempDir dir("guard");
    const std::string afu = dir / "complex.afu";
    std::vector<float> x(kPoints), y(kPoints, 1.0f), imaginary(kPoints, -1.0f);
    for (int i = 0; i < kPoints; ++i) x[i] = 0.001f * static_cast<float>(i);
    TML_AFU_record_data_s r;
    TML_AFU_InitializeRecordData(&r);
    std::snprintf(r.header.record_name, sizeof r.header.record_name, "%s", "complex");
    r.header.function_type = 1;
    r.ordinate.data_format = 1;
    r.unit = {4, 11, 1, 1, 0, 0};
    TML_AFU_record_data_point_s p{kPoints, x.data(), y.data(), imaginary.data()};
    TML_AFU_CopyRecordDataPoint(&p, &r.data_points);
    EXPECT_EQ(WithoutMemory(
                  3 * kPoints * sizeof(float) / 2,
                  [&] { return TML_AFU_MANAGER_create_records(afu.c_str(), true, false, 1, &r); },
                  5 * kPoints * sizeof(float) / 2),
              KESTRA_ERR_NO_MEMORY);
    EXPECT_EQ(kestra::testing::LastExceptionLocation(), std::make_pair(std::string("no/ind/tml_afu_manager"), 3758));
    EXPECT_EQ(TML_AFU_MANAGER_create_records(afu.c_str(), true, false, 1, &r), 0);
    TML_AFU_FreeRecordData(&r);
}

TEST(GuardSites, PunchReaderReportsOutOfMemoryAndHandsOutNothing) {
    int count = 0;
    TML_AFU_record_data_s* records = nullptr;
    const std::string file = pchtest::Case("rare_kinds_and_skips.pch");
    EXPECT_EQ(WithoutMemory(kSmall,
                            [&] {
                                return TML_AFU_PCH_read_pch_data(file.c_str(), count, pchtest::kAllTypes.data(), 4,
                                                                 &records);
                            }),
              KESTRA_ERR_NO_MEMORY);
    EXPECT_EQ(LastPath(), "fileinterface/ind/tml_afu_pch_read");
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(GuardSites, FitReportsOutOfMemoryAndClearsItsOutputs) {
    std::vector<float> x, y;
    for (int i = 1; i <= 64; ++i) {
        x.push_back(static_cast<float>(i));
        y.push_back(1.0f / static_cast<float>(i));
    }
    const float second = 0.0f;
    double rms = 7;
    int oc = 7, fc = 7, cc = 7;
    double *ox = nullptr, *oy = nullptr, *fx = nullptr, *fy = nullptr, *co = nullptr;
    EXPECT_EQ(WithoutMemory(kSmall,
                            [&] {
                                return TML_MATH_calculate_fast_rms_psd_fit(12, 64, x.data(), y.data(), &second, 2000,
                                                                           2, 1, 0, 0.5, 0, 0, 1, &rms, &oc, &ox, &oy,
                                                                           &fc, &fx, &fy, &cc, &co);
                            }),
              KESTRA_ERR_NO_MEMORY);
    EXPECT_EQ(LastPath(), "src/tmlutil/mathoperation/ind/tml_fastrms_fit");
    EXPECT_EQ(rms, 0.0);
    EXPECT_EQ(oc, 0);
    EXPECT_EQ(fc, 0);
    EXPECT_EQ(cc, 0);
    for (double* p : {ox, oy, fx, fy, co}) EXPECT_EQ(p, nullptr);
}

TEST(GuardSites, SynchronisationReportsOutOfMemoryAndKeepsTheRecords) {
    int* counts = static_cast<int*>(SM_alloc(sizeof(int)));
    double** x = static_cast<double**>(SM_alloc(sizeof(double*)));
    double** re = static_cast<double**>(SM_alloc(sizeof(double*)));
    double** im = static_cast<double**>(SM_alloc(sizeof(double*)));
    counts[0] = 3;
    x[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    re[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    im[0] = static_cast<double*>(SM_alloc(3 * sizeof(double)));
    for (int i = 0; i < 3; ++i) {
        x[0][i] = i;
        re[0][i] = 2.0 * i;
    }
    // A grid of two million points: 16 MB per array.
    EXPECT_EQ(WithoutMemory(kLarge,
                            [&] { return TML_MATH_ddata_point_synchronization(1e-6, 0.0, 2.0, 0, 1, &counts, &x, &re,
                                                                              &im); }),
              KESTRA_ERR_NO_MEMORY);
    EXPECT_EQ(LastPath(), "src/tmlutil/mathoperation/ind/tml_math_synchronize");
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(re[0][2], 4.0);
    SM_free(x[0]);
    SM_free(re[0]);
    SM_free(im[0]);
    SM_free(x);
    SM_free(re);
    SM_free(im);
    SM_free(counts);
}

// The CSV 2.0 exporter: out of memory is reported as such, a stream that
// cannot be written still as an invalid line (see the csvblocks tests for
// the failed close).
TEST(GuardSites, CsvVersion2ExporterReportsOutOfMemory) {
    using namespace Velk::CaeUtils::Tml;
    testsupport::TempDir dir("guard");
    const std::string file = dir / "blocks.csv";
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    h.function_type = 1;
    h.data_type = 2;
    CsvDataHeader header(&h, "r", CsvNames{}, CsvUnitLists{});
    CsvRecord record(header, new CsvData(new CsvValues{0.0, 1.0}, new CsvColumns{CsvValues{2.0, 3.0}}));
    CsvDataHolder holder;
    ASSERT_TRUE(holder.AddRecord(&record));
    CsvFileExporter exporter(&holder, file.c_str(), false);
    // The block's text buffer is the one allocation of this size.
    EXPECT_EQ(WithoutMemory(100000, [&] { return exporter.Write(); }), KESTRA_ERR_NO_MEMORY);
    EXPECT_EQ(LastPath(), "no/ind/tml_csv_file_exporter");
    EXPECT_FALSE(std::filesystem::exists(file));
    CsvFileExporter again(&holder, file.c_str(), false);
    EXPECT_EQ(again.Write(), 0);
}

}  // namespace
