#pragma once

#include <QDialog>

#include <initializer_list>
#include <string>
#include <utility>

class QFormLayout;
class QLineEdit;

namespace dialogs {

class DialogServices;
class SourceSettingsServices;

// The frame of a vendor's settings dialog: a form, OK and Cancel. OK checks the values (a bad one
// keeps the dialog open with a warning and focuses its field) and then stores them.
class VendorSettingsDialog : public QDialog {
public:
    // Checks and stores; true when everything was stored (the dialog then closes on OK).
    bool Apply();
    void accept() override;

protected:
    VendorSettingsDialog(const QString& title, SourceSettingsServices& services, DialogServices& boxes,
                         QWidget* parent);

    // The form above the buttons; call Finish once every row is in.
    QFormLayout* Form() const { return m_form; }
    void Finish();
    SourceSettingsServices& Services() const { return m_services; }

    virtual bool Check() = 0;
    virtual bool Store() = 0;

    // Warns with the text and focuses the field; false, for "return Refuse(...)".
    bool Refuse(QLineEdit* edit, const std::string& text);
    void Warn(const std::string& text);
    static std::string Trimmed(const QLineEdit* edit);
    // Writes each field's trimmed text to the profile section under its name.
    void StoreTexts(const char* section, std::initializer_list<std::pair<const char*, QLineEdit*>> values);
    // A host name or address: not empty, no blanks or "/".
    static bool IsHost(const std::string& text);
    // A whole number from 1 to 65535.
    static bool IsPort(const std::string& text);

private:
    SourceSettingsServices& m_services;
    DialogServices& m_boxes;
    QFormLayout* m_form = nullptr;
};

} // namespace dialogs
