#pragma once

#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/prediction/PredictionValueList.h"

#include <cstdint>
#include <string>
#include <vector>

class CFieldOutputEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace dialogs {

class NumberEntry;

// Bit of the field edit's criterion flags: the desired output is pre-differenced.
inline constexpr short kPreDifferencedBit = 0x8;

// The line of an output in a prediction's list of outputs: its order number, ". " and its name.
std::string NumberedOutputName(const CFieldOutputEdit& output);

// What the prediction outputs pages of the modify-field sheet and of the new-field wizard share:
// the value to predict, samples in advance with its preprocessing, the pre-differenced switch, the
// signal postprocessing and the list of several outputs. The two pages differ in when they ask
// before a change and in how they name and create what is predicted.
class CPredictionOutputsPage : public CFieldPage {
    Q_OBJECT
public:
    struct Controls {
        QComboBox* values = nullptr;           // "Value to Predict:"
        QPushButton* createField = nullptr;    // "Create Field..." (the wizard only)
        NumberEntry* samples = nullptr;        // "Samples in Advance:"
        QComboBox* preprocessing = nullptr;    // "Percent Change", "Change", "None"
        QCheckBox* preDifferenced = nullptr;   // "Desired output is pre-differenced."
        QPushButton* postprocessing = nullptr; // "Signal Postprocessing Settings..."
        QCheckBox* multiple = nullptr;         // "Predict multiple values with this prediction."
        QGroupBox* outputsBox = nullptr;       // "List of outputs for this prediction."
        QListWidget* outputs = nullptr;
        QPushButton* addNew = nullptr; // "Add New"
        QPushButton* remove = nullptr; // "Remove" (the wizard only)
    };
    const Controls& GetControls() const { return m_controls; }
    const std::vector<PredictionValueEntry>& Values() const { return m_values; }

    // The list's entries as preprocessing codes and back ("Percent Change" 4, "Change" 2, "None" 0).
    static int PreprocessingItem(std::uint32_t processingFlags);
    static std::uint32_t PreprocessingCode(int item);

protected:
    CPredictionOutputsPage(FieldPageId id, const QString& caption, const FieldContext& context, bool wizardPage);

    // Reads the values the prediction may predict under the owner tag; empty without a database.
    void FillValues(const std::string& tag, const std::vector<long>& excluded, bool creationEntries);
    // The field id of the chosen value (the first entry when nothing is chosen; 0 without entries).
    long ChosenValue() const;
    void FillOutputList();
    void ShowOutputList(bool shown);
    // The samples text as a 16-bit number; a negative one is written back as "0" and taken as 0.
    short ReadSamples();
    // The typed samples moved one step in the arrow's direction, never below 0.
    short SteppedSamples(int delta);
    // The current output's processing with the preprocessing list's choice in its low byte.
    std::uint32_t ChosenProcessing() const;
    void OpenPostprocessing();
    // The modify-field sheet's caption for the output's name ("Modify Field: ACME: Forecast").
    void ShowFieldTitle(const std::string& name);

    // Handlers of the controls, each page's own.
    virtual void OnValueChosen() = 0;
    virtual void OnSamplesLeft() = 0;
    virtual void OnSamplesStep(int delta) = 0;
    virtual void OnPreprocessingChosen() = 0;
    virtual void OnPreDifferencedClicked() = 0;
    virtual void OnMultipleClicked() = 0;
    virtual void OnOutputChosen() = 0;
    virtual void OnAddNew() = 0;
    virtual void OnRemove() {}
    virtual void OnCreateField() {}

    Controls m_controls;
    std::vector<PredictionValueEntry> m_values;
    QString m_samplesText;               // the samples edit's text as last written or read
    std::uint32_t m_savedProcessing = 0; // the output's processing, kept while samples in advance is 0
    bool m_filling = false;              // set while the page writes its controls
};

} // namespace dialogs
