// Helpers of the dataset-58 mapping tests: scratch files, the fixtures
// written by other tools, records put into AFU files through the store, and
// the road of an import (a universal file read into records of an AFU file).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "common/temp_dir.h"
#include "kestra/memory.h"
#include "platform/wrena_test_support.h"
#include "plova/plova.h"
#include "tmlutil/tml_afu_unv58.h"
#include "wrena/wrena.h"

namespace unv58_test {

// A universal file written by another tool (tests/data/fixtures/uff); a
// missing one fails the test.
inline std::string UffFixture(const std::string& name) { return testsupport::FixturePath("uff/" + name); }

// An empty directory for the running test, removed at its end.
class Scratch {
public:
    std::string File(const std::string& name) const { return dir_ / name; }

private:
    testsupport::TempDir dir_{"unv58"};
};

inline void SetSlot(TML_plova_header_s& h, int slot, const char* text) {
    std::strncpy(h.text_slots[slot], text, TML_PLOVA_TEXT_SLOT_SIZE - 1);
}

// A header of a record named `name`: function type 1, real, evenly spaced.
inline TML_plova_header_s NewHeader(const char* name) {
    TML_plova_header_s h;
    TML_AFU_InitializePlovaHeader(&h);
    SetSlot(h, TML_PLOVA_SLOT_RECORD_NAME, name);
    h.function_type = 1;
    h.data_type = 2;
    h.spacing = 1;
    return h;
}

// Adds a record to the AFU file (created when missing); its index (or fails
// the test).
inline int AddRecord(const std::string& afu, TML_plova_header_s h, const std::vector<float>& x,
                     const std::vector<float>& y, int data_format) {
    if (!std::filesystem::exists(afu)) {
        EXPECT_EQ(TML_AFU_CreateEmptyAfu(afu.c_str()), 0);
    }
    const int count = static_cast<int>(x.size());
    h.point_count = count;
    const int status = TML_AFU_AddRecord(afu.c_str(), -1, 1, &h, x.data(), y.data(), count, h.spacing == 1 ? 1 : 0,
                                         data_format, true);
    EXPECT_EQ(status, 0) << "adding " << h.text_slots[TML_PLOVA_SLOT_RECORD_NAME];
    return h.record_index;
}

// One record of a universal file as an import takes it.
struct Imported {
    int header_status = -1;
    int companion_status = -1;  // -1: no companion
    int values_status = -1;
    TML_plova_header_s header;
    std::vector<float> x, y;
};

inline Imported Import(const Velk::CaeFem::IUnvModel& model, const Velk::CaeFem::DS58Record& record) {
    Imported r;
    TML_AFU_InitializePlovaHeader(&r.header);
    const Velk::CaeFem::DS164Units* units = model.UnitsDatasets().empty() ? nullptr : model.UnitsDatasets().front();
    r.header_status = TML_AFU_UNV58_fill_record_header(&record, units, &r.header);
    if (const auto* c = TML_AFU_UNV58_find_companion_record(&model, &record))
        r.companion_status = TML_AFU_UNV58_fill_companion_header(c, &r.header);
    float* x = nullptr;
    float* y = nullptr;
    r.values_status = TML_AFU_UNV58_ask_record_values(&record, units, &x, &y);
    Velk::Memory::ScopedSMArray<float> ox(x), oy(y);
    if (r.values_status == 0) {
        const std::size_t n = static_cast<std::size_t>(record.dataForm.numberOfPoints);
        const std::size_t ny = Velk::CaeFem::DS58Record::IsRealType(record.dataForm.ordinateDataType) ? n : 2 * n;
        r.x.assign(x, x + n);
        r.y.assign(y, y + ny);
    } else {
        EXPECT_EQ(x, nullptr);
        EXPECT_EQ(y, nullptr);
    }
    return r;
}

// The data format of the store for a dataset's ordinate data type.
inline int DataFormatOf(int ordinate_type) {
    return ordinate_type == 5 || ordinate_type == 6 ? 1 : ordinate_type == 7 || ordinate_type == 8 ? 2 : 0;
}

// Reads a universal file and writes each of its dataset-58 records that the
// mapping accepts into the AFU file (created when missing), under the names
// r1, r2, ...; the number of records written. What the store has afterwards
// is what was given to it.
inline int ImportIntoAfu(const std::string& unv, const std::string& afu, int* first_status = nullptr) {
    if (first_status) *first_status = 0;
    auto read = wrena_test::ReadUnv(unv);
    if (!read.model) return 0;
    int written = 0;
    for (const auto* record : read.model->DS58Records()) {
        if (!record) continue;
        Imported r = Import(*read.model, *record);
        int status = r.header_status != 0 ? r.header_status
                     : r.companion_status > 0 ? r.companion_status
                                              : r.values_status;
        if (status == 0) {
            SetSlot(r.header, TML_PLOVA_SLOT_RECORD_NAME, ("r" + std::to_string(written + 1)).c_str());
            const int count = static_cast<int>(r.x.size());
            status = TML_AFU_AddRecord(afu.c_str(), -1, 0, &r.header, r.x.data(), r.y.data(), count,
                                       r.header.spacing == 1 ? 1 : 0, DataFormatOf(r.header.data_type), false);
            if (status == TML_PLOVA_FileNotFound) {
                status = TML_AFU_CreateEmptyAfu(afu.c_str());
                if (status == 0)
                    status = TML_AFU_AddRecord(afu.c_str(), -1, 0, &r.header, r.x.data(), r.y.data(), count,
                                               r.header.spacing == 1 ? 1 : 0, DataFormatOf(r.header.data_type), false);
            }
            if (status == 0) ++written;
        }
        if (status != 0 && first_status && *first_status == 0) *first_status = status;
    }
    return written;
}

}  // namespace unv58_test
