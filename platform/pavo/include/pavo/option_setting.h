// The export option settings: the unjournalled interface of the automation
// class KZOpen.CAE.TML.OptionSetting, which another host library registers
// with the automation framework's class registry. An exporter asks for the
// interface at every use and gets null while no library has registered the
// class.
//
// Each operation returns 0 on success. An output that the class has no value
// for is left as the caller set it (the caller's presets stand).
#pragma once
#include <cstdint>

#include "pavo/pavo.h"

namespace Velk::PAVO {

// The class path under which the class is registered, and the identity its
// interface objects give.
inline constexpr const char* kOptionSettingClassPath = "KZOpen.CAE.TML.OptionSetting";
inline constexpr std::uint32_t kOptionSettingIdentity = 0x4f505453;  // "OPTS"

// The first operation is InterfaceIdentity (IPAInterface).
class IOptionSettingInterface : public IPAInterface {
public:
    // Second operation: the export options, in this order: the record name (a
    // new string of the system allocator that the caller frees with SM_free;
    // null when there is none), the function-type option number (1 to 16),
    // the spacing (0 even, 1 uneven, 2 sequence), the abscissa unit, the data
    // format (0 real, 1 real and imaginary, 2 magnitude and phase), the
    // ordinate unit and the ordinate-denominator unit (each unit a value of
    // KZOpen.CAE.XyFunctionUnit), and the re-sort flag. A null output is
    // skipped.
    virtual int AskExportOptions(char** record_name, int* function_type_option, int* spacing, int* abscissa_unit,
                                 int* data_format, int* ordinate_unit, int* denominator_unit, bool* resort) = 0;
    // Third operation: sets the export options (the values of the second
    // and the fourth).
    virtual int SetExportOptions(const char* record_name, int function_type_option, int spacing, int abscissa_unit,
                                 int data_format, int ordinate_unit, int denominator_unit, bool resort,
                                 bool write_header) = 0;
    // Fourth operation: whether exported files get their comment header.
    virtual int AskWriteHeader(bool* write_header) = 0;

protected:
    ~IOptionSettingInterface() = default;
};

// The unjournalled interface of KZOpen.CAE.TML.OptionSetting from the class
// registry (ClassInitializer::GetUnjournalledInterface), or null when the
// class is not registered.
IOptionSettingInterface* GetOptionSettingInterface();

}  // namespace Velk::PAVO
