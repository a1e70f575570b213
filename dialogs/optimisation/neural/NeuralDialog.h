#pragma once

#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFieldEdit;
class QCheckBox;
class QGroupBox;

namespace dialogs {

class CNeuralBreadboard;
class CNeuralComponentPage;
class CNeuralOverallPage;
class PropertySheet;

// "Advanced Topology Settings": the network of one prediction field described in words, drawn,
// and adjusted component by component on an embedded tab sheet (the overall page, then one page
// per component). Every page writes into the field edit at once; "Done" closes.
class CNeuralDialog : public QDialog {
public:
    CNeuralDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~CNeuralDialog() override;

    void accept() override;

    // The words for a topology code (family, hidden layers, variant).
    static std::string DescribeTopology(std::uint16_t code);

    CNeuralBreadboard* Picture() const { return m_picture; }
    PropertySheet* Sheet() const { return m_sheet.get(); }
    QCheckBox* AutomaticCheck() const { return m_automatic; }
    QGroupBox* TopologyBox() const { return m_topology; }
    CNeuralOverallPage* OverallPage() const { return m_overall.get(); }
    CNeuralComponentPage* ComponentPage(int index) const;

    // A click in the picture at the point (picture coordinates) shows that component's page.
    void OnPictureClick(const QPoint& point);
    void OnAutomaticClicked();

private:
    void RefreshPages(bool locked);

    CFieldEdit& m_edit;
    OptimisationContext m_context;
    QGroupBox* m_topology = nullptr;
    QCheckBox* m_automatic = nullptr;
    CNeuralBreadboard* m_picture = nullptr;
    std::unique_ptr<CNeuralOverallPage> m_overall;
    std::vector<std::unique_ptr<CNeuralComponentPage>> m_pages;
    std::unique_ptr<PropertySheet> m_sheet;
};

} // namespace dialogs
