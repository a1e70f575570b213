#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace dialogs {

class DialogServices;
class FormatStore;

// Edits one display format with a live preview: the name, decimals or fractions, the symbols and
// the look of negative numbers. Nothing is stored before OK; OK refuses an invalid or duplicate
// name, stores the row and tells every field drawn with the format that it changed.
class CFormatPropertiesDialog : public QDialog {
public:
    // Format id 0: a new format (empty name, the flags of "Price").
    CFormatPropertiesDialog(long formatId, FormatStore& store, DialogServices& dialogs, QWidget* parent = nullptr);

    // After OK, the id of the stored row (also for a new format).
    long FormatId() const { return m_formatId; }
    std::uint32_t Flags() const { return m_flags; }

    // The controls, for tests and for the owner's layout.
    struct Controls {
        QLineEdit* name = nullptr;
        QTableWidget* preview = nullptr;
        QRadioButton* decimals = nullptr;
        QRadioButton* fractions = nullptr;
        QLineEdit* places = nullptr;
        QToolButton* placesUp = nullptr;
        QToolButton* placesDown = nullptr;
        QLabel* placesLabel = nullptr;
        QCheckBox* fixed = nullptr;
        QComboBox* fraction = nullptr;
        QCheckBox* currency = nullptr;
        QCheckBox* thousands = nullptr;
        QCheckBox* percent = nullptr;
        QCheckBox* minus = nullptr;
        QCheckBox* red = nullptr;
        QCheckBox* parentheses = nullptr;
        QPushButton* restore = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    void accept() override;

private:
    void Build();
    void Mirror();
    void Refresh();
    void SetBit(std::uint32_t bit, bool on);
    void SetDigits(int digits);
    void OnDecimalsRadio();
    void OnFractionsRadio();
    void OnFractionChoice();
    void OnPlacesEdited();
    void OnPlacesStep(int delta);
    void OnRestoreDefaults();
    int PlacesFromEdit() const;
    void NotifyFields(const std::vector<long>& fieldIds);

    FormatStore& m_store;
    DialogServices& m_dialogs;
    long m_formatId;
    std::string m_storedName;
    std::uint32_t m_flags;
    bool m_signalPreview = false; // the preview's headers, chosen once on opening
    bool m_mirroring = false;     // set while the controls are written from the flags
    Controls m_controls;
};

// The list of display formats with "Add New...", "Edit..." and "Delete"; it writes the formats
// table as it goes ("Done" closes it).
class CFormatSelectionDialog : public QDialog {
public:
    // Runs a properties dialog modally; true for OK. Tests replace it.
    using PropertiesRunner = std::function<bool(CFormatPropertiesDialog& dialog)>;

    CFormatSelectionDialog(FormatStore& store, DialogServices& dialogs, QWidget* parent = nullptr);
    void SetPropertiesRunner(PropertiesRunner runner) { m_runProperties = std::move(runner); }

    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }

    // Refills the list, selecting the marked item's format, or the given id when nothing is marked.
    void Fill(long selectId = 0);
    void OnAdd();
    void OnEdit();
    void OnDelete();

private:
    void UpdateButtons();

    FormatStore& m_store;
    DialogServices& m_dialogs;
    PropertiesRunner m_runProperties;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace dialogs
