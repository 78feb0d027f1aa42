// The library's twelve error modules: code ranges registered with the error
// service at load, each with a message callback that gives the localised
// text of a code. Each module's table is localised on the first lookup of
// one of its codes, then only read.
#include "tml_errors.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kestra/error.h"
#include "kestra/l10n.h"
#include "marlo/marlo.h"
#include "tmlutil/tml_error_codes.h"

namespace {

constexpr const char* kSource = "src/tmlutil/no/ind/tml_errors";

struct MessageRow {
    int code;
    const char* key;
    const char* english;
    const char* context;  // null: the module's context
};

struct MessageEntry {
    int code;
    const char* text;
};

// One error module: its range, its rows and the table built from them.
struct ErrorModule {
    int base;
    int count;
    const char* context;
    const MessageRow* rows;
    std::size_t row_count;
    std::once_flag built;
    std::vector<MessageEntry> table;

    const char* Lookup(int code) {
        std::call_once(built, [this] { Build(); });
        auto range = std::equal_range(table.begin(), table.end(), MessageEntry{code, nullptr},
                                      [](const MessageEntry& a, const MessageEntry& b) { return a.code < b.code; });
        return range.first == range.second ? nullptr : range.first->text;
    }

    void Build() {
        table.reserve(row_count);
        for (std::size_t i = 0; i < row_count; ++i) {
            const MessageRow& r = rows[i];
            table.push_back({r.code, Velk::System::L10N::Localize(kSource, r.key, r.english,
                                                                   r.context ? r.context : context)});
        }
        std::stable_sort(table.begin(), table.end(),
                         [](const MessageEntry& a, const MessageEntry& b) { return a.code < b.code; });
        table.erase(std::unique(table.begin(), table.end(),
                                [](const MessageEntry& a, const MessageEntry& b) { return a.code == b.code; }),
                    table.end());
    }

    // Releases the table at unload; the texts belong to the localisation
    // service. The built flag stays set, so a late lookup finds nothing.
    void Release() { std::vector<MessageEntry>().swap(table); }
};

const MessageRow kRows3802500[] = {
    {3802501, "NullValue", "A NULL value was encountered.", nullptr},
    {3802502, "Op2FileNotExist", "The OP2 file does not exist.", "Ostrel:XY Function Navigator:Load OP2 file"},
    {3802503, "NotAllowDeletingDefaultAFUFile", "The default AFU file is not allowed to be deleted.", "Ostrel:XY Function Navigator:Delete AFU file"},
    {3802504, "FailToLoadVKI", "Failed to load VKI.", nullptr},
    {3802505, "InvalidInputLeZeroData", "Input values must be greater than zero.", nullptr},
    {3802506, "FailToDeleteAfu", "Failed to remove afu file from system.", nullptr},
    {3802507, "LogFileNotFound", "The specified log file is not writable.", nullptr},
};

const MessageRow kRows3802580[] = {
    {3802581, "NavigatorNotOpened", "XY Function Navigator is not opened.", nullptr},
};

const MessageRow kRows3802600[] = {
    {3802601, "InvalidFileTypeForImportExport", "Invalid file type for AFU importing or exporting.", "Tramelo -> Import/Export"},
    {3802602, "InvalidDataForExportToAfu", "Invalid data for exporting to AFU file.", "Tramelo -> Import/Export"},
    {3802603, "InvalidComplexDataForExportToAfu", "Invalid Complex Data for exporting to AFU file.", "Tramelo -> Import/Export"},
    {3802604, "UnsortedComplexDataInCsv", "Complex Data in CSV file is unsorted.", nullptr},
    {3802605, "NotCsvFile", "This is not a *.csv file.", nullptr},
    {3802606, "InvalidCsvFileName", "Invalid file name.", nullptr},
    {3802607, "CsvFileNotExist", "The CSV file does not exist.", nullptr},
    {3802608, "InvalidCsvAttributeName", "Invalid CSV Attribute Name.", nullptr},
    {3802609, "InvalidCsvColumnName", "Invalid CSV Column Name.", nullptr},
    {3802610, "TmlCSVInvalidColumnNameCountError", "Invalid CSV Column Name\n\nPlease make sure column name is separated by \",\" and \ntotal column number should not be less than 2.", nullptr},
    {3802611, "InvalidRealDataInCsv", "Invalid Real Data in CSV Data Column.", nullptr},
    {3802612, "InvalidLineInCsv", "CSV file contains invalid line.", nullptr},
    {3802613, "InvalidDataForExportToCsv", "Invalid data for exporting to a CSV file.", nullptr},
};

const MessageRow kRows3802650[] = {
    {3802651, "MatFileNotExist", "The MAT file does not exist.", nullptr},
    {3802652, "FailToOpenMatFile", "Failed to open the MAT file.", nullptr},
    {3802653, "FailToCloseMatFile", "Failed to close the MAT file.", nullptr},
    {3802654, "NotSupportMatFormat", "This kind of MAT file format can not be supported.", nullptr},
    {3802655, "FailToWriteMatFile", "Failed to write MAT file.", nullptr},
    {3802656, "FailToReadHeaderFromMatFile", "Failed to read header from MAT file.", nullptr},
    {3802657, "FailToReadDataFromMatFile", "Failed to read data from MAT file.", nullptr},
    {3802658, "FailToWriteHeaderToMatFile", "Failed to write header to MAT file.", nullptr},
    {3802659, "FailToWriteDataToMatFile", "Failed to write data to MAT file.", nullptr},
    {3802660, "NotMatFile", "This is not a *.mat file.", nullptr},
};

const MessageRow kRows3802700[] = {
    {3802701, "FailToReadRecordHeaderFromDacFile", "Failed to read record header from DAC file.", nullptr},
    {3802702, "InvalidDacFile", "Not a valid dac file.", nullptr},
    {3802703, "FailToWriteRecordHeaderToDacFile", "Failed to write record header to DAC file.", nullptr},
    {3802704, "DacFileAlreadyOpened", "DAC File has already been opened.", nullptr},
    {3802705, "InvalidInputForDac", "Invalid Input.", nullptr},
    {3802706, "FailToOpenDacFile", "Failed to open the DAC file.", nullptr},
    {3802707, "FailToWriteDataToDacFile", "Failed to write data to DAC file.", nullptr},
    {3802708, "NoWriteAccessForDacFile", "DAC File is not in write mode.", nullptr},
    {3802709, "NoReadAccessForDacFile", "DAC File is not in read mode.", nullptr},
    {3802710, "NoDataToWriteToDacFile", "No data is written to DAC file.", nullptr},
    {3802711, "FailToLocatePosition", "Failed to locate read/write position.", nullptr},
    {3802712, "FailToReadDataFromDacFile", "Failed to read data from DAC file.", nullptr},
    {3802713, "ExtraDetailKeywordNotFoundInDacFile", "Extra details keyword is not found in DAC file.", nullptr},
    {3802714, "OpenCallNotMadeForDac", "Open call has not been made.", nullptr},
    {3802715, "UnknownStatusForDac", "Status is not yet known.", nullptr},
    {3802716, "FailToReadExtraDetails", "Failed to read extra details.", nullptr},
    {3802717, "FailToWriteExtraDetails", "Failed to write extra details.", nullptr},
    {3802718, "InvalidHandleForDac", "Invalid handle.", nullptr},
    {3802719, "InvalidStartPoint", "Start point for read is beyond end of signal.", nullptr},
    {3802720, "InvalidEndPoint", "End point for read is before start point.", nullptr},
    {3802721, "NegativeSampleRate", "Sample rate must be positive.", nullptr},
    {3802722, "ZeroPointCount", "Number of points must be greater than zero.", nullptr},
    {3802723, "InvalidStatistics", "Statistics are not valid.", nullptr},
    {3802724, "PointCountLessThan2", "Points of record data should be more than 1.", nullptr},
    {3802725, "InvalidDataForExportToDacFile", "DAC file only supports Even spacing, Real only, Time history data.", nullptr},
    {3802726, "NotDacFile", "This is not a *.dac file.", nullptr},
    {3802727, "DacFileNotExist", "The DAC file does not exist.", nullptr},
    {3802728, "OnlyWriteSingleRecord", "DAC file only allows to be written with single record.", nullptr},
    {3802729, "DacNotSupportAppendData", "DAC file does not support to append data.", nullptr},
};

const MessageRow kRows3802750[] = {
    {3802751, "RpcFileNotExist", "The RPCIII file does not exist.", nullptr},
    {3802752, "FailToOpenRpcFile", "Failed to open the RPCIII file.", nullptr},
    {3802753, "FailToCloseRpcFile", "Failed to close the RPCIII file.", nullptr},
    {3802754, "InvalidFormatForRpcFile", "Invalid format for the RPCIII file.", nullptr},
    {3802755, "InvalidHeaderForRpcFile", "Invalid header for the RPCIII file.", nullptr},
    {3802756, "FailToReadHeaderFromRpcFile", "Failed to read header from RPCIII file.", nullptr},
    {3802757, "FailToReadDataFromRpcFile", "Failed to read data from RPCIII file.", nullptr},
    {3802758, "FailToWriteHeaderToRpcFile", "Failed to write header to RPCIII file.", nullptr},
    {3802759, "FailToWriteDataToRpcFile", "Failed to write data to RPCIII file.", nullptr},
    {3802760, "NotRpcFile", "This is not a *.rpc file.", nullptr},
    {3802761, "NoOrdinateValuesForRpcFile", "No input ordinate values when writing to RPCIII file.", nullptr},
    {3802762, "InvalidDataForSingleRecord", "RPCIII file only supports Even spacing, Real only, Time history data.", nullptr},
    {3802763, "InvalidDataForMultipleRecords", "RPCIII file only supports Even spacing, Real only, Time history data, same X data after unit conversion.", nullptr},
    {3802764, "RpcNotSupportAppendData", "RPCIII file does not support to append data.", nullptr},
};

const MessageRow kRows3802800[] = {
    {3802801, "NotUnvFile", "This is not a *.unv file.", nullptr},
    {3802802, "NotContainUnvDataset58", "This is not a dataset58 universal file.", nullptr},
    {3802803, "UnvFileNotExist", "The Dataset58 Universal file does not exist.", nullptr},
    {3802804, "FailToOpenUnvFile", "Failed to open the Dataset58 Universal file.", nullptr},
    {3802805, "FailToCloseUnvFile", "Failed to close the Dataset58 Universal file.", nullptr},
    {3802806, "FailToReadRecordHeaderFromUnvFile", "Failed to read record header from Dataset58 Universal file.", nullptr},
    {3802807, "FailToReadRecordDataFromUnvFile", "Failed to read record data from Dataset58 Universal file.", nullptr},
    {3802808, "FailToWriteRecordHeaderToUnvFile", "Failed to write record header to Dataset58 Universal file.", nullptr},
    {3802809, "FailToWriteRecordDataToUnvFile", "Failed to write record data to Dataset58 Universal file.", nullptr},
    {3802810, "NoValidRecordForUnvImport", "No valid records can be imported.", nullptr},
    {3802811, "UnvExportUnitsError", "Failed to write units to Dataset58 Universal file.", nullptr},
    {3802812, "UnvImportRecordDataError", "The amount of data values is different from the number of data pairs.", nullptr},
};

const MessageRow kRows3802850[] = {
    {3802851, "IncompatibleAbscissaMeasure", "The abscissa measures of the AFU records are not compatible.", nullptr},
    {3802852, "IncompatibleAbscissaDataPoints", "The abscissa data points of the AFU records are not compatible.", nullptr},
    {3802853, "IncompatibleOrdinateMeasure", "The ordinate measures of the AFU records are not compatible.", nullptr},
    {3802854, "IncompatibleFunctionType", "The function types of the AFU records are not compatible.", nullptr},
    {3802855, "IncompatibleDataFormat", "Not compatible with Data Format(real/complex) of AFU records.", nullptr},
    {3802856, "InvalidAfuRecordForSIGN", "Complex AFU record can not be operated by SIGN.", nullptr},
    {3802857, "InvalidAfuRecordForComplexConjugate", "Real Only AFU record can not be operated by Complex Conjugate.", nullptr},
    {3802858, "InputXRangeNotAcrossXRangeOfAfuRecord", "The given X range is not across the X range of record data.", nullptr},
    {3802859, "SequentialDataNotSupported", "Sequential data is not supported.", nullptr},
    {3802860, "NegativeValueForMovingAverageNumber", "Moving average number must be positive.", nullptr},
    {3802861, "PolynomialOrderMustBe1Thru8", "Order of the polynomial must be 1 thru 8.", nullptr},
    {3802862, "PolynomialOrderMustBeLessThanPointCount", "Order of the polynomial must be less than the number of data points.", nullptr},
    {3802863, "XIncrementMustBeGreaterThanZero", "X increment must be greater than zero.", nullptr},
    {3802864, "XEndPointMustBeGreaterThanXStartPoint", "X end point must be greater than X start point.", nullptr},
    {3802865, "OutOfRangeForXIncrement", "X increment can not be greater than the difference between X end point and X start point.", nullptr},
    {3802866, "NotEnoughDataPoints", "Not enough data points for specified operation.", nullptr},
    {3802867, "InvalidSpacingOfAfuRecordForFFT", "Only Even AFU record can be operated by FFT.", nullptr},
    {3802868, "InvalidDomainForFFT", "FFT only can operate on Time, Frequency or Order domain.", nullptr},
    {3802869, "TooLessPointsForFFT", "Points of record for FFT should be more than 1.", nullptr},
    {3802870, "InvalidAfuRecordForForwardFFT", "Complex AFU record can not be operated by Forward FFT.", nullptr},
    {3802871, "NoValidRecordForSynchronization", "No valid record for synchronization.", nullptr},
    {3802872, "InvalidOptionForSingleMath", "Invalid option for the single record math operation.", nullptr},
    {3802873, "InvalidOptionForMultMath", "Invalid option for the multiple record math operation.", nullptr},
    {3802874, "InvalidOptionForOverallMath", "Invalid option for the overall math operation.", nullptr},
    {3802875, "InvalidOutputFileType", "Invalid output file type.", nullptr},
    {3802876, "InvalidInterpolationMethod", "Invalid interpolation method.", nullptr},
    {3802877, "NegativeXValueForLogOperator", "X values must be greater than zero for a logarithmic operation.", nullptr},
    {3802878, "NegativeYValueForLogOperator", "Y values must be greater than zero for a logarithmic operation.", nullptr},
    {3802879, "OutOfRangeForXValue", "The X value is out of range.", nullptr},
    {3802880, "InvalidAfuRecordForMultiConjugate", "For Conjugate Multiply operation, the multiplying AFU record must have Complex Data Format", nullptr},
    {3802881, "TooLessAfuRecordCount", "At least two records are needed", nullptr},
    {3802882, "InvalidDataForTimeToSRSConversion", "It must be Time, Real only, Evenly spaced data for Time to SRS conversion.", nullptr},
    {3802883, "InvalidDataForSRSToTimeConversion", "It must be SRS, Real only, Evenly spaced data for SRS to Time conversion.", nullptr},
    {3802884, "ZeroYValueError", "Zero Y value was found for the specified operation.", nullptr},
    {3802885, "DuplicateAdjacentXValues", "Adjacent X values must not be equal.", nullptr},
    {3802886, "AllXValuesMustBeUnique", "All X values must be unique for the specified operation.", nullptr},
    {3802887, "AbscissaMeasureMustBeFrequency", "Abscissa measure type must be Frequency for the specified operation.", nullptr},
    {3802888, "TmlAfuFunctionMustBePSDorFitted", "Function must be a Power Spectral Density (PSD) or a Fast RMS Fitted PSD for the specified operation.", nullptr},
    {3802889, "TmlAfuFunctionOnlyOneFunctionAllowed", "To perform the Fast RMS PSD Fit operation, only one function record can be selected at a time.", nullptr},
    {3802890, "TmlAfuFunctionNumDataPointsZero", "The number of data points must not be zero.", nullptr},
    {3802891, "TmlAfuFunctionOrder", "Invalid order for the Fast RMS PSD Fit.", nullptr},
    {3802892, "TmlAfuFunctionRelativeOrder", "Invalid relative order for the Fast RMS PSD Fit.", nullptr},
    {3802893, "TmlAfuFunctionCutoffFrequencyFraction", "Invalid cutoff frequency fraction for the Fast RMS PSD Fit.", nullptr},
    {3802894, "TmlAfuFunctionSlope", "Slope must be non-zero.", nullptr},
    {3802895, "TmlAfuFunctionSelectOneFunctionRecord", "Select one function record.", nullptr},
    {3802896, "TmlAfuFunctionInvalidFastRMSFit", "Fast RMS Fit process failed. Could not create Fitted PSD Function.", nullptr},
    {3802897, "TmlAfuFunctionEndNonZero", "Function slope at end is not zero. This might introduce undesired low frequency input in the SRS.", nullptr},
    {3802898, "InvalidDomainForPSDtoTime", "PSD to Time conversion can operate only on Frequency domain.", nullptr},
    {3802899, "InvalidDomainForTimetoPSD", "Time to PSD conversion can operate only on time domain.", nullptr},
    {3802900, "AbscissaMeasureMustBeFrequencyOrTime", "Abscissa measure type must be Frequency or Time for the specified operation.", nullptr},
    {3802901, "InvalidFFTAveragingMethod", "Invalid FFT Averaging Method.", nullptr},
    {3802902, "InvalidOverlapPercentage", "Invalid overlap percentage value, value should be between 0 and 100.", nullptr},
    {3802903, "InvalidFramesPerAverage", "Invalid number of Frames per Average. value should be greater then zero.", nullptr},
    {3802904, "InvalidFirstStartPoint", "Invalid first start point value, value should be greater then zero.", nullptr},
    {3802905, "InvalidExponentialValue", "Invalid exponential value. value should be greater then zero.", nullptr},
    {3802906, "InvalidFirstPointAndFrameSizeCombination", "Invalid first start point and frame size combination. sum of these two values should be less than the number of input points.", nullptr},
    {3802907, "InvalidDomainForFFTAveraging", "FFT Averaging can only be performed on time domain..", nullptr},
    {3802908, "InvalidDataFormatRequested", "Given Record is of type Real only", nullptr},
};

const MessageRow kRows3802950[] = {
    {3802951, "TML_data_manger_uninitialized", "TML data manager is not initialized yet.", nullptr},
    {3802952, "TmlAfuInvalidRecordNameError", "The AFU record name does not exist.", nullptr},
    {3802953, "TML_double_to_float_overflow", "Double value to float value conversion overflow.", nullptr},
    {3802954, "UnsupportedExportFile", "Not support to write data into the given file.", nullptr},
    {3802955, "UnsupportedExportDataForTableField", "Not support to write string data into table field.", nullptr},
};

const MessageRow kRows3803000[] = {
    {3803001, "TmlUnitManagementNoMappedMeasureName", "Can not find the mapped unlocalized measure name.", nullptr},
    {3803002, "TmlUnitManagementNoMappedUnitName", "Can not find the mapped unlocalized unit name.", nullptr},
    {3803003, "NullKzUnitTagError", "Invalid Unit Type.", nullptr},
    {3803004, "KzUnitIsNotExistInTml", "The unit is not recognized by Tramelo module. \nPlease follow the steps to register the unit to Tramelo Module.", nullptr},
    {3803005, "InvalidQuantityError", "Invalid Quantity.", nullptr},
    {3803006, "NotInSameContextError", "The input objects do not have same context object.", nullptr},
};

const MessageRow kRows3803050[] = {
    {3803051, "InvalidEccentricityError", "Invalid eccentricity, eccentricity should be greater than zero.", nullptr},
    {3803052, "InvalidFrequencyIncrementError", "Invalid frequency increment, frequency increment should be greater than zero.", nullptr},
    {3803053, "InvalidMassError", "Invalid mass, mass should be greater than zero.", nullptr},
    {3803054, "InvalidMaxTimeError", "Invalid maximum time, maximum time should be greater than zero.", nullptr},
    {3803055, "InvalidMinMaxTimeCombinationError", "Invalid maximum time, maximum time should be greater than minimum time.", nullptr},
    {3803056, "InvalidMinTimeError", "Invalid minimum time, minimum time should be greater than zero.", nullptr},
    {3803057, "InvalidNumberOfCyclesError", "Invalid Number of cycles, Number of cycles should be greater than zero.", nullptr},
    {3803058, "InvalidNumberOfIntervelsError", "Invalid Number of Intervels, Number of Intervels should be greater than one.", nullptr},
    {3803059, "InvalidTimeIncrementError", "Invalid time increment, time increment should be greater than zero.", nullptr},
    {3803060, "InvalidTimePeriodError", "Invalid time period, time period should be greater than zero.", nullptr},
    {3803061, "InvalidTimePeriodWidthCombinationError", "Invalid time Period, time period should be greater than width.", nullptr},
    {3803062, "InvalidWidthError", "Invalid width, width should be greater than zero.", nullptr},
    {3803063, "InvalidFrequencyError", "Invalid Frequency, Frequency should be greater than zero.", nullptr},
    {3803064, "InvalidSlopeErrorr", "Invalid slope, slope should be greater than zero.", nullptr},
};

const MessageRow kRows3803100[] = {
    {3803101, "PchFileNotExist", "The PCH file does not exist.", nullptr},
    {3803102, "FailToOpenPchFile", "Failed to open the PCH file.", nullptr},
    {3803103, "FailToClosePchFile", "Failed to close the PCH file.", nullptr},
    {3803104, "NotSupportpchFormat", "This kind of PCH file format can not be supported.", nullptr},
    {3803105, "FailToReadHeaderFromPchFile", "Failed to read header from PCH file.", nullptr},
    {3803106, "FailToReadDataFromPchFile", "Failed to read data from PCH file.", nullptr},
    {3803107, "NotPchFile", "This is not a *.pch file.", nullptr},
    {3803108, "zeroRecordsPchFile", "Zero records found for the opted selections.", nullptr},
};

template <std::size_t N>
constexpr std::size_t size_of(const MessageRow (&)[N]) { return N; }

ErrorModule g_modules[] = {
    {3802500, 80, "Tramelo -> Read/Write AFU file", kRows3802500, size_of(kRows3802500), {}, {}},
    {3802580, 20, "XY Function Navigator", kRows3802580, size_of(kRows3802580), {}, {}},
    {3802600, 50, "Tramelo -> Read/Write CSV file", kRows3802600, size_of(kRows3802600), {}, {}},
    {3802650, 50, "Tramelo -> Read/Write MAT file", kRows3802650, size_of(kRows3802650), {}, {}},
    {3802700, 50, "Tramelo -> Read/Write DAC file", kRows3802700, size_of(kRows3802700), {}, {}},
    {3802750, 50, "Tramelo -> Read/Write PRCIII file", kRows3802750, size_of(kRows3802750), {}, {}},
    {3802800, 50, "Tramelo -> Read/Write UNV58 file", kRows3802800, size_of(kRows3802800), {}, {}},
    {3802850, 100, "Tramelo -> Math Operation", kRows3802850, size_of(kRows3802850), {}, {}},
    {3802950, 50, "Tramelo -> Data Manager module", kRows3802950, size_of(kRows3802950), {}, {}},
    {3803000, 50, "Tramelo -> Unit Manager module", kRows3803000, size_of(kRows3803000), {}, {}},
    {3803050, 50, "Tramelo -> Excitation Function", kRows3803050, size_of(kRows3803050), {}, {}},
    {3803100, 50, "Tramelo -> Read PCH file", kRows3803100, size_of(kRows3803100), {}, {}},
};

ErrorModule& module_of(int base) {
    for (ErrorModule& m : g_modules)
        if (m.base == base) return m;
    return g_modules[0];
}

// Shows the text of a code in a dialog with a localised title; nothing when
// the code has no text.
using DialogFn = int (*)(const char*, const char* const*, int, bool, void*);
void show_dialog(int code, const char* title_key, const char* title_english, DialogFn dialog) {
    const char* text = ERROR_decode(code);
    if (!text) return;
    const char* title =
        Velk::System::L10N::Localize(kSource, title_key, title_english, "Tramelo -> Read/Write AFU file");
    const char* lines[1] = {text};
    dialog(title, lines, 1, false, nullptr);
}

}  // namespace

extern "C" {

const char* TML_ask_afu_file_error_text(int code, void*) { return module_of(3802500).Lookup(code); }
const char* TML_ask_navigator_error_text(int code, void*) { return module_of(3802580).Lookup(code); }
const char* TML_ask_import_export_error_text(int code, void*) { return module_of(3802600).Lookup(code); }
const char* TML_ask_mat_error_text(int code, void*) { return module_of(3802650).Lookup(code); }
const char* TML_ask_dac_error_text(int code, void*) { return module_of(3802700).Lookup(code); }
const char* TML_ask_rpc_error_text(int code, void*) { return module_of(3802750).Lookup(code); }
const char* TML_ask_unv58_error_text(int code, void*) { return module_of(3802800).Lookup(code); }
const char* TML_ask_math_error_text(int code, void*) { return module_of(3802850).Lookup(code); }
const char* TML_ask_data_manager_error_text(int code, void*) { return module_of(3802950).Lookup(code); }
const char* TML_ask_unit_manager_error_text(int code, void*) { return module_of(3803000).Lookup(code); }
const char* TML_ask_excitation_error_text(int code, void*) { return module_of(3803050).Lookup(code); }
const char* TML_ask_pch_error_text(int code, void*) { return module_of(3803100).Lookup(code); }

void TML_display_error(int code) { show_dialog(code, "TML_display_error 1", "Error", &mtErrorDialog); }

void TML_display_warning(int code) { show_dialog(code, "TML_display_warning 1", "Warning", &mtWarningDialog); }

}  // extern "C"

namespace tml::detail {

void ReleaseErrorTables() {
    for (auto it = std::rbegin(g_modules); it != std::rend(g_modules); ++it) it->Release();
}

}  // namespace tml::detail
