// Journalled record building: a record created or edited from a working
// record through the journalled interfaces of the automation classes, so that
// the journal holds the calls a script would make for it.
#include <exception>
#include <vector>

#include "kestra/error.h"
#include "tmlutil/pa_cae_afu_abscissa_header_info.h"
#include "tmlutil/pa_cae_afu_data.h"
#include "tmlutil/pa_cae_afu_header_id.h"
#include "tmlutil/pa_cae_afu_manager.h"
#include "tmlutil/pa_cae_afu_ordinate_header_info.h"
#include "tmlutil/pa_cae_afu_zheader_info.h"
#include "tmlutil/pac/ind/pa_binding_frame.h"
#include "tmlutil/no/ind/tml_store_codes.h"
#include "tmlutil/pac/ind/pautl_afu_journalled.h"
#include "tmlutil/tml_pa_journalled_record.h"
#include "tmlutil/tml_pa_objects.h"
#include "tmlutil/tml_pa_units.h"

namespace {

using Rec = TML_AFU_table_func_s;
constexpr const char* kSource = "src/tmlutil/pac/ind/pautl_afu";
constexpr int kNoRecord = 3803501;

template <class Interface>
Interface* journalled(const char* path) {
    // The interfaces are registered at load with the classes themselves.
    return static_cast<Interface*>(Velk::PAVO::ClassInitializer::GetJournalledInterface(path));
}

CAE_AfuManager_Interface* manager() { return journalled<CAE_AfuManager_Interface>("KZOpen.CAE.AfuManager"); }
CAE_AfuData_Interface* data() { return journalled<CAE_AfuData_Interface>("KZOpen.CAE.AfuData"); }

PA_xy_function_unit pa_unit(int measure, int unit) {
    PA_xy_function_unit out = PA_xy_function_unit_Unknown;
    PAUTL_AFU_DATA_convert_to_pa_unit(measure, unit, &out);
    return out;
}

std::vector<double> widened(const float* values, int n) {
    std::vector<double> out(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t i = 0; values && i < out.size(); ++i) out[i] = values[i];
    return out;
}

// Builds the record object, fills it and hands it to `write`; the object is
// disposed whatever happens on the way.
template <class Write>
int build_and_write(const Rec* record, Write&& write) {
    Rec* object = nullptr;
    PAUTL_AFU_DATA_create_journalled(record, &object);
    int status = 0;
    try {
        status = PAUTL_AFU_DATA_fill_journalled(record, object);
        if (status != PA_STATUS_NULL_OBJECT) status = write(object);
    } catch (...) {
        if (object) data()->Dispose(object);
        throw;
    }
    if (object) data()->Dispose(object);
    return status;
}

}  // namespace

extern "C" int PAUTL_AFU_DATA_create_journalled(const Rec* record, Rec** out) {
    if (!record || !out) return kNoRecord;
    PA_xy_function_unit x = pa_unit(record->unit.abscissa_measure, record->unit.abscissa_unit);
    PA_xy_function_unit y = pa_unit(record->unit.ordinate_measure, record->unit.ordinate_unit);
    PA_xy_function_unit d = pa_unit(record->unit.denominator_measure, record->unit.denominator_unit);
    manager()->CreateAfuData(record->abscissa.spacing, out);
    PAUTL_AFU_DATA_set_axis_definition_journalled(*out, x, record->ordinate.data_format, y, d);
    return 0;
}

extern "C" void PAUTL_AFU_DATA_set_axis_definition_journalled(Rec* object, PA_xy_function_unit x, int ordinate_type,
                                                              PA_xy_function_unit y, PA_xy_function_unit d) {
    data()->SetAbscissaAndOrdinateAxisDefinition(object, x, ordinate_type, y, d);
}

extern "C" int PAUTL_AFU_HEADER_ID_create_journalled(const Rec* record, TML_AFU_record_id_s** out) {
    if (!record || !out) return kNoRecord;
    auto* c = journalled<CAE_AfuHeaderId_Interface>("KZOpen.CAE.AfuHeaderId");
    manager()->CreateAfuHeaderId(out);
    const TML_AFU_record_id_s& id = record->id;
    c->SetReference(*out, id.reference);
    c->SetReferenceId(*out, id.reference_id);
    c->SetResponse(*out, id.response);
    c->SetResponseId(*out, id.response_id);
    c->SetLoadCase(*out, id.load_case);
    c->SetVersion(*out, id.version);
    c->SetCoordinate(*out, id.coordinate);
    c->SetOwner(*out, id.owner);
    c->SetIdLine1(*out, id.id_line1);
    c->SetIdLine2(*out, id.id_line2);
    c->SetIdLine3(*out, id.id_line3);
    c->SetIdLine4(*out, id.id_line4);
    return 0;
}

extern "C" int PAUTL_AFU_ABSCISSA_HEADER_INFO_create_journalled(const Rec* record, TML_AFU_record_abs_s** out) {
    if (!record || !out) return kNoRecord;
    auto* c = journalled<CAE_AfuAbscissaHeaderInfo_Interface>("KZOpen.CAE.AfuAbscissaHeaderInfo");
    manager()->CreateAfuAbscissaHeaderInfo(out);
    const TML_AFU_record_abs_s& a = record->abscissa;
    c->SetSpacing(*out, a.spacing);
    c->SetRealOffset(*out, a.real_offset);
    c->SetRealScale(*out, a.real_scale);
    c->SetAxisLabel(*out, a.axis_label);
    c->SetUnitLabel(*out, a.unit_label);
    return 0;
}

extern "C" int PAUTL_AFU_ORDINATE_HEADER_INFO_create_journalled(const Rec* record, TML_AFU_record_ord_s** out) {
    if (!record || !out) return kNoRecord;
    auto* c = journalled<CAE_AfuOrdinateHeaderInfo_Interface>("KZOpen.CAE.AfuOrdinateHeaderInfo");
    manager()->CreateAfuOrdinateHeaderInfo(out);
    const TML_AFU_record_ord_s& o = record->ordinate;
    c->SetDataFormat(*out, o.data_format);
    c->SetRealOffset(*out, o.real_offset);
    c->SetImaginaryOffset(*out, o.imaginary_offset);
    c->SetRealScale(*out, o.real_scale);
    c->SetImaginaryScale(*out, o.imaginary_scale);
    c->SetDamping(*out, o.damping);
    c->SetAxisLabel(*out, o.axis_label);
    c->SetUnitLabel(*out, o.unit_label);
    return 0;
}

extern "C" int PAUTL_AFU_Z_HEADER_INFO_create_journalled(const Rec* record, TML_AFU_record_z_s** out) {
    if (!record || !out) return kNoRecord;
    auto* c = journalled<CAE_AfuZHeaderInfo_Interface>("KZOpen.CAE.AfuZHeaderInfo");
    PA_xy_function_unit unit = pa_unit(record->z.measure, record->z.unit);
    manager()->CreateAfuZHeaderInfo(out);
    c->SetUnit(*out, unit);
    c->SetGeneralValue(*out, record->z.general_value);
    c->SetRpmValue(*out, record->z.rpm_value);
    c->SetTimeValue(*out, record->z.time_value);
    c->SetOrderValue(*out, record->z.order_value);
    return 0;
}

extern "C" int PAUTL_AFU_DATA_fill_journalled(const Rec* record, Rec* object) {
    if (!record || !object) return kNoRecord;
    CAE_AfuData_Interface* d = data();
    d->SetFileName(object, record->afu_file);
    d->SetRecordName(object, record->record_name);

    // Each header object is set into the record object and disposed at once.
    TML_AFU_record_id_s* id = nullptr;
    PAUTL_AFU_HEADER_ID_create_journalled(record, &id);
    d->SetAfuHeaderId(object, id);
    journalled<CAE_AfuHeaderId_Interface>("KZOpen.CAE.AfuHeaderId")->Dispose(id);
    TML_AFU_record_abs_s* abs = nullptr;
    PAUTL_AFU_ABSCISSA_HEADER_INFO_create_journalled(record, &abs);
    d->SetAfuAbscissaHeaderInfo(object, abs);
    journalled<CAE_AfuAbscissaHeaderInfo_Interface>("KZOpen.CAE.AfuAbscissaHeaderInfo")->Dispose(abs);
    TML_AFU_record_ord_s* ord = nullptr;
    PAUTL_AFU_ORDINATE_HEADER_INFO_create_journalled(record, &ord);
    d->SetAfuOrdinateHeaderInfo(object, ord);
    journalled<CAE_AfuOrdinateHeaderInfo_Interface>("KZOpen.CAE.AfuOrdinateHeaderInfo")->Dispose(ord);
    TML_AFU_record_z_s* z = nullptr;
    PAUTL_AFU_Z_HEADER_INFO_create_journalled(record, &z);
    d->SetAfuZHeaderInfo(object, z);
    journalled<CAE_AfuZHeaderInfo_Interface>("KZOpen.CAE.AfuZHeaderInfo")->Dispose(z);

    const TML_AFU_record_data_point_s& p = record->data_points;
    const bool complex = record->ordinate.data_format != tml::store_codes::kFormatReal;
    // A complex record without its second ordinate values is refused rather
    // than read.
    if (complex && p.count > 0 && !p.imaginary) return PA_STATUS_NULL_OBJECT;
    try {
        std::vector<double> x = widened(p.x, p.count);
        std::vector<double> y = widened(p.y, p.count);
        std::vector<double> im = complex ? widened(p.imaginary, p.count) : std::vector<double>{};
        const int n = static_cast<int>(y.size());
        const double none = 0;
        const double* px = p.x ? x.data() : &none;
        const double* py = p.y ? y.data() : &none;
        const double* pi = im.empty() ? &none : im.data();
        if (record->abscissa.spacing == tml::store_codes::kRecordSpacingEven) {
            if (complex) d->SetComplexData1(object, n, record->even.start, record->even.increment, py, pi);
            else d->SetRealData1(object, n, record->even.start, record->even.increment, py);
        } else {
            if (complex) d->SetComplexData(object, n, px, py, pi);
            else d->SetRealData(object, n, px, py);
        }
        d->SetInterpolation(object, PAUTL_AFU_DATA_convert_to_pa_interpolation(record->options.interpolation));
        d->SetExtrapolation(object, PAUTL_AFU_DATA_convert_to_pa_extrapolation(record->options.extrapolation));
    } catch (const std::exception&) {
        int code = PA_library_exception(kSource, __LINE__);
        ERROR_raise(kSource, __LINE__, code);
    }
    return 0;
}

extern "C" int PAUTL_AFU_MANAGER_create_record(int macro_type, int data_type, TML_AFU_table_func_s* record,
                                               char** create_time) {
    return build_and_write(record, [&](Rec* object) {
        return manager()->CreateRecord(macro_type, data_type, object, create_time);
    });
}

extern "C" int PAUTL_AFU_MANAGER_edit_record(int macro_type, int data_type, int index, TML_AFU_table_func_s* record,
                                             char** edit_time) {
    return build_and_write(record, [&](Rec* object) {
        return manager()->EditRecord(macro_type, data_type, index, object, edit_time);
    });
}
