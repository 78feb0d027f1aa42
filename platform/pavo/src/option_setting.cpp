// The export option settings class as the host library that owns it keeps
// them: one set of values in the process, set by the host (or a test) and
// read by exporters through the unjournalled interface, which the class
// registers with the class registry while a host or test wants it there.
#include "pavo/option_setting.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "kestra/memory.h"
#include "pavo/testing_option_setting.h"

namespace {

class OptionSetting final : public Velk::PAVO::IOptionSettingInterface {
public:
    std::uint32_t InterfaceIdentity() override { return Velk::PAVO::kOptionSettingIdentity; }

    int AskExportOptions(char** record_name, int* function_type_option, int* spacing, int* abscissa_unit,
                         int* data_format, int* ordinate_unit, int* denominator_unit, bool* resort) override {
        std::lock_guard lock(mutex);
        ++export_calls;
        if (record_name && values.record_name) *record_name = SM_string_copy(values.record_name->c_str());
        put(function_type_option, values.function_type_option);
        put(spacing, values.spacing);
        put(abscissa_unit, values.abscissa_unit);
        put(data_format, values.data_format);
        put(ordinate_unit, values.ordinate_unit);
        put(denominator_unit, values.denominator_unit);
        put(resort, values.resort);
        return 0;
    }

    int SetExportOptions(const char* record_name, int function_type_option, int spacing, int abscissa_unit,
                         int data_format, int ordinate_unit, int denominator_unit, bool resort,
                         bool write_header) override {
        std::lock_guard lock(mutex);
        if (record_name) values.record_name = record_name;
        else values.record_name.reset();
        values.function_type_option = function_type_option;
        values.spacing = spacing;
        values.abscissa_unit = abscissa_unit;
        values.data_format = data_format;
        values.ordinate_unit = ordinate_unit;
        values.denominator_unit = denominator_unit;
        values.resort = resort;
        values.write_header = write_header;
        return 0;
    }

    int AskWriteHeader(bool* write_header) override {
        std::lock_guard lock(mutex);
        ++header_calls;
        put(write_header, values.write_header);
        return 0;
    }

    template <typename T>
    static void put(T* out, const std::optional<T>& value) {
        if (out && value) *out = *value;
    }

    std::mutex mutex;
    pavo::testing::OptionValues values;
    std::unique_ptr<Velk::PAVO::ClassInitializer> registration;
    int export_calls = 0;
    int header_calls = 0;
};

OptionSetting& instance() {
    static auto* s = new OptionSetting;
    return *s;
}

}  // namespace

namespace Velk::PAVO {

IOptionSettingInterface* GetOptionSettingInterface() {
    IPAInterface* found = ClassInitializer::GetUnjournalledInterface(kOptionSettingClassPath);
    if (!found || found->InterfaceIdentity() != kOptionSettingIdentity) return nullptr;
    return static_cast<IOptionSettingInterface*>(found);
}

}  // namespace Velk::PAVO

namespace pavo::testing {

void RegisterOptionSetting(bool registered) {
    OptionSetting& s = instance();
    std::unique_ptr<Velk::PAVO::ClassInitializer> ended;
    std::lock_guard lock(s.mutex);
    if (registered && !s.registration)
        s.registration =
            std::make_unique<Velk::PAVO::ClassInitializer>(Velk::PAVO::kOptionSettingClassPath, nullptr, &s);
    else if (!registered)
        ended = std::move(s.registration);
}

void SetOptionValues(const OptionValues& values) {
    std::lock_guard lock(instance().mutex);
    instance().values = values;
}

OptionValues AskOptionValues() {
    std::lock_guard lock(instance().mutex);
    return instance().values;
}

int AskExportOptionsCalls() {
    std::lock_guard lock(instance().mutex);
    return instance().export_calls;
}

int AskWriteHeaderCalls() {
    std::lock_guard lock(instance().mutex);
    return instance().header_calls;
}

void ResetOptionSettingCalls() {
    std::lock_guard lock(instance().mutex);
    instance().export_calls = instance().header_calls = 0;
}

}  // namespace pavo::testing
