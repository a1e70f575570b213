// The MetaStock folder reader: the first two bytes give the MASTER file's length (little endian,
// cut to what follows), then come the MASTER file and the data file of the first security it
// lists. A folder gives its securities and their records, or a result code; it lists each data
// file once, and every record read holds a date and a time that exist, none later than today, in
// date order; what a read leaves out is counted, and counted once.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "foundation/time/DateTime.h"
#include "import/metastock/MetaStockFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

int fuzz::MetaStockFolder(const std::uint8_t* data, std::size_t size)
{
    using namespace import::metastock;
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t masterLength = std::min<std::size_t>(data[0] | (data[1] << 8), rest.size());
    const auto folderPath = FreshFolder("metastock");
    WriteBytes(folderPath / "MASTER", rest.substr(0, masterLength));
    {
        Folder folder;
        if (folder.Open((folderPath / "MASTER").string()) == kOk && !folder.GetSecurities().empty()) {
            const Security first = folder.GetSecurities().front();
            WriteBytes(folderPath / ("F" + std::to_string(first.number) + ".DAT"), rest.substr(masterLength));
            for (const Security& security : folder.GetSecurities()) {
                Require(folder.Find(security.number) == &security);
                long count = 0;
                if (folder.CountRecords(security.number, count) == kOk)
                    Require(count >= 0);
                ReadReport shape;
                if (folder.Measure(security.number, shape) == kOk)
                    Require(shape.records == count && shape.loose >= 0 && shape.loose < security.recordLength);
                std::vector<PriceRecord> records;
                ReadReport read;
                if (folder.ReadRecords(security.number, 0, 0, records, &read) != kOk)
                    continue;
                Require(static_cast<long>(records.size()) + read.unordered + read.future + read.Unlisted() ==
                        read.records);
                const foundation::DateTime now = foundation::DateTime::Now();
                const std::int32_t today = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
                for (std::size_t i = 0; i < records.size(); ++i) {
                    const PriceRecord& record = records[i];
                    Require(record.date >= 19000000 && record.date <= today);
                    Require(record.time >= 0 && record.time < 2400000);
                    Require(i == 0 || record.date > records[i - 1].date ||
                            (record.date == records[i - 1].date && record.time >= records[i - 1].time));
                }
            }
        }
    }
    RemoveFolder(folderPath);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::MetaStockFolder)
