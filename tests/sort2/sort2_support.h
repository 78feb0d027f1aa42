// The record tables of TML_SORT2_ReadDatasets held for one test, freed and
// closed at the end, with the kit loaded.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/temp_dir.h"
#include "terna/terna.h"
#include "terna/testing.h"
#include "tmlutil/tml_sort2.h"

namespace sort2test {

// Loads the kit once, with an installation folder the check accepts.
inline void LoadKit() {
    // The pointer is never deleted, so the TempDir destructor does not run and the folder named in
    // VRII_BASE_DIR stays the same for later calls in the process.
    static testsupport::TempDir* base = nullptr;
    if (!base) {
        base = new testsupport::TempDir("vki");
        std::filesystem::create_directories(base->path / "vrstructures");
        // The variable has to be set before the load call below. The subfolder and the variable
        // are made once, while TML_load_vki is called on each LoadKit.
        setenv("VRII_BASE_DIR", base->path.c_str(), 1);
    }
    // ASSERT_EQ needs a function returning void, so the load status is reported here and not
    // handed to the caller.
    ASSERT_EQ(TML_load_vki(), 0);
}

// Owns what one TML_SORT2_ReadDatasets call hands out: the constructor fills the pointers through
// their addresses and the destructor gives the same pointers back.
struct Tables {
    void* manager = nullptr;
    void* fun = nullptr;
    void* loader = nullptr;
    void* vis = nullptr;
    char** record_names = nullptr;
    char** dataset_names = nullptr;
    char** result_names = nullptr;
    char** subcase_labels = nullptr;
    int** positions = nullptr;
    TMLUTIL_OP2_CONTRIBUTION_TYPE_t* contribution_types = nullptr;
    char** set_labels = nullptr;
    int* mode_indexes = nullptr;
    int* abscissa_kinds = nullptr;
    int* qualifier_types = nullptr;
    int** entity_ids = nullptr;
    int** entity_shapes = nullptr;
    int*** node_ids = nullptr;
    int* structure_codes = nullptr;
    int* entity_counts = nullptr;
    int** node_counts = nullptr;
    int* data_types = nullptr;
    int* complex_forms = nullptr;
    int*** component_counts = nullptr;
    int**** component_lists = nullptr;
    int* total_components = nullptr;
    // Return value of the read. It bounds the search in Find and tells the free routine how many
    // records the tables hold.
    int count = 0;

    explicit Tables(const std::string& file) {
        LoadKit();
        count = TML_SORT2_ReadDatasets(file.c_str(), &manager, &fun, &loader, &vis, &record_names, &dataset_names,
                                       &result_names, &subcase_labels, &positions, &contribution_types,
                                       &set_labels, &mode_indexes, &abscissa_kinds, &qualifier_types, &entity_ids,
                                       &entity_shapes, &node_ids, &structure_codes, &entity_counts, &node_counts,
                                       &data_types, &complex_forms, &component_counts, &component_lists,
                                       &total_components);
    }
    // The tables are freed first, then the handles are closed, in the order fun, loader, vis,
    // manager, which differs from the order of the read.
    ~Tables() {
        TML_SORT2_free_data(count, record_names, dataset_names, result_names, subcase_labels, positions,
                            contribution_types, set_labels, mode_indexes, abscissa_kinds, qualifier_types,
                            entity_ids, entity_shapes, node_ids, structure_codes, entity_counts, node_counts,
                            data_types, complex_forms, component_counts, component_lists, total_components);
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and does not
        // compile in a destructor.
        EXPECT_EQ(TML_SORT2_close_file(fun, loader, vis, manager), 0);
    }
    // A copy would free the same tables and close the same handles a second time.
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // Index of the record of that name, or -1.
    int Find(const std::string& name) const {
        // With duplicate names the lowest index wins. A count of zero or less gives -1 without
        // touching record_names.
        for (int r = 0; r < count; ++r)
            if (name == record_names[r]) return r;
        return -1;
    }
};

}  // namespace sort2test
