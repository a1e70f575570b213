#pragma once

#include "database/common/IDList.h"
#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/fields/FieldContext.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class COptimizationRangeDialog;
class PortfolioDateRangeStorage;

// "Modify Multiple Fields": one set of optimisation settings (trading style, fitness data sets,
// optimisation range and its distribution) and a follow-up action applied to several predictions,
// entry/exit systems and committees at once, each loaded, changed and saved under one background
// task. The first qualifying field is the template whose settings the dialog shows.
class CMultiFieldDialog : public QDialog, public CDateRangeHandler {
public:
    enum Action { kReoptimizeAll = 0, kRetrainReoptimizeSignals = 1, kReoptimizePostprocessing = 2, kNoAction = 3 };

    // What ApplyToFields did.
    struct Outcome {
        int saved = 0;
        std::vector<std::string> skipped; // names of the fields that could not be loaded or saved
    };

    CMultiFieldDialog(const CIDList& selected, const FieldContext& context, QWidget* parent = nullptr);
    ~CMultiFieldDialog() override;

    // Runs the dialog modally through the context; Rejected at once without a qualifying field.
    int DoModal();
    // The warning when no selected field qualifies; false then.
    bool OnInitDialog();

    void InitSettings();
    void FillStyleList(long styleId);
    std::uint32_t GetTemplateGeneticFlags();
    std::uint32_t GetDistributionFlags();
    void UpdateControlStates();
    void UpdateDistributionText();
    void OnAdjustRange();
    void OnEditStyles();
    Outcome ApplyToFields();
    void accept() override;

    // Tests run the optimisation range dialog through this (none: the context's runModal).
    std::function<int(COptimizationRangeDialog&)> runRangeDialog;

    const CIDList& Qualifying() const { return m_ids; }
    CFieldEdit* Template() const { return m_template.get(); }
    const Outcome& LastOutcome() const { return m_outcome; }
    QCheckBox* StyleBox() const { return m_styleBox; }
    QComboBox* StyleCombo() const { return m_style; }
    QCheckBox* RangeBox() const { return m_rangeBox; }
    QCheckBox* DistributionBox() const { return m_distributionBox; }
    QLineEdit* DistributionText() const { return m_distribution; }
    QCheckBox* FitnessBox() const { return m_fitnessBox; }
    QComboBox* FitnessCombo() const { return m_fitness; }
    QComboBox* ActionCombo() const { return m_action; }
    QCheckBox* ResizeBox() const { return m_resize; }
    QPushButton* AdjustButton() const { return m_adjust; }

private:
    FieldContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    std::unique_ptr<PortfolioDateRangeStorage> m_storage;
    std::unique_ptr<CFieldEdit> m_template;
    CIDList m_ids;
    std::vector<std::string> m_names; // the qualifying fields' names, as read at construction
    long m_dataId = 0;
    long m_groupId = 0;
    Outcome m_outcome;

    QCheckBox* m_styleBox;
    QComboBox* m_style;
    QPushButton* m_editStyles;
    QCheckBox* m_rangeBox;
    QPushButton* m_adjust;
    QCheckBox* m_distributionBox;
    QLineEdit* m_distribution;
    QCheckBox* m_fitnessBox;
    QComboBox* m_fitness;
    QComboBox* m_action;
    QCheckBox* m_resize;
};

} // namespace dialogs
