// OP2 result files in SORT2 order, read through the finite-element results
// kit: the kit's loading, the record tables of a file (one record per result
// and entity group, with the entities, nodes and components it offers), the
// names of each curve, the file's unit system, the values of one curve,
// questions about one dataset and the waterfall values of a subtitle.
//
// These functions are called by the host's navigator; what each returns on
// failure is said with it. The record tables and the curve reads catch every
// failure, out of memory included; the other functions have answers with no
// code for a failure and let out of memory pass to the navigator. Texts and arrays they hand out
// come from the system services' allocator (SM_alloc) and are freed with
// SM_free (the record tables with TML_SORT2_free_data).
#pragma once
#include "kestra/memory.h"
#include "tmlutil/tml_export.h"

extern "C" {

// Contribution type of a record: 0 none, then the three kinds of panel
// participation.
typedef enum TMLUTIL_OP2_CONTRIBUTION_TYPE_t {
    TMLUTIL_OP2_CONTRIBUTION_NONE = 0,
    TMLUTIL_OP2_CONTRIBUTION_MODAL = 1,        // panel participation of a mode
    TMLUTIL_OP2_CONTRIBUTION_NORMALIZED = 2,   // normalised participation of a mode
    TMLUTIL_OP2_CONTRIBUTION_PANEL = 3,        // participation of a named panel
} TMLUTIL_OP2_CONTRIBUTION_TYPE_t;

// 0 when the kit is available, 1 when the installation (the folder
// "vrstructures" under VRII_BASE_DIR) is missing, after an error dialog. The
// kit is loaded once; a failed load raises 3802504 through the error service.
TMLUTIL_API int TML_load_vki(void);
// Unloads nothing; gives 1.
TMLUTIL_API int TML_unload_vki(void);

// Opens an OP2 file and builds its record tables; gives the number of
// records (0 when nothing could be read or an argument is null). The four
// handles belong to the caller from the moment they are set, whatever
// follows (close them with TML_SORT2_close_file); the twenty-one tables are
// the caller's to free with TML_SORT2_free_data.
TMLUTIL_API int TML_SORT2_ReadDatasets(const char* file_name, void** library_manager, void** data_function,
                                       void** state_loader, void** visual_object, char*** record_names,
                                       char*** dataset_names, char*** result_names, char*** subcase_labels,
                                       int*** positions, TMLUTIL_OP2_CONTRIBUTION_TYPE_t** contribution_types,
                                       char*** set_labels, int** mode_indexes, int** abscissa_kinds,
                                       int** qualifier_types, int*** entity_ids, int*** entity_shapes,
                                       int**** node_ids, int** structure_codes, int** entity_counts,
                                       int*** node_counts, int** data_types, int** complex_forms,
                                       int**** component_counts, int***** component_lists,
                                       int** total_components);
// Frees the tables of TML_SORT2_ReadDatasets (null tables and entries are
// skipped).
TMLUTIL_API void TML_SORT2_free_data(int count, char** record_names, char** dataset_names, char** result_names,
                                     char** subcase_labels, int** positions,
                                     TMLUTIL_OP2_CONTRIBUTION_TYPE_t* contribution_types, char** set_labels,
                                     int* mode_indexes, int* abscissa_kinds, int* qualifier_types,
                                     int** entity_ids, int** entity_shapes, int*** node_ids, int* structure_codes,
                                     int* entity_counts, int** node_counts, int* data_types, int* complex_forms,
                                     int*** component_counts, int**** component_lists, int* total_components);
// Closes the handles of TML_SORT2_ReadDatasets (null handles are skipped); 0.
TMLUTIL_API int TML_SORT2_close_file(void* data_function, void* state_loader, void* visual_object,
                                     void* library_manager);

// The short name (the component, or a flutter curve's name) and the long
// name (with the entity) of one curve, as new texts; nothing when the data
// function, the state loader or the long-name output is null. Every output
// given is set (null when no name can be made).
TMLUTIL_API void TML_SORT2_BuildRecordName(void* data_function, void* state_loader, const char* dataset_name,
                                           int data_type, int component, int structure_code, int entity_id,
                                           int shape, int result_type, int node_id, int qualifier_type,
                                           char** short_name, char** long_name);
// The file's unit system into units[0..4]; false when the file has none.
TMLUTIL_API bool TML_SORT2_read_unit(void* data_function, void* visual_object, int* units);

// One curve: x (n floats), y (n floats, or 2n as real and imaginary parts
// when complex) and n, as new arrays. 0 when read, 1 otherwise (the outputs
// are then null and 0).
TMLUTIL_API int TML_SORT2_read_data(void* data_function, void* state_loader, void* visual_object,
                                    char* dataset_name, int complex_flag, int layer, int kind, int entity_id,
                                    int shape, int point, int component, float** x, float** y, int* n);
// Answers text and number requests about one dataset: 0 done, 1 no data
// function, 2 no dataset name, 3 no dataset of that name.
TMLUTIL_API int TML_SORT2_get_dataset_info(void* data_function, void* unused, const char* dataset_name,
                                           int text_request_count, const int* text_request_kinds,
                                           int number_request_count, const int* number_request_kinds,
                                           char** texts, int* numbers, int* result_type);

}  // extern "C"

// A waterfall parameter found in a subtitle: an order or a rotation speed.
struct WaterfallParsingData {
    int found = 0;
    double value = 0.0;
    Velk::Memory::SMString label;
};

// The order of an order cut: "engine order" or "order" and its value in a
// subtitle; the structure is left as it is when the subtitle names neither.
TMLUTIL_API void TML_SORT2_ParseOrderCutValue(const char* subtitle, WaterfallParsingData* data);
// The rotation speed of a tracking curve: "rpm" and its value in a subtitle;
// the structure is left as it is when the subtitle does not name it.
TMLUTIL_API void TML_SORT2_ParseTrackingValue(const char* subtitle, WaterfallParsingData* data);
