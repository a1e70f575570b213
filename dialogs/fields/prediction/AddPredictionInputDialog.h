#pragma once

#include <QDialog>

#include <cstdint>

class CDatabaseManager;
class CUDBDatabase;
class QComboBox;
class QLabel;

namespace foundation {
class HelpService;
}

namespace dialogs {

// "Add Prediction Input": a field that already is an input of a prediction with its default
// preprocessing may be added once more with another one. The opener gives the field and its
// default preprocessing flags and, after OK, reads the chosen flags (4 percent change, 2 change,
// 0 none, 8 conditional).
class CAddPredictionInputDialog : public QDialog {
public:
    // The portfolio comes from the pool, or is the given one when set.
    // help: what the Help button opens (none: it stands disabled).
    CAddPredictionInputDialog(long fieldId, std::uint32_t processingFlags, CDatabaseManager* pool, CUDBDatabase* given,
                              QWidget* parent = nullptr, foundation::HelpService* help = nullptr);

    struct Controls {
        QLabel* fieldName = nullptr;
        QLabel* dataLabel = nullptr; // "Data Series:" or "Group:"
        QLabel* dataName = nullptr;
        QComboBox* preprocessing = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    std::uint32_t m_processingFlags;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();

    long m_fieldId;
    CDatabaseManager* m_pool;
    CUDBDatabase* m_given;
    Controls m_controls;
    bool m_initialized = false;
};

} // namespace dialogs
