// The stand-in of the AFU file manager class of another host library: its
// operations work on the AFU store directly.
#include "pavo/afu_file_manager.h"
#include "pavo/pavo.h"

#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>

#include "plova/plova.h"

namespace Velk::PAVO {

namespace {

using Velk::CaeUtils::Tml::BaseUnit;

constexpr std::uint32_t kAfuFileManagerIdentity = 0x41465546u;  // "AFUF"

class RecordObject final : public IAfuRecordObject {
public:
    RecordObject(BaseUnit first, BaseUnit second) : first_(first), second_(second) {}
    const BaseUnit* AskFirstUnit() const override { return &first_; }
    const BaseUnit* AskSecondUnit() const override { return &second_; }
    void Release() override { delete this; }

private:
    ~RecordObject() = default;
    BaseUnit first_;
    BaseUnit second_;
};

// Also an interface object of the framework's registry, as the host library
// that owns the class registers it.
class AfuFileManager final : public IPAInterface, public IAfuFileManager {
public:
    std::uint32_t InterfaceIdentity() override { return kAfuFileManagerIdentity; }

    int DeleteAfuFile(const char* file) override {
        if (!file || !*file) return TML_PLOVA_NoFileName;
        struct stat st;
        if (::stat(file, &st) != 0) return TML_PLOVA_FileNotFound;
        // Only an AFU store is deleted: opening it checks its content.
        int handle = -1;
        if (int status = TML_AFU_Open(&handle, file)) return status;
        TML_AFU_Close(handle, file);
        if (std::remove(file) != 0) return TML_PLOVA_IoError;
        // A connection still open elsewhere keeps the store's log and
        // shared-memory files beside it; a new store made under the same name
        // would take that log for its own and replay the old pages into
        // itself. They go with the store.
        const std::string path(file);
        for (const char* beside : {"-wal", "-shm", "-journal"}) std::remove((path + beside).c_str());
        return 0;
    }

    int FindRecord(const char* file, const char* lookup_text, IAfuRecordObject** record) override {
        if (!record) return TML_PLOVA_NoFileName;
        *record = nullptr;
        if (!file || !lookup_text) return TML_PLOVA_NoFileName;
        int status = 0, index = 0;
        const bool found = TML_AFU_AskRecordExisted(file, -1, lookup_text, &status, &index);
        if (status) return status;
        if (!found || index < 1) return TML_PLOVA_RecordNotFound;
        TML_plova_header_s header;
        TML_AFU_InitializePlovaHeader(&header);
        if ((status = TML_AFU_ReadHeader(file, index, -1, &header))) return status;
        RecordObject* object = new (std::nothrow)
            RecordObject(BaseUnit{header.abscissa_group.data_type, header.abscissa_unit},
                         BaseUnit{header.ordinate_group.data_type, header.ordinate_unit});
        if (!object) return TML_PLOVA_NoMemory;
        *record = object;
        return 0;
    }
};

}  // namespace

namespace {
AfuFileManager& manager() {
    static AfuFileManager m;
    return m;
}

// The class's registration, for the life of the library.
const ClassInitializer s_registration(kAfuFileManagerClassPath, nullptr, &manager());
}  // namespace

IAfuFileManager* AskAfuFileManager() { return &manager(); }

}  // namespace Velk::PAVO
