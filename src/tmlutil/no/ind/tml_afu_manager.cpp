// The record manager: reading, listing, copying, creating, editing,
// deleting and renaming records of AFU files.
#include "tmlutil/tml_afu_manager.h"

#include <cstring>
#include <string>
#include <vector>

#include "dunla/idunla.h"
#include "kestra/cfi.h"
#include "kestra/error.h"
#include "kestra/memory.h"
#include "kestra/str.h"
#include "plova/plova.h"
#include "plova/plova_legacy.h"
#include "tml_afu_header_fields.h"
#include "tml_afu_manager_internal.h"
#include "tml_afu_record_internal.h"
#include "tml_host_interfaces.h"
#include "tml_store_codes.h"
#include "tmlutil/tml_afu_header.h"
#include "tmlutil/tml_library.h"
#include "tml_guarded.h"

namespace tml::manager {

int CheckAfuFile(const char* file) {
    if (!file || !*file) return TML_PLOVA_NoFileName;
    if (CFI_get_file_type(file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    return 0;
}

StoreValues::StoreValues(const TML_AFU_record_data_point_s& points, int data_format) {
    const int n = points.count;
    if (n < 1 || n > TML_PLOVA_MAX_POINTS) {
        status = n < 1 ? TML_PLOVA_NoValues : TML_PLOVA_TooManyPoints;
        return;
    }
    if (data_format != tml::store_codes::kFormatComplex && data_format != tml::store_codes::kFormatMagnitudePhase) {
        values = points.y;
        return;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    owned = Velk::Memory::ScopedSMArray<float>(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        owned[2 * i] = points.y ? points.y[i] : 0.0f;
        owned[2 * i + 1] = points.imaginary ? points.imaginary[i] : 0.0f;
    }
    values = owned.get();
}

}  // namespace tml::manager

namespace {

using tml::manager::CheckAfuFile;
using tml::manager::StoreValues;
using Velk::Memory::ScopedSMArray;

constexpr const char* kManagerSource = "no/ind/tml_afu_manager";
constexpr int kManagerLine = 3758;

// A text field as a string, read no further than the field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    const void* end = std::memchr(field, '\0', N);
    return std::string(field, end ? static_cast<const char*>(end) - field : N - 1);
}

// Store records built for one call; their value arrays are freed at the end.
class StoreRecords {
public:
    explicit StoreRecords(std::size_t n) : records_(n) {
        for (auto& r : records_) TML_AFU_InitializeRecordData(&r);
    }
    ~StoreRecords() {
        for (auto& r : records_) TML_AFU_FreeRecordData(&r);
    }
    StoreRecords(const StoreRecords&) = delete;
    StoreRecords& operator=(const StoreRecords&) = delete;
    TML_AFU_record_data_s& operator[](std::size_t i) { return records_[i]; }
    TML_AFU_record_data_s* data() { return records_.data(); }

private:
    std::vector<TML_AFU_record_data_s> records_;
};

// What a store record takes over from a working record.
struct Parts {
    bool special_and_options;
};

void fill_from_working_record(const TML_AFU_table_func_s& source, Parts parts, TML_AFU_record_data_s& target) {
    STR_copy_nchars(field_text(source.afu_file).c_str(), TML_AFU_FILE_NAME_SIZE, TML_AFU_FILE_NAME_CHARS,
                    target.header.afu_file);
    STR_copy(field_text(source.record_name).c_str(), TML_AFU_RECORD_NAME_SIZE, target.header.record_name);
    target.header.function_type = source.function_type;
    TML_AFU_CopyUnitType(&source.unit, &target.unit);
    TML_AFU_CopyRecordIdData(&source.id, &target.id);
    TML_AFU_CopyRecordAbsData(&source.abscissa, &target.abscissa);
    TML_AFU_CopyRecordOrdData(&source.ordinate, &target.ordinate);
    TML_AFU_CopyRecordZData(&source.z, &target.z);
    TML_AFU_CopyRecordDataPoint(&source.data_points, &target.data_points);
    if (parts.special_and_options) {
        TML_AFU_CopyRecordSpecialData(&source.special, &target.special);
        TML_AFU_CopyRecordDataOptions(&source.options, &target.options);
    }
}

// The user data of a record made or edited from the user interface: the
// navigator's, when it is loaded.
void ask_navigator_user_data(TML_AFU_record_user_s& user) {
    if (Velk::CaeUI::Tml::IDUNLA_UtilityInterface* navigator = tml::AskNavigator()) navigator->AskRecordUserData(&user);
}

// The user values and the measure part of a stored header, which a working
// record cannot carry.
void keep_stored_user_and_measure(const TML_plova_header_s& h, TML_AFU_record_data_s& r) {
    using tml::header_fields::Part;
    tml::header_fields::TargetParts parts;
    tml::header_fields::NumbersFromHeader(h, parts.with(Part::User, &r.user).with(Part::Measure, &r.measure));
}

int even_flag(const TML_AFU_record_data_s& r) {
    return r.abscissa.spacing == tml::store_codes::kRecordSpacingEven ? 1 : 0;
}

// Replaces record `index` of the working record's file.
//   ui: user data from the navigator and an initialised measure part, else
//       the stored record's user values and measure part;
//   stamp: the store's stamp argument.
int edit(int index, const TML_AFU_table_func_s& working, int function_type, bool ui, int stamp, bool load,
         char** modification_time) {
    const std::string file = field_text(working.afu_file);
    if (int status = CheckAfuFile(file.c_str())) return status;
    StoreRecords records(1);
    TML_AFU_record_data_s& r = records[0];
    fill_from_working_record(working, Parts {true}, r);
    r.header.function_type = function_type;
    const int handle = TML_AFU_ask_file_handle(file.c_str());

    TML_plova_header_s header;
    TML_AFU_InitializePlovaHeader(&header);
    if (int status = TML_AFU_ReadHeader(file.c_str(), index, handle, &header)) return status;
    if (ui) ask_navigator_user_data(r.user);
    else keep_stored_user_and_measure(header, r);
    if (int status = TML_AFU_ask_afu_header(true, &r, &header)) return status;
    StoreValues values(r.data_points, r.ordinate.data_format);
    if (values.status) return values.status;
    int status = TML_AFU_SaveRecord(file.c_str(), index, handle, stamp, &header, r.data_points.x, values.values,
                                    r.data_points.count, even_flag(r), r.ordinate.data_format, true);
    if (status != 0) return status;
    if (load) TML_AFU_load_file(file.c_str());
    if (modification_time)
        *modification_time = SM_string_copy(field_text(header.text_slots[TML_PLOVA_SLOT_MODIFICATION_TIME]).c_str());
    return 0;
}

// The part of create records that writes: the caller has checked the
// arguments and made sure the file exists. Names are asked of the store one
// at a time (a few index look-ups each), never by listing the file.
int write_records(const char* file, int handle, bool append, int count, TML_AFU_record_data_s* records) {
    int highest = 0;
    TML_AFU_GetHighestIndexOfAllRecords(file, handle, &highest);

    for (int i = 0; i < count; ++i) {
        TML_AFU_record_data_s& r = records[i];
        const std::string wanted = field_text(r.header.record_name);
        char* unique = nullptr;
        // With append, the name the add will most likely get, for the checks
        // of the header (the add chooses it again inside its transaction); a
        // file that cannot be asked leaves the name as if it held none, and
        // the add reports why.
        if (!append || TML_AFU_ChooseRecordName(file, handle, wanted.c_str(), &TML_AFU_choose_unique_record_name,
                                                nullptr, &unique) != 0) {
            SM_free(unique);
            unique = nullptr;
            TML_AFU_ask_unique_record_name(TML_AFU_name_list(), wanted.c_str(), append, &unique);
        }
        ScopedSMArray<char> owned_unique(unique);
        STR_copy_nchars(unique ? unique : "", TML_AFU_RECORD_NAME_SIZE, TML_PLOVA_RECORD_NAME_CHARS,
                        r.header.record_name);
        const std::string name = field_text(r.header.record_name);

        // Without append the record replaces the file's record of its name
        // (the lowest index of that name); a name that no record of the file
        // has is appended.
        int target = 0;
        if (!append) {
            int lookup = 0, found = 0;
            if (TML_AFU_AskRecordExisted(file, handle, name.c_str(), &lookup, &found)) target = found;
        }

        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        if (int status = TML_AFU_ask_afu_header(false, &r, &header)) return status;
        StoreValues values(r.data_points, r.ordinate.data_format);
        if (values.status) return values.status;
        const int n = r.data_points.count;
        if (target > 0) {
            if (int status = TML_AFU_SaveRecord(file, target, handle, 1, &header, r.data_points.x, values.values, n,
                                                even_flag(r), r.ordinate.data_format, true))
                return status;
        } else if (append) {
            // The unique name is chosen inside the store's write transaction,
            // from the names the file holds then: other writers of the file
            // cannot take it in between.
            std::strncpy(header.text_slots[TML_PLOVA_SLOT_RECORD_NAME], wanted.c_str(), TML_PLOVA_TEXT_SLOT_SIZE - 1);
            if (int status = TML_AFU_AddRecordUnderChosenName(file, handle, 1, &header, r.data_points.x,
                                                              values.values, n, even_flag(r), r.ordinate.data_format,
                                                              &TML_AFU_choose_unique_record_name, nullptr))
                return status;
            STR_copy_nchars(header.text_slots[TML_PLOVA_SLOT_RECORD_NAME], TML_AFU_RECORD_NAME_SIZE,
                            TML_PLOVA_RECORD_NAME_CHARS, r.header.record_name);
        } else {
            header.record_index = highest + 1 + i;
            header.legacy.integer_words[TML_LEGACY_WORD_RECORD_INDEX] = highest + 1 + i;
            if (int status = TML_AFU_AddRecord(file, handle, 1, &header, r.data_points.x, values.values, n,
                                               even_flag(r), r.ordinate.data_format, true))
                return status;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

// ---- reading --------------------------------------------------------------------

int TML_AFU_MANAGER_ask_afu_record(const char* file, int index, TML_AFU_table_func_s** record) {
    if (!record) return TML_PLOVA_NoFileName;
    if (int status = CheckAfuFile(file)) return status;
    const int handle = TML_AFU_ask_file_handle(file);
    TML_plova_header_s header;
    TML_AFU_InitializePlovaHeader(&header);
    float* x = nullptr;
    float* y = nullptr;
    float* imaginary = nullptr;
    int n = 0, complex = 0;
    // The header and the values in one read; pairs come back as their two
    // parts, read straight from the store.
    int status = TML_AFU_ReadDataParts(file, index, handle, &header, &x, &y, &imaginary, &n, &complex);
    ScopedSMArray<float> owned_x(x), owned_y(y), owned_imaginary(imaginary);
    *record = nullptr;
    if (status != 0) return status;

    ScopedSMArray<TML_AFU_table_func_s> out(1);
    TML_init_table_func_data(out.get());
    STR_copy_nchars(file, TML_AFU_FILE_NAME_SIZE, TML_AFU_FILE_NAME_CHARS, out.get()->afu_file);
    TML_AFU_set_afu_header(&header, out.get());
    TML_AFU_record_data_point_s& p = out.get()->data_points;
    p.y = owned_y.release();
    p.imaginary = owned_imaginary.release();
    p.count = n;
    p.x = owned_x.release();
    *record = out.release();
    return 0;
}

int TML_AFU_MANAGER_ask_record_data(const char* file, int index, TML_AFU_table_func_s** record, int* function_type,
                                    char** time_stamp) {
    if (!record || !function_type || !time_stamp) return TML_PLOVA_NoFileName;
    if (int status = CheckAfuFile(file)) return status;
    if (int status = TML_AFU_GetTimeStamp(file, index, TML_AFU_ask_file_handle(file), time_stamp)) return status;
    if (int status = TML_AFU_MANAGER_ask_afu_record(file, index, record)) return status;
    *function_type = (*record)->function_type;
    return 0;
}

int TML_AFU_MANAGER_ask_records_index(const char* file, int* count, int** indexes) {
    if (!count || !indexes) return TML_PLOVA_NoFileName;
    *count = 0;
    *indexes = nullptr;
    if (int status = CheckAfuFile(file)) return status;
    return TML_AFU_GetRecordIndexes(file, TML_AFU_ask_file_handle(file), count, indexes, nullptr);
}

// ---- copying --------------------------------------------------------------------

int TML_AFU_MANAGER_copy_record(const char** source_files, int* indexes, int count, const char* target_file) {
    if (!source_files || !indexes || count < 1 || !target_file || !*target_file) return TML_PLOVA_NoFileName;
    if (int status = CheckAfuFile(target_file)) return status;
    for (int i = 0; i < count; ++i)
        if (int status = CheckAfuFile(source_files[i])) return status;
    std::vector<int> handles(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) handles[static_cast<std::size_t>(i)] = TML_AFU_ask_file_handle(source_files[i]);
    const int target_handle = TML_AFU_ask_file_handle(target_file);
    for (int i = 0; i < count; ++i) {
        if (int status = TML_AFU_CopyRecord(source_files[i], indexes[i], handles[static_cast<std::size_t>(i)],
                                            target_file, target_handle))
            return status;
    }
    TML_AFU_load_file(target_file);
    return 0;
}

// ---- creating -------------------------------------------------------------------

int TML_AFU_MANAGER_create_record(TML_AFU_table_func_s* record) {
    if (!record) return TML_PLOVA_NoFileName;
    const std::string file = field_text(record->afu_file);
    return TML_AFU_MANAGER_create_records(file.c_str(), true, true, 1, record);
}

int TML_AFU_MANAGER_create_record_ui(int macro_type, int type, TML_AFU_table_func_s* record, char** time_stamp) {
    if (!record || !time_stamp) return TML_PLOVA_NoFileName;
    const std::string file = field_text(record->afu_file);
    if (int status = CheckAfuFile(file.c_str())) return status;
    StoreRecords records(1);
    TML_AFU_record_data_s& r = records[0];
    ask_navigator_user_data(r.user);
    fill_from_working_record(*record, Parts {true}, r);
    TML_AFU_ask_header_func_type(macro_type, type, &r.header.function_type);

    const int handle = TML_AFU_ask_file_handle(file.c_str());
    TML_AFU_record_data_s* one = &r;
    int status = TML_AFU_create_record(file.c_str(), handle, 1, &one);
    if (status != 0) return status;
    int highest = 0;
    status = TML_AFU_GetHighestIndexOfAllRecords(file.c_str(), handle, &highest);
    TML_AFU_load_file(file.c_str());
    if (status != 0) return status;
    return TML_AFU_GetTimeStamp(file.c_str(), highest, handle, time_stamp);
}

// ---- editing --------------------------------------------------------------------

int TML_AFU_MANAGER_edit_record(int index, TML_AFU_table_func_s* record, bool load, bool keep_flag) {
    if (!record) return TML_PLOVA_NoFileName;
    return edit(index, *record, record->function_type, false, keep_flag ? 0 : 1, load, nullptr);
}

int TML_AFU_MANAGER_edit_record_ui(int macro_type, int type, int index, TML_AFU_table_func_s* record,
                                   char** modification_time) {
    if (!record || !modification_time) return TML_PLOVA_NoFileName;
    int function_type = 0;
    TML_AFU_ask_header_func_type(macro_type, type, &function_type);
    return edit(index, *record, function_type, true, 0, true, modification_time);
}

// ---- deleting and renaming ---------------------------------------------------------

int TML_AFU_MANAGER_delete_record(const char* file, int* indexes, int count) {
    if (!file || !*file || !indexes || count < 1) return TML_PLOVA_NoFileName;
    if (int status = CheckAfuFile(file)) return status;
    const int handle = TML_AFU_ask_file_handle(file);
    for (int i = 0; i < count; ++i)
        if (int status = TML_AFU_DeleteRecord(file, indexes[i], handle)) return status;
    TML_AFU_load_file(file);
    return 0;
}

int TML_AFU_MANAGER_rename_record(const char* file, int index, const char* new_name) {
    if (!file || !*file || !new_name) return TML_PLOVA_NoFileName;
    if (int status = CheckAfuFile(file)) return status;
    int status = TML_AFU_RenameRecord(file, TML_AFU_ask_file_handle(file), new_name, index);
    if (status == 0) TML_AFU_load_file(file);
    return status;
}

}  // extern "C"

// ---- create records ---------------------------------------------------------------

int TML_AFU_MANAGER_create_records(const char* file, bool append, bool load, int count,
                                   TML_AFU_record_data_s* records) {
    if (!file || !*file) return TML_PLOVA_NoFileName;
    if (count < 1 || !records) return 0;
    if (CFI_get_file_type(file) != CFI_TYPE_AFU) return TML_PLOVA_NotAfuFile;
    if (CFI_ask_file_exist(file) != 0) {
        if (int status = TML_AFU_CreateEmptyAfu(file)) return status;
    } else if (!TML_AFU_IsWritable(file)) {
        return TML_PLOVA_NotWritable;
    }
    int handle = TML_AFU_ask_file_handle(file);
    bool opened_here = false;
    int status = 0;
    if (handle == -1) {
        status = TML_AFU_Open(&handle, file);
        opened_here = status == 0;
    }
    if (status == 0) {
        status = tml::Guarded({kManagerSource, kManagerLine},
                              [&]() -> int { return write_records(file, handle, append, count, records); });
    }
    if (opened_here) TML_AFU_Close(handle, file);
    if (load) TML_AFU_load_file(file);
    return status;
}

int TML_AFU_MANAGER_create_records(const char* file, bool append, bool load, int count,
                                   TML_AFU_table_func_s* records) {
    if (!file) return TML_PLOVA_NoFileName;
    if (count < 1 || !records) return 0;
    StoreRecords store(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) fill_from_working_record(records[i], Parts {false}, store[static_cast<std::size_t>(i)]);
    return TML_AFU_MANAGER_create_records(file, append, load, count, store.data());
}
