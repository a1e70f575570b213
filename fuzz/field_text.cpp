// The field definition text of a quantiset: the first byte picks the block reader, the rest is
// its lines. Every reader takes any line and answers true or false.

#include "fuzz/FuzzEntries.h"

#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Feeds every line to one line reader.
template <typename ReadLine> void EachLine(const std::string& text, ReadLine&& readLine)
{
    // Splits at line feeds only, so a carriage return stays in the line. A last line without a
    // line feed is still read, and empty text calls the reader not at all.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        readLine(line);
}

} // namespace

// Results of the readers are ignored: a refused line does not end the run, and the next one
// follows on the same object. What the harness checks is that the readers get through any text.
int fuzz::FieldText(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(text);
    // The remainder maps every byte to a reader: 52 % 9 = 7 picks the components. A change of the
    // divisor or the case order gives existing corpus files another reader.
    switch (data[0] % 9) {
    case 0: {
        CUDBFieldGeneticSet set(nullptr);
        set.ReadText(in);
        break;
    }
    case 1: {
        CUDBFieldTrainingSet set(nullptr);
        set.ReadText(in);
        break;
    }
    case 2: {
        CUDBFieldOptimizationSet set(nullptr);
        set.ReadText(in);
        break;
    }
    case 3: {
        CUDBFieldOptimalSet set(nullptr);
        set.ReadText(in);
        break;
    }
    case 4: {
        CUDBFieldPostprocessingSet set(nullptr);
        EachLine(text, [&](const std::string& line) { set.ReadTextLine(line); });
        break;
    }
    case 5: {
        CUDBFieldInputsSet set(nullptr);
        // Declared outside the lambda so that one object accompanies all lines of the block; the
        // header and values of the later cases work the same way.
        CUDBFieldInputsSet::InputText input;
        EachLine(text, [&](const std::string& line) { set.ReadTextLine(line, input); });
        break;
    }
    case 6: {
        CUDBFieldsSet set(nullptr);
        CUDBFieldsSet::HeaderText header;
        EachLine(text, [&](const std::string& line) { set.ReadTextLine(line, header); });
        break;
    }
    case 7: {
        CUDBFieldComponentsSet::TextValues values;
        EachLine(text, [&](const std::string& line) { CUDBFieldComponentsSet::ReadTextLine(line, values); });
        break;
    }
    // Remainder 8, the only one without a case label of its own.
    default: {
        CUDBDataTradingData trading;
        EachLine(text, [&](const std::string& line) { trading.ReadTextLine(line); });
        break;
    }
    }
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::FieldText)
