// The results kit as its loader offers it: load the kit, then reach its
// data-manager side (data functions, libraries of datasets, attributes) and
// its visualisation side (id maps, model, state loader, result states)
// through the two function tables. Every operation returns 0 on success and
// a nonzero code otherwise unless it says what it returns; null objects and
// out-of-range indexes are refused, never followed.
#pragma once
#include "terna/terna_codes.h"

extern "C" {

typedef struct vdm_DataFun vdm_DataFun;      // a data function: one open result file
typedef struct vdm_LMan vdm_LMan;            // library manager holding a data function
typedef struct vdm_Library vdm_Library;      // the datasets of a data function
typedef struct vdm_Dataset vdm_Dataset;      // one dataset
typedef struct vdm_Attribute vdm_Attribute;  // one attribute of a dataset
typedef struct vis_IdTran vis_IdTran;        // map from entity index (from 1) to id
typedef struct vis_StateLoader vis_StateLoader;  // loads result states from a data function
typedef struct vis_VisObject vis_VisObject;  // carries the model of the file
typedef struct vis_Model vis_Model;          // nodes, elements and connectivity
typedef struct vis_Group vis_Group;          // a group of the model
typedef struct vis_State vis_State;          // values of one dataset over its steps
typedef struct vis_ResultSet vis_ResultSet;  // names the dataset a state loads
typedef struct vis_Units vis_Units;          // the unit system of a file

enum { TERNA_NAME_LENGTH = 256, TERNA_MAX_QUALIFIERS = 16 };

// Dataset inquiry.
typedef struct TERNA_DatasetInq {
    char result_name[TERNA_NAME_LENGTH];
    int result_type;           // terna::ResultType, -1 when not a result
    int history;               // 1: values over steps
    int num_qualifiers;
    int qualifier_types[TERNA_MAX_QUALIFIERS];
    char qualifier_string[TERNA_NAME_LENGTH];
    int excluded;              // 1: a dataset callers leave aside (second parts)
    char auxiliary[TERNA_NAME_LENGTH];
    int parent_entity_type;    // terna::EntityKind
    int child_entity_type;
} TERNA_DatasetInq;

// Dataset size inquiry.
typedef struct TERNA_DatasetSize {
    char name[TERNA_NAME_LENGTH];
    long long num_values;      // rows x columns
    int rows;
    int columns;
    int value_type;            // terna::ValueType
} TERNA_DatasetSize;

typedef struct TERNA_vdm_table {
    vdm_DataFun* (*DataFunBegin)(void);
    void (*DataFunEnd)(vdm_DataFun*);
    int (*DataFunHasFile)(vdm_DataFun*);                 // 1 when a file is open
    vdm_Library* (*DataFunLibrary)(vdm_DataFun*);        // null when the file could not be read
    int (*DataFunNumEntities)(vdm_DataFun*, int kind);   // count of nodes (1) or elements (4)
    // Values of dataset `index` into buffer (ints or floats by the value type),
    // at most `capacity` values; returns the number written, -1 on failure.
    long long (*DataFunReadDataset)(vdm_DataFun*, int index, void* buffer, long long capacity);

    vdm_LMan* (*LManBegin)(void);
    void (*LManEnd)(vdm_LMan*);
    void (*LManSetDataFun)(vdm_LMan*, vdm_DataFun*);

    int (*LibraryNumDatasets)(vdm_Library*);
    vdm_Dataset* (*LibraryDataset)(vdm_Library*, int index);  // null past the end
    // Indexes of the datasets whose names match `pattern` ('*' any run, '?'
    // one character, everything else literal), at most `max`.
    void (*LibrarySearch)(vdm_Library*, const char* pattern, int max, int* indexes, int* count);

    void (*DatasetInq)(vdm_Dataset*, TERNA_DatasetInq*);
    void (*DatasetSizeInq)(vdm_Dataset*, TERNA_DatasetSize*);
    int (*DatasetDataType)(vdm_Dataset*);
    void (*DatasetSubcase)(vdm_Dataset*, int* subcase, int* mode_index);  // subcase < 0: none
    int (*DatasetComplexType)(vdm_Dataset*);             // terna::ComplexType
    int (*DatasetIndex)(vdm_Dataset*);                   // its index in the library

    void (*DatasetSearchAttributes)(vdm_Dataset*, const char* pattern, int max, int* indexes, int* count);
    vdm_Attribute* (*DatasetAttribute)(vdm_Dataset*, int index);
    // Name (TERNA_NAME_LENGTH), type (terna::AttributeType) and length.
    void (*AttributeInq)(vdm_Attribute*, char* name, int* type, int* length);
    int (*AttributeValueInt)(vdm_Attribute*, int* value);
    int (*AttributeValueReal)(vdm_Attribute*, double* value);
    // The value as text (numbers formatted) into `text` of `capacity` bytes.
    int (*AttributeValueText)(vdm_Attribute*, char* text, int capacity);

    // Loads the values of the dataset the result set names into the state.
    int (*LoadState)(vis_StateLoader*, vis_State*, vis_ResultSet*);
} TERNA_vdm_table;

typedef struct TERNA_vis_table {
    vis_IdTran* (*IdTranBegin)(void);
    void (*IdTranEnd)(vis_IdTran*);
    void (*IdTranDef)(vis_IdTran*, int count);
    int (*IdTranSetId)(vis_IdTran*, int index, int id);  // index from 1
    int (*IdTranGetId)(vis_IdTran*, int index);          // 0 when not set
    int (*IdTranNum)(vis_IdTran*);

    vis_StateLoader* (*LoaderBegin)(void);
    void (*LoaderEnd)(vis_StateLoader*);
    void (*LoaderSetParami)(vis_StateLoader*, int parameter, int value);
    void (*LoaderSetObject)(vis_StateLoader*, int kind, void* object);  // kind 6003: data function
    void* (*LoaderGetObject)(vis_StateLoader*, int kind);
    void (*LoaderSetVisObject)(vis_StateLoader*, vis_VisObject*);

    vis_VisObject* (*VisObjectBegin)(void);
    void (*VisObjectEnd)(vis_VisObject*);
    void (*VisObjectClear)(vis_VisObject*);
    void* (*VisObjectGetObject)(vis_VisObject*, int parameter);  // 2080 model, 2640 units

    // Per entity (kit indexes from 1): element shape (code 0) or second query (12).
    int (*ModelElemInq)(vis_Model*, int code, int count, const int* indexes, int* values);
    // Node count and node indexes (at most `capacity`) of one element.
    int (*ModelElemConnect)(vis_Model*, int index, int* count, int* nodes, int capacity);
    // Per node (kit indexes from 1): id (code 10) or property (code 0).
    int (*ModelNodeInq)(vis_Model*, int code, int count, const int* indexes, int* values);
    void (*ModelSetGroup)(vis_Model*, vis_Group*);

    vis_Group* (*GroupBegin)(void);
    void (*GroupEnd)(vis_Group*);

    vis_ResultSet* (*ResultSetBegin)(void);
    void (*ResultSetEnd)(vis_ResultSet*);
    void (*ResultSetDef)(vis_ResultSet*, int entity_kind, int subtype);
    void (*ResultSetSetDataset)(vis_ResultSet*, const char* name);

    vis_State* (*StateBegin)(void);
    void (*StateEnd)(vis_State*);
    void (*StateSetObject)(vis_State*, int kind, void* object);  // kind 2070: group
    // Steps, entities present, their entity kind and the data type.
    int (*StateInq)(vis_State*, int* steps, int* entities, int* entity_kind, int* data_type);
    void (*StateSetLayer)(vis_State*, int layer);
    void (*StateSetDerived)(vis_State*, int code);
    int (*StateSteps)(vis_State*, int* step_indexes);    // as many as StateInq's steps
    int (*StateStepValues)(vis_State*, float* values);   // the abscissa of each step
    int (*StateEntities)(vis_State*, int* indexes);      // kit indexes of the entities present
    // Values of entity `index` at step `step` (flag 1: as stored or derived)
    // into v[512]; returns how many were written.
    int (*StateValues)(vis_State*, int step, int flag, int index, float* v);

    int (*UnitsValue)(vis_Units*, int code);
} TERNA_vis_table;

// The tables, set by TERNA_load_vdm and TERNA_load_vis (null before).
extern const TERNA_vdm_table* S_VKI_vdm_vtbl;
extern const TERNA_vis_table* S_VKI_vis_vtbl;

void* TERNA_load(void);      // the kit's module handle; null on failure
int TERNA_load_vis(void);
int TERNA_load_vdm(void);
// Opens `file` (UTF-8) of `file_kind` (10: OP2) on the data function.
int TERNA_vdm_DataFunOpen(vdm_DataFun*, int flags, const char* file, int file_kind);
int TERNA_vdm_DataFunClose(vdm_DataFun*);

}  // extern "C"
