/*
 * Generates the C++ source of an external function library as text, and makes the identifiers that
 * this text uses for the inputs. Writer first reduces the options to a few flags (kind of buffer,
 * entry/exit system, date, sample code), and its methods then append one part of the file after
 * another to a shared output stream, guided by those flags. The generated functions depend on each
 * other in the same way: what the memory structure declares must be created, cleared, advanced,
 * saved, restored and released by the functions that follow it. A change to one of these parts
 * therefore usually needs a matching change in the others. Strings passed to Line are generated
 * code, so their conditions run in the generated library and not here.
 */
#include "definitions/library/DllTemplateWriter.h"

#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "definitions/FunctionDefEdit.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace definitions {

namespace {

// Comment recognises these rulers by their first character and writes them directly behind the
// slashes, without a space.
const std::string kHeavy(75, '=');
const std::string kLight(75, '-');
constexpr const char* kVersion = "4.0";

// Divides the inputs into two kinds that the whole generator treats differently: constants are
// read once when memory is created and kept as constant_ members, while the others are read on
// each bar and may get a buffer.
bool IsConstant(short type)
{
    return type == kFunctionInputInteger || type == kFunctionInputFloat;
}

// Builds the file line by line; the names of the options are shortened to P, S and B as the text
// uses them.
class Writer {
public:
    // Keeps references into the options instead of copies, so the options must outlive the Writer.
    explicit Writer(const DllTemplateOptions& options)
        : m_options(options), P(options.prefix), S(options.sampleInput), B(options.bufferInput)
    {
        // A choice of 2 or more is the buffer size itself: 20 leads to a BUFFER_SIZE of 20.
        m_fixed = options.bufferChoice >= 2;
        // Without a named buffer input there is no member to take the size from, so this choice
        // then produces no buffer code.
        m_byInput = options.bufferChoice == kDllBufferByInput && !B.empty();
        m_growing = options.bufferChoice == kDllBufferGrowing;
        // Fixed and input-sized buffers share one layout, a window moving through a longer
        // storage, and differ only in the text for their size. The growing buffer is a separate
        // kind with its own members and functions.
        m_shift = m_fixed || m_byInput;
        m_ex = options.entryExitSystem;
        m_date = options.dateInformation;
        // The sample code reads the newest values of a shift buffer: without one (or without a
        // data input) there is nothing it could read.
        m_sampleOn = options.sample && m_shift && !S.empty();
        // Holds pointers to the elements of the options' list, in input order. That order also
        // fixes the order in which buffered values are saved and restored.
        for (const auto& input : options.inputs)
            if (!IsConstant(input.type))
                m_data.push_back(&input);
        // The entry/exit sample compares the two newest values.
        m_minimumSize = m_ex && m_sampleOn ? 2 : 1;
    }

    // The order matters to the compiler of the generated file, where a function must be declared
    // before it is called. The structure comes first, the buffer and rule functions stand before
    // the bar logic that calls them, and ClearMemory stands before CreateMemory and ReleaseMemory,
    // which may call it.
    std::string Run()
    {
        Banner();
        MemoryStructure();
        // Only the growing buffer needs these functions; the shift buffer is advanced by code
        // written straight into the bar function.
        if (m_growing) {
            for (const auto* input : m_data)
                AddToBuffer(input->identifier, false);
            if (m_date)
                AddToBuffer("Date", true);
        }
        if (m_ex)
            Rules();
        Perform();
        ClearMemory();
        CreateMemory();
        ReleaseMemory();
        // False writes RestoreMemory and true writes SaveMemory, both from the same method, which
        // keeps their sequence of values equal.
        SaveOrRestoreBody(false);
        SaveOrRestoreBody(true);
        GetLag();
        GetLead();
        InitializeDll();
        FreeDll();
        return m_out.str();
    }

private:
    void Line(const std::string& text) { m_out << text << '\n'; }
    // Writes one comment line. Empty text and text starting with a dash or an equals sign follow
    // the slashes directly, so ordinary text that begins with one of these characters would lose
    // its space too.
    void Comment(const std::string& text)
    {
        const bool bare = text.empty() || text[0] == '-' || text[0] == '=';
        Line("//" + std::string(bare ? "" : " ") + text);
    }
    void HeavyComment() { Comment(kHeavy); }
    void LightComment() { Comment(kLight); }
    void CodeLight(const std::string& indent = "\t") { Line(indent + "//" + kLight); }
    void CodeHeavy() { Line("\t//" + kHeavy); }
    // Frames a heading with two light rulers at the given indentation; nested code passes a deeper
    // one.
    void Group(const std::string& text, const std::string& indent = "\t")
    {
        CodeLight(indent);
        Line(indent + "// " + text);
        CodeLight(indent);
    }
    // The function's moving-average sample keeps a running sum, so that a bar costs the same for
    // any buffer size.
    bool RunningSum() const { return m_sampleOn && !m_ex; }
    // Sets the running sum and the missing count from the buffer (after clearing or restoring it).
    void RecomputeSum()
    {
        // Right after clearing, each place is missing, so a buffer of 3 gives a sum of 0 and a
        // missing count of 3. The count then falls by one with each real value, and the average
        // appears once it reaches 0.
        const std::string buffer = "pMemory->buffer_" + S;
        Group("SAMPLE CODE: Recompute running sum from the buffer.");
        Line("\tpMemory->sum_" + S + " = 0;");
        Line("\tpMemory->missing_" + S + " = 0;");
        Line("\tfor (int lag = 0; lag < " + SizeText() + "; lag++)");
        Line("\t{");
        Line("\t\tif (" + buffer + "[lag] == VQ_Null) pMemory->missing_" + S + "++;");
        Line("\t\telse pMemory->sum_" + S + " += " + buffer + "[lag];");
        Line("\t}");
    }
    // The size as an expression for generated functions that have pMemory. CreateMemory cannot use
    // it for its allocations and builds its own text from the input_ variable instead.
    std::string SizeText() const { return m_fixed ? "BUFFER_SIZE" : "pMemory->constant_" + B; }
    // Returns an unfinished statement that ends in "return", so that the caller can append a value
    // or just a semicolon. With a minimum of 2 and a buffer input Len it reads "if
    // (pMemory->constant_Len < 2) return".
    std::string SizeGuard() const
    {
        return m_minimumSize == 1 ? "\tif (pMemory->constant_" + B + " < 1) return"
                                  : "\tif (pMemory->constant_" + B + " < " + std::to_string(m_minimumSize) + ") return";
    }
    // Writes the checks that must precede a use of the shift buffers; value is what the generated
    // function returns when one fails, VQ_Null for the bar logic and false for save and restore.
    void BufferGuards(const std::string& value)
    {
        // The growing buffer gets no such checks, because its pointers are legitimately null until
        // the first value is added.
        if (!m_shift)
            return;
        if (m_byInput)
            Line(SizeGuard() + " " + value + ";");
        for (const auto* input : m_data)
            Line("\tif (!pMemory->buffer_" + input->identifier + ") return " + value + ";");
        if (m_date)
            Line("\tif (!pMemory->buffer_Date) return " + value + ";");
    }

    // The texts for the head of one generated function. Each string in the lists becomes one
    // comment line.
    struct Section {
        std::string header;
        std::string declaration;
        std::vector<std::string> description; // description and returns comments
        std::vector<std::string> notes;       // after a light separator
        std::vector<std::string> moreNotes;   // after a second light separator
    };
    // Writes the comment block, the declaration and the opening brace. The caller must end the
    // body with Close, or the braces of the generated file do not balance.
    void Open(const Section& s, bool exported = true)
    {
        Line("");
        HeavyComment();
        Comment("Function: " + s.header);
        LightComment();
        for (const auto& text : s.description)
            Comment(text);
        // An empty list leaves out its ruler as well, so that two rulers do not follow each other.
        if (!s.notes.empty()) {
            LightComment();
            for (const auto& text : s.notes)
                Comment(text);
        }
        if (!s.moreNotes.empty()) {
            LightComment();
            for (const auto& text : s.moreNotes)
                Comment(text);
        }
        HeavyComment();
        // Exported functions get C linkage, so their names stay unmangled and can be looked up in
        // the library by name. The bar logic is static inline instead, as it is called only within
        // the generated file.
        Line((exported ? "extern \"C\" VQ_EXPORT " : "static inline ") + s.declaration);
        Line("{");
    }
    void Close() { Line("}"); }

    // Writes the head of the file: its inputs, the kind of buffer and the list of generated
    // functions, then the include and, for a fixed size, the define.
    void Banner()
    {
        HeavyComment();
        Comment(P + ".cpp");
        LightComment();
        Comment(std::string("Generated Code ") + kVersion + " by Orvanta. The generated parts may be used freely.");
        LightComment();
        Comment("This code was generated as a template for use as a Orvanta external function.");
        Comment("");
        Comment("The following inputs were used for the code generation.");
        // The type indexes the table of kind names only after a range check; a type outside the
        // table is described in general words.
        for (const auto& input : m_options.inputs)
            Comment("\t" + input.identifier + "\t" +
                    (input.type >= 0 && input.type < kFunctionInputKindCount ? FunctionInputKindNames[input.type]
                                                                             : "Data Series or Constant"));
        // The date is listed last, which is also its place in inputArray, behind the inputs.
        if (m_date)
            Comment("\tDate\tDate/Time");
        if (m_fixed || m_byInput || m_growing) {
            Comment("");
            if (m_fixed)
                Comment("Code for maintaining a buffer of size BUFFER_SIZE was also generated.");
            else if (m_byInput)
                Comment("Code for maintaining a buffer based on " + B + " was also generated.");
            else
                Comment("Code for maintaining a buffer of all previous values was also generated.");
        }
        Comment("");
        Comment("NOTE: If the inputs associated with this function are changed,");
        Comment("\tthis code will need to be modified or regenerated.");
        Comment("");
        LightComment();
        Comment("The following memory structure has been generated:");
        Comment("\t" + P + "_Memory\t\tMemory storage used for your calculations.");
        Comment("");
        // This list is written by hand next to the methods that produce the functions, so a
        // function added to or removed from Run needs its line changed here too.
        Comment("The following functions have been generated:");
        if (m_growing)
            Comment("\t" + P + "_AddToBuffer_*\t\tStores a recent value in the buffer.");
        if (m_ex) {
            Comment("\t" + P + "_Rule_EnterLong\t\tDetermine if enter long condition is true.");
            Comment("\t" + P + "_Rule_EnterShort\t\tDetermine if enter short condition is true.");
            Comment("\t" + P + "_Rule_ExitLong\t\tDetermine if exit long condition is true.");
            Comment("\t" + P + "_Rule_ExitShort\t\tDetermine if exit short condition is true.");
        }
        Comment("\t" + P + "_PerformBar\t\tPerforms function logic for one bar.");
        Comment("\t" + P + "_Perform\t\tPerforms function logic.");
        Comment("\t" + P + "_PerformBlock\t\tPerforms function logic for many bars.");
        Comment("\t" + P + "_ClearMemory\t\tClears memory storage.");
        Comment("\t" + P + "_CreateMemory\t\tCreates memory storage.");
        Comment("\t" + P + "_ReleaseMemory\t\tReleases memory storage.");
        Comment("\t" + P + "_RestoreMemory\t\tLoads memory storage.");
        Comment("\t" + P + "_SaveMemory\t\tSaves memory storage.");
        Comment("\t" + P + "_GetLag\t\tReturns lag - the number of bars required to initialize memory.");
        Comment("\t" + P + "_GetLead\t\tReturns lead - the number of bars function looks into future.");
        Comment("\t" + P + "_InitializeDLL\t\tInitialize/load any external libraries required by this function.");
        Comment("\t" + P + "_FreeDLL\t\tFree any external libraries required by this function.");
        HeavyComment();
        Line("");
        HeavyComment();
        Comment("Includes");
        LightComment();
        Comment("Note: Include any system headers before vqdll.h (it also provides COleDateTime).");
        HeavyComment();
        Line("#include \"" + m_options.headerInclude + "\"");
        // Only the fixed kind has this define. Code for the input-sized kind must not mention
        // BUFFER_SIZE, which is why the size text is chosen through SizeText.
        if (m_fixed) {
            Line("");
            HeavyComment();
            Comment("Defines");
            HeavyComment();
            Line("#define BUFFER_SIZE " + std::to_string(m_options.bufferChoice));
        }
    }

    // Declares the state that lasts between bars. The conditions here must agree with those in the
    // functions below, since a member used there but not declared here stops the generated file
    // from compiling.
    void MemoryStructure()
    {
        Line("");
        HeavyComment();
        Comment("Structure: " + P + "_Memory");
        LightComment();
        Comment("Memory storage used for your calculations.");
        LightComment();
        Comment("Add any data or state that must last from one bar to the next to this structure,");
        Comment("and extend the memory functions below (create, clear, release, save and restore)");
        Comment("so that they maintain the new information as well.");
        Comment(P + "_PerformBlock runs a block of bars on a copy of this structure and stores the copy");
        Comment("back afterwards: keep its members values and pointers to memory allocated apart, never");
        Comment("pointers into the structure itself.");
        HeavyComment();
        Line("struct " + P + "_Memory");
        Line("{");
        // Without a buffer, data inputs get no member at all; if there are no constants either,
        // the structure is empty, which C++ allows.
        const bool buffers = m_shift || m_growing;
        for (const auto& input : m_options.inputs) {
            const std::string& x = input.identifier;
            if (input.type == kFunctionInputInteger) {
                Line("\tint\tconstant_" + x + ";");
            } else if (input.type == kFunctionInputFloat) {
                Line("\tdouble\tconstant_" + x + ";");
            } else if (buffers) {
                Line("\tdouble*\tbuffer_" + x + ";");
                // Two pointers are needed because buffer_ moves with each bar, while storage_
                // keeps the start of the allocation, the only address that may be passed to
                // delete.
                if (m_shift)
                    Line("\tdouble*\tstorage_" + x + ";");
                // ArraySize is the allocated room and Depth the number of values in use, so the
                // next free place is at index Depth.
                if (m_growing) {
                    Line("\tint\tbuffer_" + x + "_ArraySize;");
                    Line("\tint\tbuffer_" + x + "_Depth;");
                }
            }
        }
        if (m_date && buffers) {
            Line("\tCOleDateTime*\tbuffer_Date;");
            if (m_shift)
                Line("\tCOleDateTime*\tstorage_Date;");
            if (m_growing) {
                Line("\tint\tbuffer_Date_ArraySize;");
                Line("\tint\tbuffer_Date_Depth;");
            }
        }
        if (RunningSum()) {
            Line("");
            CodeLight();
            Line("\t// SAMPLE CODE: Running sum of the buffer's values and count of its missing values.");
            CodeLight();
            Line("\tdouble\tsum_" + S + ";");
            Line("\tint\tmissing_" + S + ";");
        }
        // The entry/exit sample keeps two averages, since a crossing can only be seen by comparing
        // this bar with the one before.
        if (m_ex && m_sampleOn) {
            Line("");
            CodeLight();
            Line("\t// SAMPLE CODE: Maintain current and previous moving average for detecting moving average "
                 "crossover.");
            CodeLight();
            Line("\tdouble\tcurrentMA_" + S + ";");
            Line("\tdouble\tpreviousMA_" + S + ";");
            Line("");
            CodeLight();
            Line("\t// SAMPLE CODE: Maintain current position, trade length, and value of inputs at trade entry.");
            CodeLight();
            Line("\tdouble\tsignal_CurrentPosition;");
            Line("\tint\tsignal_TradeLength;");
            // Each data input gets an entry value, although the sample rules read only that of the
            // sample input; the others are there for the user's own exits.
            for (const auto* input : m_data)
                Line("\tdouble\tvalueAtEntry_" + input->identifier + ";");
            if (m_date)
                Line("\tCOleDateTime\tvalueAtEntry_Date;");
        }
        Line("};");
    }

    // Writes the function that appends one value to a growing buffer. The date variant differs in
    // its element type and in the signature; the growth logic is shared.
    void AddToBuffer(const std::string& x, bool date)
    {
        Section s;
        s.header = date ? P + "_AddToBuffer_Date(" + P + "_Memory*,COleDateTime)"
                        : P + "_AddToBuffer_" + x + "(" + P + "_Memory*,double)";
        s.declaration = date ? "void " + P + "_AddToBuffer_Date(" + P + "_Memory* pMemory, const COleDateTime& value)"
                             : "void " + P + "_AddToBuffer_" + x + "(" + P + "_Memory* pMemory, double value)";
        s.description = {"Add a new value to its buffer, increasing the size of the buffer if necessary.",
                         "Returns: nothing"};
        s.notes = {"You may want to leave out missing values (VQ_Null) or turn them into zero before adding",
                   "them, above all when the buffers are handed to another library. Leaving out values of",
                   "one input only puts the buffers of several inputs out of step.",
                   "With more than 10000 bars a larger block size than 2000 saves reallocations;",
                   "a buffer of the most recent values only is the alternative."};
        Open(s);
        const std::string buffer = "pMemory->buffer_" + x;
        Group("Make sure buffer large enough to hold new data.");
        // ClearMemory leaves the pointer, room and depth at 0, so the first value already comes
        // through this branch. It makes room for 2000 values; value 2001 finds depth 2000 equal to
        // the room and enlarges it to 4000.
        Line("\tif (" + buffer + "_Depth >= " + buffer + "_ArraySize)");
        Line("\t{");
        Line("\t\tint oldArraySize = " + buffer + "_ArraySize;");
        Line("\t\t" + buffer + "_ArraySize += 2000;");
        if (date)
            Line("\t\tCOleDateTime *newBuffer = new COleDateTime[" + buffer + "_ArraySize];");
        else
            Line("\t\tdouble *newBuffer = new double[" + buffer + "_ArraySize];");
        Line("\t\tif (newBuffer)");
        Line("\t\t{");
        // The old values are copied before the old array is deleted, and the new places are filled
        // with VQ_Null so that no element is left without a value.
        Line("\t\tint index;");
        Line("\t\t\tfor (index = 0; index < oldArraySize; index++)");
        Line("\t\t\t{");
        Line("\t\t\t\tnewBuffer[index] = " + buffer + "[index];");
        Line("\t\t\t}");
        Line("\t\t\tfor (index = oldArraySize; index < " + buffer + "_ArraySize; index++)");
        Line("\t\t\t{");
        Line("\t\t\t\tnewBuffer[index] = VQ_Null;");
        Line("\t\t\t}");
        Line("\t\t}");
        // On the first call there is no old array to delete.
        Line("\t\tif (" + buffer + ")");
        Line("\t\t{");
        Line("\t\t\tdelete [ ] " + buffer + ";");
        Line("\t\t}");
        Line("\t\t" + buffer + " = newBuffer;");
        Line("\t}");
        Line("");
        Group("Add new data to buffer;");
        // The depth is raised first, so the new value lands at Depth - 1: the first at index 0.
        // Values thus run from oldest to newest, the reverse of the shift buffer, where index 0 is
        // the newest.
        Line("\t" + buffer + "_Depth++;");
        Line("\t" + buffer + "[" + buffer + "_Depth-1] = value;");
        Close();
    }

    // Writes four functions of the same shape from a table. Without sample code each returns
    // false, so the system answers with the hold signal until the user fills them in.
    void Rules()
    {
        struct Rule {
            const char* name;
            const char* variable;
            const char* description;
            const char* returns;
            const char* returnComment;
        };
        // The position in this table is passed on to RuleSample, which takes 0 and 1 as entries
        // and 2 and 3 as exits, long before short. Reordering the rows would put sample code into
        // the wrong rule.
        const Rule rules[] = {
            {"EnterLong", "enterLong", "Determine if long entry signal should be generated.",
             "Returns: true: enter long, false: do not enter long", "Return whether to enter long."},
            {"EnterShort", "enterShort", "Determine if short entry signal should be generated.",
             "Returns: true: enter short, false: do not enter short", "Return whether to enter short."},
            {"ExitLong", "exitLong", "Determine if long exit signal should be generated.",
             "Returns: true: exit long, false: do not exit long", "Return whether to exit long."},
            {"ExitShort", "exitShort", "Determine if short exit signal should be generated.",
             "Returns: true: exit short, false: do not exit short", "Return whether to exit short."},
        };
        for (int i = 0; i < 4; ++i) {
            const Rule& r = rules[i];
            Section s;
            s.header = P + "_Rule_" + r.name + "(" + P + "_Memory*)";
            s.declaration = "bool " + P + "_Rule_" + r.name + "(" + P + "_Memory* pMemory)";
            s.description = {r.description, r.returns};
            Open(s);
            Group("Verify parameters.");
            Line("\tif (!pMemory) return false;");
            Line("");
            Group("Initialize return code.");
            Line(std::string("\tbool ") + r.variable + " = false;");
            // The sample reads buffer and average members that exist only when it is switched on.
            if (m_sampleOn) {
                Line("");
                RuleSample(i);
            }
            Line("");
            Group(r.returnComment);
            Line(std::string("\treturn ") + r.variable + ";");
            Close();
        }
    }

    // Writes the sample condition for one rule: a crossing of value and average for the entries,
    // and a loss limit or a time limit for the exits.
    void RuleSample(int rule)
    {
        const std::string buffer = "pMemory->buffer_" + S;
        const std::string current = "pMemory->currentMA_" + S;
        const std::string previous = "pMemory->previousMA_" + S;
        if (rule < 2) {
            const bool longSide = rule == 0;
            Group(longSide ? "SAMPLE CODE: Moving average crossover: Enter Long when value crosses above its moving "
                             "average."
                           : "SAMPLE CODE: Moving average crossover: Enter Short when value crosses below its moving "
                             "average.");
            // All four numbers must be present before they are compared, as VQ_Null is an ordinary
            // double that would otherwise take part in the comparison. Index 1 is the reason for
            // the minimum buffer size of 2.
            Line("\tif ((" + buffer + "[0] != VQ_Null) &&");
            Line("\t\t(" + buffer + "[1] != VQ_Null) &&");
            Line("\t\t(" + current + " != VQ_Null) &&");
            Line("\t\t(" + previous + " != VQ_Null) &&");
            // Strict on the current bar and not on the previous one, so a value that only touched
            // its average still counts as crossing. Previously 10 against an average of 10 and now
            // 12 against 11 enters long.
            if (longSide) {
                Line("\t\t(" + buffer + "[0] > " + current + ") &&");
                Line("\t\t(" + buffer + "[1] <= " + previous + "))");
            } else {
                Line("\t\t(" + buffer + "[0] < " + current + ") &&");
                Line("\t\t(" + buffer + "[1] >= " + previous + "))");
            }
            Line("\t{");
            Line(longSide ? "\t\tenterLong = true;" : "\t\tenterShort = true;");
            Line("\t}");
            return;
        }
        const bool longSide = rule == 2;
        const std::string result = longSide ? "\t\t\texitLong = true;" : "\t\t\texitShort = true;";
        const std::string entry = "pMemory->valueAtEntry_" + S;
        Group("SAMPLE CODE: Exit based on the state of the trade.");
        // An exit is considered only while the matching position is open, so the entry value and
        // trade length are those of that trade.
        Line(longSide ? "\tif (pMemory->signal_CurrentPosition >= VQ_Threshold_EnterLong)"
                      : "\tif (pMemory->signal_CurrentPosition <= VQ_Threshold_EnterShort)");
        Line("\t{");
        Group(longSide ? "SAMPLE CODE: Exit if value decreases by 5%." : "SAMPLE CODE: Exit if value increases by 5%.",
              "\t\t");
        // The entry value is missing until a first bar has stored it, and a percentage of 0 gives
        // no usable limit, so both cases are left out.
        Line("\t\tif ((" + buffer + "[0] != VQ_Null) &&");
        Line("\t\t\t(" + entry + " != VQ_Null) &&");
        Line("\t\t\t(" + entry + " != 0) &&");
        // From an entry at 100 the long side exits below 95 and the short side above 105; a move
        // of exactly 5% does not exit yet.
        Line(longSide ? "\t\t\t(" + buffer + "[0] < (" + entry + " * .95)))"
                      : "\t\t\t(" + buffer + "[0] > (" + entry + " * 1.05)))");
        Line("\t\t{");
        Line(result);
        Line("\t\t}");
        Line("");
        Group("SAMPLE CODE: Exit if trade lasts 10 bars.", "\t\t");
        // Stands outside the price check, so the time limit also works on bars where the value is
        // missing.
        Line("\t\tif (pMemory->signal_TradeLength >= 10)");
        Line("\t\t{");
        Line(result);
        Line("\t\t}");
        Line("\t}");
    }

    // Writes the bar function in a fixed sequence: check the state, read the inputs, advance the
    // buffers, then run the logic. The logic can therefore rely on index 0 of a shift buffer being
    // the current bar.
    void Perform()
    {
        // The logic sits in one inline function that the single-bar and the block export share,
        // so that the block loop runs it without a call per bar.
        Section s;
        s.header = P + "_PerformBar(VQInputArray*," + P + "_Memory*)";
        s.declaration = "double " + P + "_PerformBar(VQInputArray inputArray, " + P + "_Memory* pMemory)";
        if (m_ex)
            s.description = {"Performs the logic for this entry/exit system.",
                             "Returns: double",
                             "\tTypically one of:",
                             "\t\tVQ_Signal_EnterLong",
                             "\t\tVQ_Signal_EnterShort",
                             "\t\tVQ_Signal_ExitLong",
                             "\t\tVQ_Signal_ExitShort",
                             "\t\tVQ_Signal_Hold"};
        else
            s.description = {"Performs the logic for this function.", "Returns: double"};
        s.notes = {"Return VQ_Null when no value is available, for example while the buffer is not yet",
                   "fully loaded or where the logic would divide by zero.",
                   P + "_Perform and " + P + "_PerformBlock both call this function."};
        // False makes this function static inline; the exported functions are written by
        // PerformExports.
        Open(s, false);
        Group("Verify parameters and memory state.");
        Line("\tif (!inputArray || !pMemory) return VQ_Null;");
        // These checks have to come before the buffer code below, which dereferences the pointers
        // without testing them again.
        BufferGuards("VQ_Null");
        Line("");
        Group("Initialize return value to unset value.");
        Line("\tdouble returnValue = VQ_Null;");
        Line("");
        Group("Extract non-constant inputs from inputArray.");
        // Without buffer code the values are there for the user's logic only.
        const std::string unused = (m_shift || m_growing) ? "" : "[[maybe_unused]] ";
        // Each input is read at its own position, not by counting data inputs, because constants
        // take up places in inputArray too.
        for (const auto* input : m_data)
            Line("\t" + unused + "double input_" + input->identifier + " = inputArray[" +
                 std::to_string(input->position) + "];");
        // The date follows the last input: with three inputs it is inputArray[3].
        if (m_date)
            Line("\t" + unused + "COleDateTime input_Date = (COleDateTime)inputArray[" +
                 std::to_string(m_options.inputs.size()) + "];");
        if (m_growing) {
            Line("");
            Group("Add new values to buffer.");
            for (const auto* input : m_data)
                Line("\t" + P + "_AddToBuffer_" + input->identifier + "(pMemory, input_" + input->identifier + ");");
            if (m_date)
                Line("\t" + P + "_AddToBuffer_Date(pMemory, input_Date);");
        }
        if (m_shift) {
            Line("");
            Group("Advance Memory Buffer");
            Line("\t// buffer_X[lag] is the value of lag bars ago. The buffer is a window that moves one place");
            Line("\t// down a longer storage each bar; at the storage's start its values are copied back to");
            Line("\t// the end, so that a bar costs the same for any buffer size.");
            // The oldest value must be read before the window moves, because afterwards it lies
            // outside the buffer and the running sum could no longer subtract it.
            if (RunningSum())
                Line("\tdouble leaving_" + S + " = pMemory->buffer_" + S + "[" + SizeText() + " - 1];");
            if (m_ex && m_sampleOn)
                Line("\tint lag;");
            const std::string size = SizeText();
            std::vector<std::string> names;
            for (const auto* input : m_data)
                names.push_back(input->identifier);
            if (m_date)
                names.push_back("Date");
            // One text serves numbers and dates, since both are moved by plain assignment.
            for (const auto& x : names) {
                const std::string buffer = "pMemory->buffer_" + x;
                const std::string storage = "pMemory->storage_" + x;
                // With a size of 10 the storage has 276 places and the window starts at 266. It
                // moves down one place a bar until it reaches 0 after 266 bars; the next bar takes
                // this branch.
                Line("\tif (" + buffer + " == " + storage + ")");
                Line("\t{");
                // Moves the newest size - 1 values to the end, each one place higher than its old
                // index, which leaves index 0 free for the new value. With a size of 10, places 0
                // to 8 go to 267 to 275, so source and target do not overlap.
                Line("\t\tfor (int back = " + size + " - 1; back > 0; back--)");
                Line("\t\t{");
                Line("\t\t\t" + storage + "[" + size + " + 256 + back] = " + buffer + "[back-1];");
                Line("\t\t}");
                Line("\t\t" + buffer + " = " + storage + " + " + size + " + 256;");
                Line("\t}");
                Line("\telse");
                Line("\t{");
                Line("\t\t" + buffer + "--;");
                Line("\t}");
                // Written in both cases. It overwrites whatever the place held before, so values
                // left in the storage outside the window cannot come back into the buffer.
                Line("\t" + buffer + "[0] = input_" + x + ";");
            }
        }
        const std::string overText = m_fixed ? " over BUFFER_SIZE bars." : " over \"" + B + "\" bars.";
        const std::string sizeText = SizeText();
        if (m_ex) {
            Line("");
            CodeHeavy();
            Line("\t// YOUR ENTRY/EXIT SYSTEM LOGIC SHOULD BE INSERTED HERE.");
            CodeHeavy();
            if (m_sampleOn) {
                const std::string current = "pMemory->currentMA_" + S;
                Line("");
                CodeLight();
                Line("\t// SAMPLE CODE: Maintain current and previous moving average of \"" + S + "\" input" +
                     overText);
                CodeLight();
                // The last average must be put aside before it is computed anew, or both would be
                // equal and no crossing could be detected.
                Line("\tpMemory->previousMA_" + S + " = " + current + ";");
                Line("\t" + current + " = 0;");
                // This average is summed afresh on each bar. A single missing value turns the sum
                // into VQ_Null and ends the loop, so no average exists until the buffer is full:
                // with a size of 3, the values 1, 2 and 3 give 2.
                Line("\tfor (lag = 0; (lag < " + sizeText + ") && (" + current + " != VQ_Null); lag++)");
                Line("\t{");
                Line("\t\tif (pMemory->buffer_" + S + "[lag] != VQ_Null)");
                Line("\t\t{");
                Line("\t\t\t" + current + " += pMemory->buffer_" + S + "[lag];");
                Line("\t\t}");
                Line("\t\telse");
                Line("\t\t{");
                Line("\t\t\t" + current + " = VQ_Null;");
                Line("\t\t}");
                Line("\t}");
                Line("\tif (" + current + " != VQ_Null)");
                Line("\t{");
                Line("\t\t" + current + " /= " + sizeText + ";");
                Line("\t}");
                Line("");
                Group("SAMPLE CODE: Update trade length to include current bar.");
                // Counted before the rules run, so they see the current bar included. A signal on
                // bar 5 sets the length to 0, bar 6 makes it 1 and stores the entry values, and
                // bar 15 makes it 10, where the time limit applies.
                Line("\tpMemory->signal_TradeLength++;");
                Line("");
                Group("SAMPLE CODE: Store value of inputs at start of position (assumes entry on bar after new "
                      "signal).");
                Line("\tif (pMemory->signal_TradeLength == 1)");
                Line("\t{");
                for (const auto* input : m_data)
                    Line("\t\tpMemory->valueAtEntry_" + input->identifier + " = input_" + input->identifier + ";");
                if (m_date)
                    Line("\t\tpMemory->valueAtEntry_Date = input_Date;");
                Line("\t}");
            }
            Line("");
            Group("Standard logic for producing entry/exit signal based on rules.");
            // The first rule that holds decides and the rest are not called, so an entry takes
            // precedence over an exit on the same bar, and long over short.
            Line("\tif (" + P + "_Rule_EnterLong(pMemory)) returnValue = VQ_Signal_EnterLong;");
            Line("\telse if (" + P + "_Rule_EnterShort(pMemory)) returnValue = VQ_Signal_EnterShort;");
            Line("\telse if (" + P + "_Rule_ExitLong(pMemory)) returnValue = VQ_Signal_ExitLong;");
            Line("\telse if (" + P + "_Rule_ExitShort(pMemory)) returnValue = VQ_Signal_ExitShort;");
            Line("\telse returnValue = VQ_Signal_Hold;");
            if (m_sampleOn) {
                Line("");
                Group("SAMPLE CODE: Maintain current position of trade.");
                // Works on a copy so that the change of position can be noticed below. Entries are
                // tested first and may replace the opposite position directly, without an exit
                // between them.
                Line("\tdouble newPosition = pMemory->signal_CurrentPosition;");
                Line("\tif (returnValue >= VQ_Threshold_EnterLong) newPosition = VQ_Signal_EnterLong;");
                Line("\telse if (returnValue <= VQ_Threshold_EnterShort) newPosition = VQ_Signal_EnterShort;");
                // An exit signal ends only the position it belongs to; with the other one open, or
                // none, it changes nothing.
                Line("\telse if ((returnValue <= VQ_Threshold_ExitLong) && (pMemory->signal_CurrentPosition == "
                     "VQ_Signal_EnterLong)) newPosition = VQ_Signal_Hold;");
                Line("\telse if ((returnValue >= VQ_Threshold_ExitShort) && (pMemory->signal_CurrentPosition == "
                     "VQ_Signal_EnterShort)) newPosition = VQ_Signal_Hold;");
                // A repeated entry signal in the same direction leaves the position equal, so the
                // running trade keeps its length and its entry values.
                Line("\tif (newPosition != pMemory->signal_CurrentPosition)");
                Line("\t{");
                Line("\t\tpMemory->signal_CurrentPosition = newPosition;");
                Line("\t\tpMemory->signal_TradeLength = 0;");
                Line("\t}");
            }
        } else {
            Line("");
            CodeHeavy();
            Line("\t// YOUR FUNCTION LOGIC SHOULD BE INSERTED HERE.");
            CodeHeavy();
            if (m_sampleOn) {
                Line("");
                CodeLight();
                Line("\t// SAMPLE CODE: Simple moving average of \"" + S + "\"" + overText);
                Line("\t// The running sum loses the value that left the buffer and gains the new one.");
                CodeLight();
                // A size of 3 holding 1, 2 and 3 has the sum 6. When 4 arrives, 1 leaves, the sum
                // becomes 9 and the result is 3.
                const std::string sum = "pMemory->sum_" + S;
                const std::string missing = "pMemory->missing_" + S;
                // With both values there, one addition to the sum: its chain from bar to bar is short.
                Line("\tif ((leaving_" + S + " != VQ_Null) && (input_" + S + " != VQ_Null))");
                Line("\t{");
                Line("\t\t" + sum + " += input_" + S + " - leaving_" + S + ";");
                Line("\t}");
                Line("\telse");
                Line("\t{");
                // Missing values are counted instead of summed. If one leaves as another arrives,
                // the count goes down and up again and stays the same.
                Line("\t\tif (leaving_" + S + " == VQ_Null) " + missing + "--;");
                Line("\t\telse " + sum + " -= leaving_" + S + ";");
                Line("\t\tif (input_" + S + " == VQ_Null) " + missing + "++;");
                Line("\t\telse " + sum + " += input_" + S + ";");
                Line("\t}");
                // While a missing value is still in the buffer, returnValue keeps the VQ_Null it
                // was set to at the start.
                Line("\tif (" + missing + " == 0)");
                Line("\t{");
                Line("\t\treturnValue = " + sum + " / " + sizeText + ";");
                Line("\t}");
            }
        }
        Line("");
        Line("\treturn returnValue;");
        Close();
        // Has to follow the closing brace of the bar function, as both exports call it.
        PerformExports();
    }

    // Writes the two exported ways into the bar logic: one bar at a time, or a block of bars with
    // the inputs given as columns. Both advance the same memory.
    void PerformExports()
    {
        Section one;
        one.header = P + "_Perform(VQInputArray*," + P + "_Memory*)";
        one.declaration = "double " + P + "_Perform(VQInputArray inputArray, " + P + "_Memory* pMemory)";
        one.description = {"Performs the logic for one bar (" + P + "_PerformBar).", "Returns: double"};
        Open(one);
        Line("\treturn " + P + "_PerformBar(inputArray, pMemory);");
        Close();

        // Inputs in order, then the date when the function reads it.
        const std::size_t width = m_options.inputs.size() + (m_date ? 1 : 0);
        // At least 1, because C++ has no arrays of length zero. The loops use the true width, so a
        // function without inputs skips them.
        const std::string n = std::to_string(std::max<std::size_t>(width, 1));
        Section block;
        block.header = P + "_PerformBlock(const double* const*,const double*,int,int,double*," + P + "_Memory*)";
        block.declaration = "int " + P +
                            "_PerformBlock(const double* const* columns, const double* values, int count, " +
                            "int bars, double* out, " + P + "_Memory* pMemory)";
        block.description = {"Performs the logic for bars consecutive bars, oldest first, into out.",
                             "Input i of a bar is columns[i][bar], or values[i] for every bar when",
                             "columns[i] is null; inputs from count on are missing.",
                             "Returns: 1 when done, 0 for bad arguments"};
        Open(block);
        const std::string w = std::to_string(width);
        Group("Verify parameters.");
        // Zero bars is a valid call: the loop does not run and the result is still 1.
        Line("\tif (!columns || !values || !out || !pMemory || bars < 0) return 0;");
        Line("");
        Group("Where each input comes from: its column (the next value each bar), its value, or none.");
        Line("\tconst double missing = VQ_Null;");
        Line("\tconst double* source[" + n + "];");
        Line("\tint step[" + n + "];");
        Line("\tfor (int index = 0; index < " + w + "; index++)");
        Line("\t{");
        // A column advances by one each bar, while a single value or a missing input has step 0
        // and is read again. With width 3, count 2 and a column only for input 0, the steps are 1,
        // 0, 0 and the sources are the column, values[1] and missing. The test against count comes
        // first, so columns is not read beyond its end.
        Line("\t\tstep[index] = (index < count) && columns[index] ? 1 : 0;");
        Line("\t\tsource[index] = index >= count ? &missing : columns[index] ? columns[index] : &values[index];");
        Line("\t}");
        Line("");
        CodeLight();
        Line("\t// Run the bars on a copy of the memory structure, which the compiler can keep in registers,");
        Line("\t// and store the copy back after the last bar (see " + P + "_Memory).");
        CodeLight();
        // Only the structure is copied; the buffers it points to stay shared with the original.
        Line("\t" + P + "_Memory memory = *pMemory;");
        Line("\tdouble inputArray[" + n + "] = {};");
        Line("\tfor (int bar = 0; bar < bars; bar++)");
        Line("\t{");
        Line("\t\tfor (int index = 0; index < " + w + "; index++)");
        Line("\t\t{");
        Line("\t\t\tinputArray[index] = *source[index];");
        Line("\t\t\tsource[index] += step[index];");
        Line("\t\t}");
        Line("\t\tout[bar] = " + P + "_PerformBar(inputArray, &memory);");
        Line("\t}");
        // Needed for more than the sums: the copy's buffer pointers have moved, and a growing
        // buffer may have been reallocated and its old array deleted. Without this the original
        // would keep pointers that no longer apply.
        Line("\t*pMemory = memory;");
        Line("\treturn 1;");
        Close();
    }

    // Writes the function that brings the state back to that of a fresh start. CreateMemory calls
    // it to give new buffers their first contents, so a state member added to the structure should
    // get its starting value here.
    void ClearMemory()
    {
        Section s;
        s.header = P + "_ClearMemory(" + P + "_Memory*)";
        s.declaration = "void " + P + "_ClearMemory(" + P + "_Memory* pMemory)";
        s.description = {"Clear any buffered values stored in memory structure.", "Returns: nothing"};
        s.notes = {"Constants are not cleared here and allocated memory is not freed.",
                   "Orvanta uses VQ_Null for values that are not set."};
        Open(s);
        Group("Verify parameters and memory state.");
        Line("\tif (!pMemory) return;");
        // The loop below runs up to this constant, so the constant must have been stored before
        // ClearMemory is called.
        if (m_byInput)
            Line(SizeGuard() + ";");
        if (m_shift) {
            for (const auto* input : m_data)
                Line("\tif (!pMemory->buffer_" + input->identifier + ") return;");
            if (m_date)
                Line("\tif (!pMemory->buffer_Date) return;");
        }
        // A growing buffer is cleared by deleting its array. With room and depth back at 0, the
        // next added value allocates a new one.
        if (m_growing) {
            Line("");
            Group("Drop current buffers.");
            std::vector<std::string> names;
            for (const auto* input : m_data)
                names.push_back(input->identifier);
            if (m_date)
                names.push_back("Date");
            for (const auto& x : names) {
                Line("\tif (pMemory->buffer_" + x + ")");
                Line("\t{");
                Line("\t\tdelete [ ] pMemory->buffer_" + x + ";");
                Line("\t\tpMemory->buffer_" + x + " = 0;");
                Line("\t}");
                Line("\tpMemory->buffer_" + x + "_ArraySize = 0;");
                Line("\tpMemory->buffer_" + x + "_Depth = 0;");
            }
        }
        if (m_shift) {
            Line("");
            Group("Loop through buffer and clear all values.");
            // Only the window is reset, wherever it currently stands in the storage. The window
            // does not have to go back to its starting place.
            Line(m_fixed ? "\tfor (int lag = 0; lag < " + std::to_string(m_options.bufferChoice) + "; lag++)"
                         : "\tfor (int lag = 0; lag < pMemory->constant_" + B + "; lag++)");
            Line("\t{");
            for (const auto* input : m_data)
                Line("\t\tpMemory->buffer_" + input->identifier + "[lag] = VQ_Null;");
            if (m_date)
                Line("\t\tpMemory->buffer_Date[lag] = COleDateTime();");
            Line("\t}");
        }
        // Comes after the loop, since it counts the missing values the loop has just written.
        if (RunningSum()) {
            Line("");
            RecomputeSum();
        }
        if (m_ex && m_sampleOn) {
            Line("");
            // With both averages missing, the entry rules cannot report a crossing until two
            // averages in a row have been computed.
            Group("SAMPLE CODE: Clear moving average crossover.");
            Line("\tpMemory->currentMA_" + S + " = VQ_Null;");
            Line("\tpMemory->previousMA_" + S + " = VQ_Null;");
            Line("");
            Group("SAMPLE CODE: Clear state of trade.");
            Line("\tpMemory->signal_CurrentPosition = VQ_Signal_Hold;");
            Line("\tpMemory->signal_TradeLength = 0;");
            for (const auto* input : m_data)
                Line("\tpMemory->valueAtEntry_" + input->identifier + " = VQ_Null;");
            if (m_date)
                Line("\tpMemory->valueAtEntry_Date = COleDateTime();");
        }
        Close();
    }

    // Writes the function that allocates and prepares the memory. Its steps build on each other:
    // read the constants, check the size, allocate the structure, store the constants, allocate
    // the buffers, clear them.
    void CreateMemory()
    {
        Section s;
        s.header = P + "_CreateMemory(VQInputArray*," + P + "_Memory*&)";
        s.declaration = "bool " + P + "_CreateMemory(VQInputArray inputArray, " + P + "_Memory*& pMemory)";
        s.description = {"Create and initialize memory structure.", "Returns: true: success, false: fail"};
        s.notes = {"Whatever is allocated here must be released in " + P + "_ReleaseMemory.",
                   "Only the constant inputs of inputArray may be used here. During optimization this",
                   "function may be called several times with different constants (buffer sizes, for example).",
                   "A function that needs no memory sets pMemory to 0 and returns true."};
        Open(s);
        Group("Verify parameters.");
        Line("\tif (!inputArray) return false;");
        Line("");
        Group("Extract constant inputs from inputArray.");
        // Data inputs are passed over here, as only constants have a usable value at this time.
        // Integers arrive as doubles and are cast.
        for (const auto& input : m_options.inputs) {
            if (input.type == kFunctionInputInteger)
                Line("\tint input_" + input.identifier + " = (int)inputArray[" + std::to_string(input.position) + "];");
            else if (input.type == kFunctionInputFloat)
                Line("\tdouble input_" + input.identifier + " = inputArray[" + std::to_string(input.position) + "];");
        }
        // Checked before anything is allocated, so a refused size leaves pMemory untouched. The
        // entry/exit sample needs at least 2 places, other uses 1.
        if (m_byInput) {
            Line("");
            Group("Verify buffer size is greater than zero.");
            Line(m_minimumSize == 1 ? "\tif (input_" + B + " <= 0) return false;"
                                    : "\tif (input_" + B + " < " + std::to_string(m_minimumSize) + ") return false;");
        }
        Line("");
        Group("Allocate memory structure.");
        Line("\tpMemory = new " + P + "_Memory;");
        Line("\tif (!pMemory) return false;");
        Line("");
        Group("Store constants in memory structure.");
        for (const auto& input : m_options.inputs)
            if (IsConstant(input.type))
                Line("\tpMemory->constant_" + input.identifier + " = input_" + input.identifier + ";");
        // ClearMemory deletes each pointer that is not null, so uninitialised ones must be set to
        // 0 before it is called below.
        if (m_growing) {
            Line("");
            Group("Clear buffer pointers in memory structure.");
            for (const auto* input : m_data)
                Line("\tpMemory->buffer_" + input->identifier + " = 0;");
            if (m_date)
                Line("\tpMemory->buffer_Date = 0;");
        }
        if (m_shift) {
            Line("");
            Group("Allocate buffers in memory structure.");
            // Room for the buffer to move down its storage (see the advance in _Perform).
            const std::string size = m_fixed ? "BUFFER_SIZE" : "input_" + B;
            // Allocates twice the size plus 256 places and sets the window on the last ones. A
            // size of 10 gives 276 places with the window at 266 to 275, the same target the bar
            // function uses when it moves the values back.
            auto allocate = [&](const std::string& x, const std::string& type) {
                Line("\tpMemory->storage_" + x + " = new " + type + "[2 * " + size + " + 256];");
                Line("\tif (!pMemory->storage_" + x + ") return false;");
                Line("\tpMemory->buffer_" + x + " = pMemory->storage_" + x + " + " + size + " + 256;");
            };
            for (const auto* input : m_data)
                allocate(input->identifier, "double");
            if (m_date)
                allocate("Date", "COleDateTime");
        }
        // Must stay behind the storing of constants and the allocation, because ClearMemory
        // returns early when the size or a buffer is not set yet.
        if (m_shift || m_growing) {
            Line("");
            Group("Clear buffers in allocated memory.");
            Line("\t" + P + "_ClearMemory(pMemory);");
        }
        Line("");
        Line("\treturn true;");
        Close();
    }

    // Writes the counterpart of CreateMemory; a null pointer is accepted and does nothing.
    void ReleaseMemory()
    {
        Section s;
        s.header = P + "_ReleaseMemory(" + P + "_Memory*)";
        s.declaration = "void " + P + "_ReleaseMemory(" + P + "_Memory* pMemory)";
        s.description = {"Release memory structure.", "Returns: nothing"};
        s.notes = {"Release here whatever " + P + "_CreateMemory allocated."};
        Open(s);
        Group("Verify parameters.");
        Line("\tif (!pMemory) return;");
        if (m_shift || m_growing) {
            Line("");
            Group("Free buffers in memory structure.");
            // Clearing already deletes growing buffers, so nothing else is needed for them.
            if (m_growing) {
                Line("\t" + P + "_ClearMemory(pMemory);");
            } else {
                // Deletes storage_ and not buffer_, which usually points somewhere into the middle
                // of the allocation.
                for (const auto* input : m_data)
                    Line("\tif (pMemory->storage_" + input->identifier + ")\tdelete [ ] pMemory->storage_" +
                         input->identifier + ";");
                if (m_date)
                    Line("\tif (pMemory->storage_Date)\tdelete [ ] pMemory->storage_Date;");
            }
        }
        Line("");
        Group("Free memory structure.");
        // Last, since the lines above still read the pointers from the structure.
        Line("\tdelete pMemory;");
        Close();
    }

    // The save body when save, else the restore body; they mirror each other value for value.
    void SaveOrRestoreBody(bool save)
    {
        Section s;
        // Holding the name of the callback in a variable lets both directions share the lines that
        // differ in nothing else.
        const std::string fn = save ? "pVQSaveFunction" : "pVQRestoreFunction";
        if (save) {
            s.header = P + "_SaveMemory(" + P + "_Memory*,VQFunction*,void*)";
            s.declaration = "bool " + P + "_SaveMemory(" + P +
                            "_Memory* pMemory, VQMemorySaveFunctionPtr pVQSaveFunction, void* pMemoryState)";
            s.description = {"Save current memory structure values.", "Returns: true: success, false: failure"};
            s.notes = {"pVQSaveFunction is called once for each element of the structure; the order must",
                       "match " + P + "_RestoreMemory."};
        } else {
            s.header = P + "_RestoreMemory(" + P + "_Memory*,VQFunction*,void*)";
            s.declaration = "bool " + P + "_RestoreMemory(" + P +
                            "_Memory* pMemory, VQMemoryRestoreFunctionPtr pVQRestoreFunction, void* pMemoryState)";
            s.description = {"Restore saved memory structure.", "Returns: true: success, false: failure"};
            s.notes = {"pVQRestoreFunction is called once for each element of the structure; the order must",
                       "match " + P + "_SaveMemory."};
        }
        Open(s);
        // The prefix for the lines that follow. For a growing buffer it becomes a tab and comment
        // signs, which turns the shared code below into commented sample code behind the early
        // return.
        std::string L = "\t";
        const bool constants = std::any_of(m_options.inputs.begin(), m_options.inputs.end(),
                                           [](const auto& i) { return IsConstant(i.type); });
        if (m_growing) {
            CodeLight();
            Line("\t// There are two options for Saving and Restoring Memory when using a full buffer.");
            Line("\t//\t1. Save and Restore entire Memory, which includes the buffer of all previous values.");
            Line("\t//\t2. Return false for Save and Restore, causing all previous values to be reloaded.");
            Line("\t// Option #2 tends to be more efficient, so return false here.");
            CodeLight();
            // The casts keep the compiler from warning about parameters that the early return
            // leaves unused.
            Line("\t(void)pMemory;");
            Line("\t(void)" + fn + ";");
            Line("\t(void)pMemoryState;");
            Line("\treturn false;");
            Line("");
            Group(save ? "Sample code for saving full buffer." : "Sample code for restoring full buffer.");
            Line("");
            L = "\t//";
        } else if (!constants && !m_shift && !(m_ex && m_sampleOn)) {
            // Nothing to save: the state is not handed on.
            Line("\t(void)pMemoryState;");
        }
        const std::string light = L + "//" + kLight;
        Line(light);
        Line(L + "// Verify parameters.");
        Line(light);
        Line(L + "if (!pMemory || !" + fn + ") return false;");
        // Left out for the growing kind, whose remaining code is commented.
        if (!m_growing)
            BufferGuards("false");
        Line(L);
        Line(light);
        Line(L + "// Initialize return code.");
        Line(light);
        Line(L + "bool success = true;");
        // Makes the heading for constants appear once, before the first one, and not at all when
        // there are none.
        bool first = true;
        for (const auto& input : m_options.inputs) {
            if (!IsConstant(input.type))
                continue;
            if (first) {
                Line(L);
                Line(light);
                Line(L + (save ? "// Save constants." : "// Restore constants."));
                Line(light);
                first = false;
            }
            const std::string member = "pMemory->constant_" + input.identifier;
            // Each step runs only if those before it succeeded, so the first failed callback ends
            // the sequence and its result is returned.
            Line(L + "if (success)");
            Line(L + "{");
            if (input.type == kFunctionInputInteger) {
                if (save) {
                    Line(L + "\tdouble value = (double)" + member + ";");
                    Line(L + "\tsuccess = pVQSaveFunction(pMemoryState,value);");
                } else {
                    // The callback works with doubles, so an integer is restored through a local
                    // variable and then cast.
                    Line(L + "\tdouble value = VQ_Null;");
                    Line(L + "\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                    if (m_byInput && input.identifier == B) {
                        // The buffers were allocated for the current size; a state saved with
                        // another size does not fit them.
                        Line(L + "\tif (success && ((int)value != " + member + ")) success = false;");
                        Line(L + "\tif (success) " + member + " = (int)value;");
                    } else {
                        Line(L + "\t" + member + " = (int)value;");
                    }
                }
            } else {
                Line(L + "\tsuccess = " + fn + "(pMemoryState," + member + ");");
            }
            Line(L + "}");
        }
        if (m_growing) {
            Line(L);
            Line(light);
            Line(L + (save ? "// Save buffers." : "// Restore buffers."));
            Line(light);
            Line(L + "double value = VQ_Null;");
            std::vector<std::string> names;
            for (const auto* input : m_data)
                names.push_back(input->identifier);
            if (m_date)
                names.push_back("Date");
            // The restored values are appended one by one, so anything already in the buffers has
            // to go first.
            if (!save && !names.empty())
                Line(L + P + "_ClearMemory(pMemory);");
            for (const auto& x : names) {
                const std::string buffer = "pMemory->buffer_" + x;
                Line(L + "if (success)");
                Line(L + "{");
                if (save) {
                    // The number of values is saved ahead of them, since the restoring side cannot
                    // know it otherwise.
                    Line(L + "\tvalue = (double)" + buffer + "_Depth;");
                    Line(L + "\tsuccess = pVQSaveFunction(pMemoryState,value);");
                    Line(L + "\tfor (int index = 0; (index < " + buffer + "_Depth) && success; index++)");
                    Line(L + "\t{");
                    // A date is saved as the double it holds inside. Comparing with the name Date
                    // is enough, because MakeIdentifiers does not give that name to an input.
                    Line(L + "\t\tsuccess = pVQSaveFunction(pMemoryState," + buffer + "[index]" +
                         (x == "Date" ? ".m_dt" : "") + ");");
                    Line(L + "\t}");
                } else {
                    Line(L + "\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                    // If the count could not be read, a depth of 0 keeps the loop from running on
                    // a meaningless number.
                    Line(L + "\tint depth = success ? (int)value : 0;");
                    Line(L + "\tfor (int index = 0; (index < depth) && success; index++)");
                    Line(L + "\t{");
                    Line(L + "\t\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                    Line(L + "\t\tif (success) " + P + "_AddToBuffer_" + x + "(pMemory, value);");
                    Line(L + "\t}");
                }
                Line(L + "}");
            }
        }
        if (m_shift) {
            Line("");
            Group(save ? "Save buffers." : "Restore buffers.");
            // Goes from the newest value to the oldest and, within each lag, through the inputs
            // and then the date. Only the window is stored, so the restored memory may have its
            // window at a different place in the storage.
            Line("\tfor (int lag = 0; (lag < " + SizeText() + ") && success; lag++)");
            Line("\t{");
            for (const auto* input : m_data) {
                Line("\t\tif (success)");
                Line("\t\t{");
                Line("\t\t\tsuccess = " + fn + "(pMemoryState,pMemory->buffer_" + input->identifier + "[lag]);");
                Line("\t\t}");
            }
            if (m_date) {
                Line("\t\tif (success)");
                Line("\t\t{");
                if (save) {
                    Line("\t\t\tsuccess = pVQSaveFunction(pMemoryState,pMemory->buffer_Date[lag].m_dt);");
                } else {
                    // The date goes through a double here, matching the m_dt value written when
                    // saving.
                    Line("\t\t\tdouble value = VQ_Null;");
                    Line("\t\t\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                    Line("\t\t\tpMemory->buffer_Date[lag] = value;");
                }
                Line("\t\t}");
            }
            Line("\t}");
            // The sum and the missing count are not part of the saved state. They are derived from
            // the restored buffer, so they agree with it.
            if (!save && RunningSum()) {
                Line("");
                RecomputeSum();
            }
        }
        if (m_ex && m_sampleOn) {
            // Writes one guarded callback for a member that is a double and can be handed over
            // directly; the trade length and the entry date need a conversion and are written
            // separately.
            auto value = [&](const std::string& member) {
                Line("\tif (success)");
                Line("\t{");
                Line("\t\tsuccess = " + fn + "(pMemoryState," + member + ");");
                Line("\t}");
            };
            Line("");
            Group(save ? "SAMPLE CODE: Save moving average crossover."
                       : "SAMPLE CODE: Restore moving average crossover.");
            value("pMemory->currentMA_" + S);
            value("pMemory->previousMA_" + S);
            Line("");
            Group(save ? "SAMPLE CODE: Save state of trade." : "SAMPLE CODE: Restore state of trade.");
            value("pMemory->signal_CurrentPosition");
            Line("\tif (success)");
            Line("\t{");
            if (save) {
                // Saved in the same place of the sequence at which the restore side reads it back
                // into a double and casts it.
                Line("\t\tsuccess = pVQSaveFunction(pMemoryState,(int)pMemory->signal_TradeLength);");
            } else {
                Line("\t\tdouble value = VQ_Null;");
                Line("\t\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                Line("\t\tpMemory->signal_TradeLength = (int)value;");
            }
            Line("\t}");
            for (const auto* input : m_data)
                value("pMemory->valueAtEntry_" + input->identifier);
            if (m_date) {
                Line("\tif (success)");
                Line("\t{");
                if (save) {
                    Line("\t\tsuccess = pVQSaveFunction(pMemoryState,pMemory->valueAtEntry_Date.m_dt);");
                } else {
                    Line("\t\tdouble value = VQ_Null;");
                    Line("\t\tsuccess = pVQRestoreFunction(pMemoryState,value);");
                    Line("\t\tpMemory->valueAtEntry_Date = value;");
                }
                Line("\t}");
            }
        }
        // From here on the prefix matters again: for a growing buffer these closing lines are
        // comments too, and only the brace written by Close is code.
        Line(L);
        Line(light);
        Line(L + "// Return success.");
        Line(light);
        Line(L + "return success;");
        Close();
    }

    // Writes the function that tells how many earlier bars are needed before the results are
    // consistent. The cases are tested from the most demanding to the least.
    void GetLag()
    {
        Section s;
        s.header = P + "_GetLag(" + P + "_Memory*)";
        s.declaration = "int " + P + "_GetLag(" + P + "_Memory* pMemory)";
        s.description = {"Returns: Number of bars required before function returns consistent values."};
        s.notes = {"This is typically the size of the buffer: a 10-bar moving average needs 10 bars",
                   "before its first value."};
        s.moreNotes = {"Return -1 when the function needs all previous data, as any function does whose",
                       "value is based on its own previous value."};
        Open(s);
        Group("Verify parameters.");
        Line("\tif (!pMemory) return 0;");
        Line("");
        // Tested before the buffer cases, because the state of a trade can reach back further than
        // the buffer, whatever its size. The buffer size is offered as a commented line for
        // systems that drop the trade state.
        if (m_ex && m_sampleOn) {
            CodeLight();
            Line("\t// SAMPLE CODE: Return lag of -1 since maintaining state of trade over unknown length.");
            CodeLight();
            Line("\treturn -1;");
            Line("");
            Group("If not maintaining state of trade, return lag of buffer size.");
            Line(m_fixed ? "\t//return BUFFER_SIZE;" : "\t//return pMemory->constant_" + B + ";");
        } else if (m_growing) {
            Group("Return lag of -1 since need all previous bars to fill buffer.");
            Line("\treturn -1;");
        } else if (m_shift) {
            // A fixed buffer of 20 answers 20; one sized by an input answers with that input's
            // stored value.
            Group("Return lag of buffer size.");
            Line(m_fixed ? "\treturn BUFFER_SIZE;" : "\treturn pMemory->constant_" + B + ";");
        } else {
            Group(m_ex ? "Return 0. If not maintaining state of trade or buffer, no lag required by system."
                       : "Return 0. Since not maintaining a buffer, no lag required by function.");
            Line("\treturn 0;");
        }
        Close();
    }

    // The generated logic reads the current and earlier bars only, so the lead is 0 for each
    // combination of options.
    void GetLead()
    {
        Section s;
        s.header = P + "_GetLead(" + P + "_Memory*)";
        s.declaration = "int " + P + "_GetLead(" + P + "_Memory* pMemory)";
        s.description = {"Returns: Number of bars this function looks into the future."};
        s.notes = {"This is almost always zero. A value above zero advances all inputs by that many bars:",
                   "with 3, the inputs for bar #1 come from bar #4. Keep a buffer to hold on to the",
                   "current values."};
        Open(s);
        Group("Verify parameters.");
        Line("\tif (!pMemory) return 0;");
        Line("");
        Group("Return 0. No lead required by function.");
        Line("\treturn 0;");
        Close();
    }

    // Writes a function that only reports success, as the generated code uses no other library.
    void InitializeDll()
    {
        Section s;
        s.header = P + "_InitializeDLL()";
        s.declaration = "bool " + P + "_InitializeDLL()";
        s.description = {"Initialize/load any external libraries required by this function.",
                         "Returns: true: success, false: fail"};
        s.notes = {"Orvanta calls this function once after loading the library. It is usually needed only",
                   "for another library that must be initialized; release what is loaded here in",
                   P + "_FreeDLL. Memory for one use belongs in " + P + "_CreateMemory."};
        Open(s);
        Line("\treturn true;");
        Close();
    }

    // Opens and closes the function with nothing in between, leaving an empty body for the user's
    // own release code.
    void FreeDll()
    {
        Section s;
        s.header = P + "_FreeDLL()";
        s.declaration = "void " + P + "_FreeDLL()";
        s.description = {"Free any external libraries required by this function.", "Returns: nothing"};
        s.notes = {"Orvanta calls this function once before releasing the library. It is usually needed only",
                   "for another library: release here what " + P + "_InitializeDLL loaded.",
                   "Memory for one use belongs in " + P + "_ReleaseMemory."};
        Open(s);
        Close();
    }

    // These four references point into the caller's options. They are declared in the order in
    // which the constructor sets them, m_options before the three short names.
    const DllTemplateOptions& m_options;
    const std::string& P;
    const std::string& S;
    const std::string& B;
    std::ostringstream m_out;
    // Points at elements of the options' input list, so that list must not change while the Writer
    // exists.
    std::vector<const DllTemplateOptions::Input*> m_data;
    // At most one layout is written: m_shift covers the fixed and input-sized kinds, m_growing the
    // other. If none of them is set, the generated structure has no buffers.
    bool m_fixed = false;
    bool m_byInput = false;
    bool m_growing = false;
    bool m_shift = false;
    bool m_ex = false;
    bool m_date = false;
    bool m_sampleOn = false;
    // The smallest buffer size the generated code accepts from an input: 2 when the entry/exit
    // sample compares two bars, otherwise 1.
    int m_minimumSize = 1;
};

} // namespace

// The Writer lives only within this expression, so the references it keeps cannot outlast the
// options.
std::string DllTemplateWriter::Write(const DllTemplateOptions& options)
{
    return Writer(options).Run();
}

namespace {

// The words of C++ (keywords and alternative tokens) that the compiler refuses as names.
bool IsCppKeyword(const std::string& word)
{
    // Built on the first call and then reused. The lookup distinguishes case, so int is refused
    // while Int passes.
    static const std::set<std::string> kKeywords = {
        "alignas",     "alignof",   "and",        "and_eq",    "asm",      "auto",         "bitand",
        "bitor",       "bool",      "break",      "case",      "catch",    "char",         "char8_t",
        "char16_t",    "char32_t",  "class",      "compl",     "concept",  "const",        "consteval",
        "constexpr",   "constinit", "const_cast", "continue",  "co_await", "co_return",    "co_yield",
        "decltype",    "default",   "delete",     "do",        "double",   "dynamic_cast", "else",
        "enum",        "explicit",  "export",     "extern",    "false",    "float",        "for",
        "friend",      "goto",      "if",         "inline",    "int",      "long",         "mutable",
        "namespace",   "new",       "noexcept",   "not",       "not_eq",   "nullptr",      "operator",
        "or",          "or_eq",     "private",    "protected", "public",   "register",     "reinterpret_cast",
        "requires",    "return",    "short",      "signed",    "sizeof",   "static",       "static_assert",
        "static_cast", "struct",    "switch",     "template",  "this",     "thread_local", "throw",
        "true",        "try",       "typedef",    "typeid",    "typename", "union",        "unsigned",
        "using",       "virtual",   "void",       "volatile",  "wchar_t",  "while",        "xor",
        "xor_eq",
    };
    return kKeywords.count(word) != 0;
}

} // namespace

// Returns one identifier for each name, in the same order, with no two alike. They become parts of
// member names such as buffer_X, so a duplicate would declare the same member twice.
std::vector<std::string> DllTemplateWriter::MakeIdentifiers(const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    // Reserved from the start because the date uses this name for its own members; a first input
    // with the base Date becomes Date_2.
    std::set<std::string> taken{"Date"};
    for (const auto& name : names) {
        std::string base = CFunctionDefEdit::MakeSafeIdentifier(name);
        // A name from which no usable character remains still needs an identifier, and several of
        // them become Input, Input_2 and so on.
        if (base.empty())
            base = "Input";
        // An input named like a word of the language ("int", "double") keeps its name readable
        // with a trailing underscore.
        if (IsCppKeyword(base))
            base += "_";
        std::string id = base;
        // Tries higher numbers until one is free, which also covers names that already end in a
        // number: the bases Close, Close_2 and Close give Close, Close_2 and Close_3.
        for (int n = 2; taken.count(id); ++n)
            id = base + "_" + std::to_string(n);
        taken.insert(id);
        result.push_back(id);
    }
    return result;
}

} // namespace definitions
