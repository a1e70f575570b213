#pragma once

#include <array>
#include <functional>
#include <memory>

namespace dialogs {

class CFieldPage;
struct FieldContext;

// Every page a field sheet may show. The sheets decide the order of the pages by these ids; the
// page classes are made by the creators registered for them, so that each family of pages lives
// in its own folder and a page whose creator is missing is simply not shown.
enum class FieldPageId : int {
    // Shared by the modify-field sheet and the new-field wizard.
    Function,
    FunctionInputs,
    PredictionInputs,
    PredictionModel,
    PredictionTraining,
    Optimal,
    Committee,
    SigAnalysisParms,
    TradingStyle,
    // Modify-field sheet only.
    EditName,
    EditPredictionOutputs,
    Correlation,
    // New-field wizard only.
    NewType,
    NewName,
    NewManual,
    NewPredictionOutputs,
    NewPredictionOptions,
    NewPredictionEnd,
    NewSolutionEnd,
    NewSolutionData,
    Count
};

// Creators of field pages by id. A creator makes a fresh page for one sheet; the sheet owns it.
class FieldPageRegistry {
public:
    using Creator = std::function<std::unique_ptr<CFieldPage>(const FieldContext&)>;

    // Replaces the creator of an id.
    void Register(FieldPageId id, Creator creator);
    // Registers the page class Page, made from the context alone, for id.
    template <class Page> void Register(FieldPageId id)
    {
        Register(id, [](const FieldContext& context) { return std::make_unique<Page>(context); });
    }
    bool Has(FieldPageId id) const;
    // A new page, or null when no creator is registered.
    std::unique_ptr<CFieldPage> Create(FieldPageId id, const FieldContext& context) const;

    // The program's registry, filled with every page family on first use.
    static const FieldPageRegistry& Standard();

private:
    std::array<Creator, static_cast<std::size_t>(FieldPageId::Count)> m_creators;
};

// Each page family registers its pages here; Standard() calls all of them.
void RegisterCoreFieldPages(FieldPageRegistry& registry);
void RegisterAllFieldPages(FieldPageRegistry& registry);

} // namespace dialogs
