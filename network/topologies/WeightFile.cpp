#include "network/topologies/WeightFile.h"

#include "network/components/NetworkError.h"
#include "network/components/data/Stream.h"
#include "network/topologies/RecallNetwork.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>

namespace network {
namespace {

// Words after '#' longer than this never match a name of ours.
constexpr std::size_t kMaxWord = 127;

// Creates "<path>.<random>.part" beside the target, never opening a file or link that is already
// there; the name is kept in partial. False when no name could be created.
bool CreatePartialFile(Stream& file, const std::string& path, std::string& partial)
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tag(8, '0');
        for (char& c : tag)
            c = kDigits[random() % (sizeof kDigits - 1)];
        partial = path + "." + tag + ".part";
        if (file.CreateNew(partial))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

std::uint16_t ReadWeightFileVersion(Stream& file)
{
    file.Rewind();
    std::string word;
    while (file.SkipPast('#')) {
        if (!file.ReadWord(word, kMaxWord))
            break;
        if (word == "PQWeightFileVersion") {
            std::uint32_t version = 0;
            if (file.TryReadUnsigned(version) == Stream::Status::Ok)
                return static_cast<std::uint16_t>(version);
            return kWeightFileVersionAbsent;
        }
    }
    return kWeightFileVersionAbsent;
}

bool FindWeightFileSection(Stream& file, const std::string& type, const std::string& name)
{
    file.Rewind();
    std::string word;
    while (file.SkipPast('#')) {
        if (!file.ReadWord(word, kMaxWord))
            return false;
        if (word == name)
            return file.ReadWord(word, kMaxWord) && word == type;
    }
    return false;
}

void WriteSectionHeader(Stream& file, const std::string& type, const std::string& name)
{
    file.Write("#");
    file.Write(name);
    file.Write(" ");
    file.Write(type);
    file.Write("\n");
}

void WriteWeightFileHeader(Stream& file)
{
    file.Write("#PQWeightFileVersion ");
    file.WriteInt(kWeightFileVersion, ";\n\n");
}

int WriteWeightFile(RecallNetwork& net, const std::string& path, const std::string& comment)
{
    if (path.empty())
        return 1;
    std::string partial;
    Stream file;
    if (!CreatePartialFile(file, path, partial))
        return 1;
    bool ok = true;
    try {
        WriteWeightFileHeader(file);
        file.Write(comment);
        file.Write("\n\n");
        net.WriteComponentSections(file);
        net.WriteNormalizationSections(file);
    } catch (const std::exception&) {
        ok = false;
    }
    ok = file.Close() && ok;
    if (!ok || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}

int ReadWeightFile(RecallNetwork& net, const std::string& path)
{
    Stream file;
    if (path.empty() || !file.Open(path, true))
        return 1;
    try {
        if (net.ReadComponentSections(file) != 0)
            return 2;
        if (net.ReadNormalizationSections(file) != 0)
            return 3;
    } catch (const DataError&) {
        return 3;
    } catch (const std::bad_alloc&) {
        return 3;
    } catch (const std::length_error&) {
        return 3;
    }
    return 0;
}

} // namespace network
