#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

class CFunctionDefEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {
class NumberEntry;
}

// "Generate Template": names the files the library generator writes for the definition, offers
// the optional code (a buffer of recent values with its size rule, the moving-average sample),
// runs the generator on OK and reports its outcome.
class CGenerateDialog : public QDialog {
    Q_OBJECT
public:
    // edit may be null: OK then closes without generating.
    CGenerateDialog(CFunctionDefEdit* edit, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    // The options OK passes to the generator (valid after OK).
    int BufferChoice() const { return m_bufferChoice; }
    int BufferInputPosition() const { return m_bufferInputPosition; }
    bool SampleFlag() const { return m_sample; }

    // One step of the size's up-down control: up raises by 1, down lowers by 1 while above 2.
    void OnDeltaPosBufferSize(int delta);
    void UpdateControls();

    QLineEdit* ProjectText() const { return m_project; }
    QLineEdit* CodeText() const { return m_code; }
    QCheckBox* BufferBox() const { return m_buffer; }
    QRadioButton* ByInputButton() const { return m_byInput; }
    QComboBox* InputList() const { return m_inputs; }
    QRadioButton* FixedButton() const { return m_fixed; }
    QLineEdit* SizeText() const;
    QRadioButton* AllValuesButton() const { return m_all; }
    QCheckBox* SampleBox() const { return m_sampleBox; }
    // Null when the program offers no help.
    QPushButton* HelpButton() const { return m_help; }

public slots:
    void accept() override;

private:
    CFunctionDefEdit* m_edit;
    dialogs::DefinitionContext m_context;
    bool m_hasIntegerConstants = false;
    bool m_hasDataInputs = false;
    int m_bufferChoice = 0;
    int m_bufferInputPosition = -1;
    bool m_sample = false;
    QLineEdit* m_project;
    QLineEdit* m_code;
    QCheckBox* m_buffer;
    QRadioButton* m_byInput;
    QComboBox* m_inputs;
    QRadioButton* m_fixed;
    dialogs::NumberEntry* m_size;
    QRadioButton* m_all;
    QCheckBox* m_sampleBox;
    QPushButton* m_help = nullptr;
};
