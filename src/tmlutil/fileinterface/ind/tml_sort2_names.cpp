// Names of OP2 SORT2 curves (the component, and the entity it belongs to),
// the names of flutter summaries, and the unit system of a file.
#include <cstdlib>
#include <string>

#include "kestra/memory.h"
#include "tml_sort2_internal.h"
#include "tmlutil/tml_sort2.h"

namespace Velk::TmlUtil::Sort2 {
namespace {

struct NameList {
    int count;
    const char* names[9];
};

const NameList kVector = {4, {"X", "Y", "Z", "Magnitude"}};
const NameList kTensor = {6, {"XX", "YY", "ZZ", "XY", "YZ", "ZX"}};
const NameList kTensorMaterial = {6, {"11", "22", "33", "12", "23", "31"}};
const NameList kShellTensorMaterial = {6, {"11", "22", "ZZ-MAT", "12", "YZ-MAT", "XZ-MAT"}};
const NameList kGeneralTensor = {9, {"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"}};
const NameList kGeneralTensorMaterial = {9, {"11", "12", "13", "21", "22", "23", "31", "32", "33"}};
const NameList kShellGeneralTensorMaterial = {
    9, {"11", "12", "XZ-MAT", "21", "22", "YZ-MAT", "ZX-MAT", "ZY-MAT", "ZZ-MAT"}};
const NameList kSixVector = {7, {"Tx", "Ty", "Tz", "Rx", "Ry", "Rz", "TransMag"}};
const NameList kSolidStress = {6, {"Sxx", "Syy", "Szz", "S4", "S5", "S6"}};
const NameList kSolidStrain = {6, {"Exx", "Eyy", "Ezz", "E4", "E5", "E6"}};
const NameList kSolidForce = {6, {"Fx", "Fy", "Fz", "Mx", "My", "Mz"}};
const NameList kShellResultant = {8, {"Nxx", "Nyy", "Nxy", "Mxx", "Myy", "Mxy", "Qxz", "Qyz"}};
const NameList kShellStrain = {8, {"Exx", "Eyy", "Exy", "Kxx", "Kyy", "Kxy", "Txy", "Tzx"}};
const NameList kBeamResultant = {6, {"Nxx", "Myy", "Mzz", "Torque", "Qxy", "Qzx"}};
const NameList kBeamStrain = {6, {"Exx", "Kyy", "Kzz", "Twist", "Txy", "Tzx"}};
const NameList kRod = {4, {"Axial", "Bend Myy", "Bend Mzz", "Torsional"}};

const char* Pick(const NameList& list, int c) { return c >= 0 && c < list.count ? list.names[c] : "Unknown"; }
const char* RodPick(int c) { return c == 0 || c == 3 ? kRod.names[c] : "Unknown"; }

}  // namespace

// The component name of data type d, component c, result type t, structure
// code s, shape h and qualifier type q.
std::string ComponentName(int d, int c, int t, int s, int h, int q) {
    switch (d) {
        case 0:
        case 10: return c == 0 ? "Scalar" : "Unknown";
        case 1: return Pick(kVector, c);
        case 2:
            if (h == -4) return RodPick(c);
            if (h == 4) return c == 0 ? (s < 1 ? "Exx" : "Nxx") : "Unknown";
            if (h == 2) return Pick(q == 57 || q == 58 ? kShellTensorMaterial : kTensor, c);
            if (h == 9 || h == -9) return Pick(t == 35 ? kSolidStress : kSolidStrain, c);
            return Pick(q == 58 ? kTensorMaterial : kTensor, c);
        case 3:
            if (h == 2) return Pick(q == 57 || q == 58 ? kShellGeneralTensorMaterial : kGeneralTensor, c);
            return Pick(q == 58 ? kGeneralTensorMaterial : kGeneralTensor, c);
        case 9: return Pick(kSixVector, c);
        case 5:
            if (h == 2) return Pick(s < 0 ? kShellStrain : kShellResultant, c);
            if (h == -4) return RodPick(c);
            if (h == -9) return Pick(t == 94 || t == 95 ? kSolidForce : (s < 0 ? kSolidStrain : kSolidStress), c);
            if (h == 9) return Pick(s < 0 ? kSolidStrain : kSolidStress, c);
            return Pick(s < 0 ? kBeamStrain : kBeamResultant, c);
        default: return "Unknown";
    }
}

void FlutterSummaryNames(vdm_Dataset* dataset, int kind, std::string& result, std::string& record) {
    result = kind == 5 ? "Frequency" : "Damping";
    int subcase = -1, mode = 0;
    Vdm().DatasetSubcase(dataset, &subcase, &mode);
    record = subcase >= 0 ? Format("%s(%s)", result.c_str(), Format("%s%d", "Subcase", subcase).c_str()) : result;
    std::string method = FlutterMethod(dataset);
    if (!method.empty()) {
        result = Format("%s, %s", result.c_str(), method.c_str());
        record = Format("%s, %s", record.c_str(), method.c_str());
    }
}

namespace {

// The flutter curve name of a dataset, or none.
std::optional<std::string> FlutterCurveName(vis_StateLoader* loader, const char* dataset_name) {
    auto* fun = static_cast<vdm_DataFun*>(Vis().LoaderGetObject(loader, terna::kObjectDataFun));
    if (!fun || !dataset_name) return std::nullopt;
    vdm_Library* lib = Vdm().DataFunLibrary(fun);
    if (!lib) return std::nullopt;
    vdm_Dataset* d = DatasetByName(lib, dataset_name);
    if (!d) return std::nullopt;
    int kind = FlutterKind(d);
    std::string method = FlutterMethod(d);
    if ((kind != 4 && kind != 5) || method.empty()) return std::nullopt;
    std::string name = kind == 5 ? "Frequency" : "Damping";
    if (std::optional<int> m = AttributeInt(d, "Mode Number")) name = Format("%s, Mode%d", name.c_str(), *m);
    if (std::optional<double> r = AttributeReal(d, "Reduced Frequency"))
        name = Format("%s, Reduced Frequency = %f", name.c_str(), *r);
    if (AttributeInt(d, "Method").value_or(0) != 4) {
        if (std::optional<double> m = AttributeReal(d, "Mach Number")) name = Format("%s, Mach = %f", name.c_str(), *m);
        if (std::optional<double> r = AttributeReal(d, "Density Ratio"))
            name = Format("%s, Density Ratio = %f", name.c_str(), *r);
    }
    return name;
}

}  // namespace
}  // namespace Velk::TmlUtil::Sort2

using namespace Velk::TmlUtil::Sort2;

extern "C" {

void TML_SORT2_BuildRecordName(void* data_function, void* state_loader, const char* dataset_name, int data_type,
                               int component, int structure_code, int entity_id, int shape, int result_type,
                               int node_id, int qualifier_type, char** short_name, char** long_name) {
    // Every output given starts null, so that no early return leaves one unset.
    if (long_name) *long_name = nullptr;
    if (short_name) *short_name = nullptr;
    if (!data_function || !state_loader || !long_name) return;
    if (!S_VKI_vdm_vtbl || !S_VKI_vis_vtbl) return;
    int code = std::abs(structure_code);
    std::string c, shortn, longn;
    if (code == 5) {
        std::optional<std::string> name = FlutterCurveName(static_cast<vis_StateLoader*>(state_loader), dataset_name);
        if (!name) return;
        shortn = *name;
        longn = Format("%d: %s", entity_id, name->c_str());
    } else {
        c = ComponentName(data_type, component, result_type, structure_code, shape, qualifier_type);
        shortn = c;
        switch (code) {
            case 0: longn = Format("%s %d: %s", "Node", entity_id, c.c_str()); break;
            case 1: longn = Format("%s %d: %s", "Element", entity_id, c.c_str()); break;
            case 2: longn = Format("%s %d:%s %d: %s", "Element", entity_id, "Node", node_id, c.c_str()); break;
            case 3: longn = Format("%s %d: %s", "Panel", entity_id, c.c_str()); break;
            case 4: longn = Format("%d: %s", entity_id, c.c_str()); break;
            default: longn = Format("%s %d: %s", "Unknown", entity_id, c.c_str()); break;
        }
    }
    if (short_name) *short_name = NewText(shortn);
    *long_name = NewText(longn);
}

bool TML_SORT2_read_unit(void* data_function, void* visual_object, int* units) {
    if (!data_function || !visual_object || !units || !S_VKI_vdm_vtbl || !S_VKI_vis_vtbl) return false;
    vdm_Library* lib = Vdm().DataFunLibrary(static_cast<vdm_DataFun*>(data_function));
    if (!lib) return false;
    if (CountDatasets(lib, "UNITS.T", 2) != 1) return false;
    auto* u = static_cast<vis_Units*>(Vis().VisObjectGetObject(static_cast<vis_VisObject*>(visual_object),
                                                                terna::kParamUnits));
    if (!u) return false;
    if (Vis().UnitsValue(u, 1) < 1) return false;
    const int codes[5] = {2, 1, 3, 4, 6};
    for (int i = 0; i < 5; ++i) units[i] = Vis().UnitsValue(u, codes[i]);
    return true;
}

}  // extern "C"
