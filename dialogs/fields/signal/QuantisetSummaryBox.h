#pragma once

#include <QGroupBox>

class CFieldEdit;
class QLabel;

namespace dialogs {

// "Selected Quantiset": the name and description of the quantiset a wizard applies, as plain text
// (both come from the quantiset's file).
class QuantisetSummaryBox : public QGroupBox {
    Q_OBJECT
public:
    explicit QuantisetSummaryBox(QWidget* parent);

    // The edit's function name and the description of its current output.
    void Show(const CFieldEdit& edit);

private:
    QLabel* m_name;
    QLabel* m_description;
};

} // namespace dialogs
