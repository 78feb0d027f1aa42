// The unjournalled interface of the automation class
// "KZOpen.CAE.TML.AfuFileManager", which another host library offers: it
// deletes AFU files and looks up the record objects of AFU records.
//
// A library obtains the interface with AskAfuFileManager(); the framework's
// class registry offers the same object as the unjournalled interface of the
// class path kAfuFileManagerClassPath. Its operations are not journalled.
// Statuses are 0 or a store status (38035xx).
#pragma once

#include <cstdint>

namespace Velk::CaeUtils::Tml {

// A unit of one axis of a record: the store's measure code (the data type
// of the axis's measure group) and its unit code.
struct BaseUnit {
    int measure = 0;
    int unit = 0;
};

}  // namespace Velk::CaeUtils::Tml

namespace Velk::PAVO {

inline constexpr const char* kAfuFileManagerClassPath = "KZOpen.CAE.TML.AfuFileManager";

// The record object that a lookup hands out. Its unit queries describe the
// record as it was when it was looked up; the caller ends the object with
// Release().
class IAfuRecordObject {
public:
    // The abscissa unit.
    virtual const Velk::CaeUtils::Tml::BaseUnit* AskFirstUnit() const = 0;
    // The ordinate (numerator) unit.
    virtual const Velk::CaeUtils::Tml::BaseUnit* AskSecondUnit() const = 0;
    virtual void Release() = 0;

protected:
    ~IAfuRecordObject() = default;
};

class IAfuFileManager {
public:
    // The interface identity value of the class.
    virtual std::uint32_t InterfaceIdentity() = 0;
    // Deletes the AFU file `file`: 0, TML_PLOVA_NoFileName for a null or empty
    // name, TML_PLOVA_FileNotFound, TML_PLOVA_NotAfuFile for a file that is
    // not an AFU store, TML_PLOVA_IoError when it cannot be removed.
    virtual int DeleteAfuFile(const char* file) = 0;
    // The record of `file` whose name is `lookup_text` (the lowest index of
    // that name): *record receives a new record object (null on failure).
    // 0; TML_PLOVA_NoFileName for a null argument; TML_PLOVA_RecordNotFound
    // when no record has that name; the store's status of the read.
    virtual int FindRecord(const char* file, const char* lookup_text, IAfuRecordObject** record) = 0;

protected:
    ~IAfuFileManager() = default;
};

// The process-wide interface object (never null).
IAfuFileManager* AskAfuFileManager();

}  // namespace Velk::PAVO
