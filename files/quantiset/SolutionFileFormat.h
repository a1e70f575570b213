#pragma once

#include <cstdint>
#include <string>

// Names, keys and paths of the quantiset file (".vqs") and of a quantiset's files in the work
// directory, shared by its writer and reader.
namespace files::solution {

// Target codes of a quantiset file (program versions 2.0, 2.1, 3.0 and 3.1).
enum SolutionFileVersion : int {
    kVersion20 = 2,
    kVersion21 = 3,
    kVersion30 = 4,
    kVersion31 = 5,
    kCurrentVersion = kVersion31,
};

inline constexpr const char* kVersionLine = "Orvanta Solution File v.";
inline constexpr const char* kName = "S_NAME: ";
inline constexpr const char* kGroup = "S_GROUP: ";
inline constexpr const char* kGroupDesc = "S_GROUP_DESC: ";
inline constexpr const char* kSource = "S_SOURCE: ";
inline constexpr const char* kDesc = "S_DESC: ";
inline constexpr const char* kNotes = "S_NOTES: ";
inline constexpr const char* kNotesEnd = "S_NOTES_END";
inline constexpr const char* kInput = "S_INPUT: ";
inline constexpr const char* kHeaderEnd = "S_HEADER_END";
inline constexpr const char* kEndOfSolution = "END OF SOLUTION";
inline constexpr const char* kWeights = "S_WEIGHTS: ";
inline constexpr const char* kWeightsEnd = "S_WEIGHTS_END";
inline constexpr const char* kFunction = "S_FUNCTION";
inline constexpr const char* kKlvDll = "S_KLVDLL: ";
inline constexpr const char* kKlvDllEnd = "S_KLVDLL_END";
inline constexpr const char* kKlvWeights = "S_KLVWEIGHTS: ";
inline constexpr const char* kKlvWeightsEnd = "S_KLVWEIGHTS_END";

// Periodicity codes of the source line.
inline constexpr std::int32_t kOldIntradayPeriodicity = 0x10001;

// "<work>VQ Solution <id>.vqx"
std::string InternalFilePath(const std::string& workDirectory, std::int32_t quantisetId);
// "<work>VQ Solution <id> Weights <n>.pqw"
std::string WeightFilePath(const std::string& workDirectory, std::int32_t quantisetId, const std::string& number);
// The name a Kelvatra library gets inside a quantiset: its base name up to a " for " (after its
// first character), " for ", the quantiset's file-name-safe name and the library's extension.
std::string InsideLibraryName(const std::string& libraryPath, const std::string& quantisetName);
// A name from a file as a bare file name of its folder: "\" counts as "/"; a name with a folder
// part, "." or "..", or a control character gives empty.
std::string CheckedBareName(const std::string& name);

} // namespace files::solution
