// The main road of libtmlutil, as a host program walks it.
//
// So far: the status codes and their messages, the work-in-progress
// protocol with which a host shows a working dialog and lets the user
// cancel, and the record manager: an AFU file created with a few records,
// listed, one record renamed and copied into another file, and the
// information listing of the file; then the exchange formats: a CSV
// template and a universal file imported, a record computed from an imported
// one, and records exported to CSV, MAT, DAC, RPC III and universal files
// with the user's export options; and the records of a punch file
// imported. The files are written in the working directory.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestra/callback.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "pavo/testing_option_setting.h"
#include "tmlutil/tml_afu_listing.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_manager_exchange.h"
#include "tmlutil/tml_afu_pch.h"
#include "tmlutil/tml_math_single.h"
#include "tmlutil/tml_error_codes.h"
#include "tmlutil/tml_library.h"
#include "tmlutil/tml_type_strings.h"

namespace {

// The host's working dialog: shows each state and asks to cancel once asked.
void working_dialog(int, void* data, void*) {
    auto* block = static_cast<TML_wip_block_s*>(data);
    static const char* names[] = {"idle", "begun", "asking for cancellation", "ending"};
    std::printf("  working dialog: %s\n", names[block->state & 3]);
    if (block->state == 2) block->cancel = 1;
}

// The host's views of AFU files: they reload a file when told to.
void reload_view(int, void* data, void*) { std::printf("  (views reload %s)\n", static_cast<const char*>(data)); }

// A record of the store's structures over arrays that the caller keeps.
TML_AFU_record_data_s make_record(const char* name, int function_type, int spacing, int format, std::vector<float>& x,
                                  std::vector<float>& y, std::vector<float>* imaginary) {
    TML_AFU_record_data_s r;
    TML_AFU_init_record_data(&r);
    std::snprintf(r.header.record_name, sizeof r.header.record_name, "%s", name);
    r.header.function_type = function_type;
    r.abscissa.spacing = spacing;
    r.ordinate.data_format = format;
    r.data_points = {static_cast<int>(x.size()), x.data(), y.data(), imaginary ? imaginary->data() : nullptr};
    return r;
}

// Lists the records of a file: index, name, function type, points, time.
void list_records(const char* file) {
    int count = 0;
    int* indexes = nullptr;
    int status = TML_AFU_MANAGER_ask_records_index(file, &count, &indexes);
    std::printf("  %s: %d records (status %d)\n", file, count, status);
    for (int i = 0; i < count; ++i) {
        TML_AFU_table_func_s* record = nullptr;
        int function_type = 0;
        char* stamp = nullptr;
        if (TML_AFU_MANAGER_ask_record_data(file, indexes[i], &record, &function_type, &stamp) == 0) {
            std::printf("    %d  %-10s %-30s %5d points  %s\n", indexes[i], record->record_name,
                        Velk::TmlUtil::TypeStringConstructor::AskFuncTypeChars(function_type),
                        record->data_points.count, stamp);
            TML_free_table_func_data(record);
            SM_free(record);
        }
        SM_free(stamp);
    }
    SM_free(indexes);
}

// The first half of the main road: records into an AFU file, listed,
// renamed and copied.
void records_road() {
    const char* road = "road.afu";
    const char* copies = "copies.afu";
    std::remove(road);
    std::remove(copies);
    CALLBACK_add_to_list(TML_LoadAfuFileCBReason(), &reload_view, nullptr);

    // A time history, a PSD and a frequency response (real and imaginary).
    const int n = 256;
    std::vector<float> t(n), acc(n);
    for (int i = 0; i < n; ++i) {
        t[i] = static_cast<float>(i) / 1024.0f;
        acc[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * 50.0 * t[i]));
    }
    std::vector<float> f = {10, 20, 50, 100, 200, 500, 1000}, psd = {0.01f, 0.04f, 0.04f, 0.02f, 0.02f, 0.005f, 0.001f};
    std::vector<float> fr = {0, 50, 100, 150}, re = {1.0f, 0.5f, -0.2f, -0.1f}, im = {0.0f, -0.8f, -0.3f, -0.05f};
    TML_AFU_record_data_s records[] = {
        make_record("sine_50Hz", 1, 0, 0, t, acc, nullptr),
        make_record("input", 9, 1, 0, f, psd, nullptr),
        make_record("frf", 4, 0, 1, fr, re, &im),
    };
    // Measures and units (automation codes): time in s, frequency in Hz,
    // acceleration in m/s^2, force in N.
    records[0].unit = {4, 11, 8, 24, 0, 0};
    records[1].unit = {5, 14, 8, 24, 0, 0};
    records[2].unit = {5, 14, 8, 24, 2, 5};
    std::printf("An AFU file with three records:\n");
    int status = TML_AFU_MANAGER_create_records(road, true, true, 3, records);
    std::printf("  create records: status %d\n", status);
    list_records(road);

    std::printf("Record 2 renamed, record 1 copied twice into another file:\n");
    std::printf("  rename: status %d\n", TML_AFU_MANAGER_rename_record(road, 2, "psd_input"));
    const char* sources[] = {road, road};
    int indexes[] = {1, 1};
    std::printf("  copy: status %d\n", TML_AFU_MANAGER_copy_record(sources, indexes, 2, copies));
    list_records(road);
    list_records(copies);
    const int taken = TML_AFU_MANAGER_rename_record(road, 3, "sine_50Hz");
    std::printf("  a name that is taken: rename gives %d (%s)\n", taken, ERROR_decode(taken));
    CALLBACK_remove_from_list(TML_LoadAfuFileCBReason(), &reload_view, nullptr);

    // The information listing goes to the host's listing window (here the
    // standard output), or to a text file.
    std::printf("The information listing of %s:\n", road);
    std::fflush(stdout);
    TML_AFU_MANAGER_list_file_information(road, false, nullptr, 0);
    std::printf("The points of the frequency response, listed into road-frf.txt:\n");
    std::printf("  list record: status %d\n", TML_AFU_MANAGER_list_record_information(road, 3, true, "road-frf.txt", 0));
}

// The second half: records imported from exchange files, one computed, and
// records exported into each format.
void exchange_road() {
    const char* afu = "exchange.afu";
    std::remove(afu);
    CALLBACK_add_to_list(TML_LoadAfuFileCBReason(), &reload_view, nullptr);

    // A CSV template as a user writes it: a header and two measured columns.
    if (FILE* f = std::fopen("measured.csv", "w")) {
        std::fprintf(f,
                     "! Two accelerometers, 100 Hz sampling\n"
                     "%%Record Name%%    drive\n%%Function Type%%  1\n%%Spacing%%        0\n"
                     "%%Data Format%%    0\n%%Abscissa Type%%  4\n%%Abscissa Unit%%  11\n"
                     "%%Ordinate Type%%  8\n%%Ordinate Unit%%  24\n"
                     "# X_Value, front, rear\n");
        for (int i = 0; i < 200; ++i)
            std::fprintf(f, "%E, %E, %E\n", 0.01 * i, std::sin(0.3 * i), 0.5 * std::cos(0.3 * i));
        std::fclose(f);
    }
    std::printf("A CSV template and a universal file imported into %s:\n", afu);
    std::printf("  CSV import: status %d\n", TML_AFU_MANAGER_import_afu_from_csv("measured.csv", afu));
    // The universal file: the first file's records, as another program
    // would have written them.
    std::printf("  universal file of road.afu: status %d\n", TML_AFU_MANAGER_export_afu_to_unv58("road.afu", "road.unv"));
    std::printf("  universal-file import: status %d\n", TML_AFU_MANAGER_import_afu_from_unv58("road.unv", afu, true));

    std::printf("The front channel doubled into a new record:\n");
    std::printf("  scale: status %d\n", TML_MATH_SINGLE_scale_record(0, 2.0, 0.0, afu, 1, 0, nullptr, true));
    list_records(afu);

    // The user's export options, as the host's options class holds them:
    // time history (option 1), even spacing, real values, time in s and
    // acceleration in g, with the comment header.
    pavo::testing::OptionValues options;
    options.function_type_option = 1;
    options.spacing = 0;
    options.data_format = 0;
    options.abscissa_unit = 11;
    options.ordinate_unit = 28;
    options.denominator_unit = 0;
    options.write_header = true;
    pavo::testing::SetOptionValues(options);
    pavo::testing::RegisterOptionSetting(true);
    std::printf("Records exported (the CSV and MAT files in g):\n");
    std::printf("  CSV: status %d\n", TML_AFU_MANAGER_export_afu_record_to_csv(afu, 1, "front.csv"));
    std::printf("  MAT: status %d\n", TML_AFU_MANAGER_export_afu_record_to_mat(afu, 1, "front.mat"));
    std::printf("  DAC: status %d\n", TML_AFU_MANAGER_export_afu_record_to_dac(afu, 1, "front.dac"));
    std::printf("  universal file of one record: status %d\n",
                TML_AFU_MANAGER_export_afu_record_to_unv58(afu, 2, "rear.unv"));
    std::printf("  RPC III of the file's evenly spaced real time histories: status %d\n",
                TML_AFU_MANAGER_export_afu_to_rpc(afu, "exchange.rsp"));
    const int refused = TML_AFU_MANAGER_export_afu_record_to_dac(afu, 4, "psd.dac");
    std::printf("  a PSD into a DAC file: %d (%s)\n", refused, ERROR_decode(refused));
    pavo::testing::RegisterOptionSetting(false);

    std::printf("The RPC III file imported back:\n");
    std::printf("  RPC III import: status %d\n", TML_AFU_MANAGER_import_afu_from_rpc("exchange.rsp", afu));
    list_records(afu);
    CALLBACK_remove_from_list(TML_LoadAfuFileCBReason(), &reload_view, nullptr);
}

// A punch file that a solver wrote: grid point 7's displacements over three
// time steps, and a damping table.
void punch_road() {
    const char* punch = "road.pch";
    const char* results = "punch.afu";
    std::remove(results);
    FILE* f = std::fopen(punch, "w");
    if (!f) return;
    const char* lines[] = {
        "$TITLE   = ROAD TRANSIENT",
        "$SUBTITLE= EXAMPLE",
        "$LABEL   = GRID 7",
        "$DISPLACEMENTS",
        "$REAL OUTPUT",
        "$SUBCASE ID =           1",
        "$POINT ID =           7  IDENTIFIED BY TIME",
        "    0.000000E+00 G      0.000000E+00      0.000000E+00      0.000000E+00",
        "-CONT-                  0.000000E+00      0.000000E+00      0.000000E+00",
        "    1.000000E-03 G      1.500000E-02     -2.000000E-03      4.000000E-01",
        "-CONT-                  1.000000E-04      0.000000E+00     -3.000000E-04",
        "    2.000000E-03 G      2.800000E-02     -3.500000E-03      7.500000E-01",
        "-CONT-                  1.800000E-04      0.000000E+00     -5.600000E-04",
        "$SUBCASE       1",
        "$LOAD                  7       3",
        "                            0.000000E+00        0.000000E+00",
        "                            1.000000E+01        2.500000E+02",
    };
    for (const char* l : lines) std::fprintf(f, "%s\n", l);
    std::fclose(f);

    std::printf("Records imported from a punch file (the reader's notes go to the info window):\n");
    const PA_AFU_MANAGER_requested_measure_type kinds[] = {PA_AFU_MANAGER_requested_measure_type_Displacement};
    const int status = TML_AFU_MANAGER_create_records_from_pch_file(punch, results, kinds, 1);
    std::printf("  import status %d\n", status);
    list_records(results);
}

}  // namespace

int main() {
    std::printf("Status codes and their messages:\n");
    const int codes[] = {TML_ERR_NullValue, TML_ERR_CsvFileNotExist, TML_ERR_InvalidDacFile,
                         TML_ERR_InvalidHeaderForRpcFile, TML_ERR_TooLessPointsForFFT};
    for (int code : codes) std::printf("  %d: %s\n", code, ERROR_decode(code));

    std::printf("A long operation bracketed by the work-in-progress protocol:\n");
    CALLBACK_add_to_list(TML_WorkingDialogCBReason(), &working_dialog, nullptr);
    TML_wip_begin();
    int done = 0;
    for (; done < 1000; ++done)
        if (TML_wip_ask_cancel()) break;
    TML_wip_end();
    std::printf("  cancelled by the user after %d of 1000 steps\n", done);

    records_road();
    exchange_road();
    punch_road();
    return 0;
}
