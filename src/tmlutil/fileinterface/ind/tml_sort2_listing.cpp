// The dataset listing of an OP2 file, written when the debug switch of the
// OP2 reader is on: every result dataset with its inquiries, qualifiers and
// attributes, to the listing window or to a named file.
#include <cstdio>
#include <string>

#include "marlo/marlo.h"
#include "tml_sort2_internal.h"

namespace Velk::TmlUtil::Sort2 {

void ListDatasets(vdm_Library* library, const char* file) {
    std::string text;
    auto line = [&](const char* label, const std::string& value) {
        text += label;
        text += value;
        text += "\n";
    };
    for (int index = 0;; ++index) {
        vdm_Dataset* d = Vdm().LibraryDataset(library, index);
        if (!d) break;
        TERNA_DatasetInq inq;
        Vdm().DatasetInq(d, &inq);
        if (inq.result_type < 0) continue;
        TERNA_DatasetSize size;
        Vdm().DatasetSizeInq(d, &size);
        line("Dataset name:       ", size.name);
        line("Dataset index:      ", std::to_string(index));
        line("Result type:        ", std::to_string(inq.result_type));
        line("Result name:        ", inq.result_name);
        line("Auxiliary string:   ", inq.auxiliary);
        line("History flag:       ", std::to_string(inq.history));
        for (int q = 0; q < inq.num_qualifiers; ++q) {
            line("Qualifier index:    ", std::to_string(q));
            line("Qualifier type:     ", std::to_string(inq.qualifier_types[q]));
        }
        line("Qualifier string:   ", inq.qualifier_string);
        line("Parent entity type: ", std::to_string(inq.parent_entity_type));
        line("Child entity type:  ", std::to_string(inq.child_entity_type));
        int count = 0;
        Vdm().DatasetSearchAttributes(d, "*", 0x7fffffff, nullptr, &count);
        if (count > 0) {
            text += "Attributes:\n";
            for (int a = 0; a < count; ++a) {
                vdm_Attribute* at = Vdm().DatasetAttribute(d, a);
                char name[TERNA_NAME_LENGTH] = "";
                int type = 0, length = 0;
                Vdm().AttributeInq(at, name, &type, &length);
                std::string value;
                if (type == terna::kAttributeInt) {
                    int v = 0;
                    Vdm().AttributeValueInt(at, &v);
                    value = Format("%d", v);
                } else if (type == terna::kAttributeReal) {
                    double v = 0;
                    Vdm().AttributeValueReal(at, &v);
                    value = Format("%f", v);
                } else if (type == terna::kAttributeText || type == terna::kAttributeWideText) {
                    std::string buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
                    Vdm().AttributeValueText(at, buffer.data(), static_cast<int>(buffer.size()));
                    value = buffer.c_str();
                } else {
                    value = "N/A";
                }
                text += Format("%s = %s\n", name, value.c_str());
            }
        }
        text += "\n";
    }
    if (file) {
        if (std::FILE* f = std::fopen(file, "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    } else {
        listUIprintf("%s", text.c_str());
    }
}

}  // namespace Velk::TmlUtil::Sort2
