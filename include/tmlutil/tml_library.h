// Start-up, callback reasons, notifications, the work-in-progress protocol
// and the table-selection filter hook.
#pragma once
#include "tmlutil/tml_export.h"

extern "C" {
// Callback reason numbers: each asks the host for the number of its reason
// name on first request and adds the reason while the host knows none. The
// library raises the first two; host code raises and listens to the others
// under these numbers.
// "TML_load_afu_file": a view of the AFU file (the call data) is to reload it.
TMLUTIL_API int TML_LoadAfuFileCBReason(void);
// "TML_working_dialog_reason": the work-in-progress block changed (below).
TMLUTIL_API int TML_WorkingDialogCBReason(void);
// "TML load result afu file reason".
TMLUTIL_API int TML_LoadResultAfuFileCBReason(void);
// "TML_plot_records".
TMLUTIL_API int TML_PlotRecordsCBReason(void);
// "TML post undo is completed".
TMLUTIL_API int TML_PostUndoCompletedCBReason(void);
// "TML reference afu file reason".
TMLUTIL_API int TML_ReferenceAfuFileCBReason(void);
// "TML unreference afu file reason".
TMLUTIL_API int TML_UnreferenceAfuFileCBReason(void);

// Tells every view of the AFU file to reload it; always 0.
TMLUTIL_API int TML_AFU_load_file(const char* afu_file);

// The work-in-progress protocol. The listeners of the working-dialog reason
// receive the address of a block {int state; int cancel;}.
struct TML_wip_block_s {
    int state;   // 0 idle, 1 begun, 2 asking for cancellation, 3 ending
    int cancel;  // set above 0 by a listener to ask the operation to stop
};
// Begins a long operation: state 1, cancel 0, and the listeners are told;
// inside a bracket already, nothing happens.
TMLUTIL_API void TML_wip_begin(void);
// Inside a bracket: state 2 and the listeners are told. True when a listener
// has set cancel above 0 (false while idle, no listener called).
TMLUTIL_API bool TML_wip_ask_cancel(void);
// Ends the bracket: state 3 and the listeners are told (not while idle);
// then both words are 0.
TMLUTIL_API void TML_wip_end(void);

// The table-selection filter hook (stored for other host libraries; the
// library never calls the filter).
typedef int (*TML_table_selection_filter_fn_t)(const char*, int, void*);
// Stores the filter and its client data, replacing what was stored (null
// clears).
TMLUTIL_API void TML_reg_set_table_selection_filter_fn(TML_table_selection_filter_fn_t fn, void* client_data);
// The stored filter (null when none).
TMLUTIL_API TML_table_selection_filter_fn_t TML_ask_table_selection_filter_fn(void);
// The stored client data of the filter.
TMLUTIL_API void* TML_ask_table_selection_filter_client_data(void);

// The termination function: releases the store's memory.
TMLUTIL_API void TML_terminate(void);
}
