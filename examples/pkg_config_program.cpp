// A small host program built with nothing but the compiler and
// `pkg-config --cflags --libs tmlutil` against an installed libtmlutil
// (scripts/run-tests builds and runs it that way): it creates an AFU file
// with one record, reads the record back and checks a status message.
// Its exit status is 0 when every step gave what it should.
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestra/error.h"
#include "kestra/memory.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_error_codes.h"

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "pkg_config_program.afu";
    std::remove(file);
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "pkg_config_program: %s\n", what);
            ++failures;
        }
    };

    std::vector<float> x = {0.0f, 0.5f, 1.0f}, y = {1.0f, -2.0f, 4.0f};
    TML_AFU_record_data_s record;
    TML_AFU_init_record_data(&record);
    std::snprintf(record.header.record_name, sizeof record.header.record_name, "%s", "history");
    record.header.function_type = 1;
    record.data_points = {static_cast<int>(x.size()), x.data(), y.data(), nullptr};
    check(TML_AFU_MANAGER_create_records(file, true, false, 1, &record) == 0, "create records");

    int count = 0;
    int* indexes = nullptr;
    check(TML_AFU_MANAGER_ask_records_index(file, &count, &indexes) == 0 && count == 1 && indexes[0] == 1,
          "one record at index 1");
    SM_free(indexes);

    TML_AFU_table_func_s* back = nullptr;
    int function_type = 0;
    char* stamp = nullptr;
    check(TML_AFU_MANAGER_ask_record_data(file, 1, &back, &function_type, &stamp) == 0, "read the record");
    if (back) {
        check(std::strcmp(back->record_name, "history") == 0, "the record's name");
        check(function_type == 1, "the function type");
        check(back->data_points.count == 3 && back->data_points.y[2] == 4.0f, "the values");
        TML_free_table_func_data(back);
        SM_free(back);
    }
    SM_free(stamp);

    check(std::strlen(ERROR_decode(TML_ERR_NullValue)) > 0, "a status message");
    std::remove(file);
    if (failures == 0) std::printf("pkg_config_program: every step gave what it should\n");
    return failures == 0 ? 0 : 1;
}
