#pragma once

// The frame of a weight file (".pqw"): the version line, the optional comment, the section headers
// that name each component and its type, the section search and the normalization sections. The
// data inside a component's section is the component's own.

#include <cstdint>
#include <string>

class RecallNetwork;

namespace network {

class Stream;

inline constexpr std::uint16_t kWeightFileVersion = 215;
inline constexpr std::uint16_t kWeightFileVersionAbsent = 100;

// Writes the network's weight file; 0 on success, 1 when the file cannot be written. The file is
// written beside the target under a fresh name, readable by its owner only, and renamed over it,
// so a failed write never destroys an older file.
int WriteWeightFile(RecallNetwork& net, const std::string& path, const std::string& comment);

// Reads a weight file into the network: 0, 1 cannot open, 2 sections or sizes do not match,
// 3 normalization channel counts differ or the data is malformed.
int ReadWeightFile(RecallNetwork& net, const std::string& path);

// The number after "#PQWeightFileVersion", 100 when the file has none.
std::uint16_t ReadWeightFileVersion(Stream& file);

// Positions the file just after the header of the section with this name and type. The search
// starts at the beginning and stops at the first section of that name.
bool FindWeightFileSection(Stream& file, const std::string& type, const std::string& name);

void WriteSectionHeader(Stream& file, const std::string& type, const std::string& name);
void WriteWeightFileHeader(Stream& file);

} // namespace network
