// Records and the store header: the mapping both ways and the header codes
// (tml_afu_header_mapping.h), record creation and record information
// (tml_afu_record_creation.h), record names (tml_afu_record_names.h) and the
// older format's header words (tml_afu_legacy_store.h).
#pragma once
#include "tmlutil/tml_afu_header_mapping.h"
#include "tmlutil/tml_afu_legacy_store.h"
#include "tmlutil/tml_afu_record_creation.h"
#include "tmlutil/tml_afu_record_names.h"
