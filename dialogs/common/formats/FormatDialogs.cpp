/*
 * Lets the user edit one display format and manage the list of formats. In CFormatPropertiesDialog
 * m_flags is the state that counts: control handlers write into it and call Refresh, while Mirror
 * goes the other way and sets the controls from it. Nothing reaches the store before accept, which
 * checks the name, stores the format and then tells the fields that use it. CFormatSelectionDialog
 * opens that dialog over the same store and fills its list again from the store afterwards.
 */
#include "dialogs/common/formats/FormatDialogs.h"

#include "database/portfolio/UDBDatabaseEnums.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/formats/FormatStore.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace dialogs {

namespace {

// The largest number the four bits of kFormatDigitsMask can hold.
constexpr int kMaxDigits = 15;
// The fraction combo's entries stand for precision 1 to 3; without one the second is selected.
constexpr int kFractionEntries = 3;
constexpr int kDefaultFractionEntry = 1;
constexpr int kPreviewRows = 2;
constexpr int kPreviewColumns = 3;
const std::string kUpdateName = "FPD";

// Headers and values match by position. The values are positive; the preview's second row negates
// them.
struct PreviewSet {
    std::array<const char*, kPreviewColumns> headers;
    std::array<double, kPreviewColumns> values;
};
// The signal values are fractions that the percent flag scales, so 0.3125 appears as 31.25%.
const PreviewSet kSignalPreview = {{"100%", "31.25%", "3.125%"}, {1.0, 0.3125, 0.03125}};
const PreviewSet kNumberPreview = {{"1875", "18.75", "0.1875"}, {1875.0, 18.75, 0.1875}};

QColor ToQColor(const CellColour& c)
{
    return QColor(c.red, c.green, c.blue);
}

} // namespace

// ---- CFormatPropertiesDialog ----

CFormatPropertiesDialog::CFormatPropertiesDialog(long formatId, FormatStore& store, DialogServices& dialogs,
                                                 QWidget* parent)
    : QDialog(parent), m_store(store), m_dialogs(dialogs), m_formatId(formatId), m_flags(kPriceFormat)
{
    setWindowTitle("Specify Format Characteristics");
    // An id of 0 or less, or one the store does not find, keeps an empty name and the Price flags
    // as the starting point.
    if (formatId > 0)
        if (const std::optional<FormatRow> row = m_store.ReadFormat(formatId)) {
            m_storedName = row->name;
            m_flags = row->flags;
        }
    // Fixed here, before Build chooses the column headers by it. Refresh chooses its values by the
    // same member, so headers and values stay in step even if the flags change later.
    m_signalPreview = (m_flags & kFormatSignal) != 0;
    Build();
    Mirror();
    m_controls.name->setText(QString::fromStdString(m_storedName));
    // A built-in format is recognised by its name, so the name must not be edited; only such a
    // format has defaults to restore.
    if (IsBuiltInFormat(m_storedName))
        m_controls.name->setEnabled(false);
    else
        m_controls.restore->hide();
}

void CFormatPropertiesDialog::Build()
{
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Format Name:", this));
    c.name = new QLineEdit(this);
    dialogs::LimitToNameColumn(c.name);
    nameRow->addWidget(c.name);
    layout->addLayout(nameRow);

    auto* sample = new QGroupBox("Sample Formatting", this);
    auto* sampleLayout = new QVBoxLayout(sample);
    c.preview = new QTableWidget(kPreviewRows, kPreviewColumns, sample);
    c.preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.preview->setVerticalHeaderLabels({"+", "-"});
    c.preview->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    c.preview->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const PreviewSet& set = m_signalPreview ? kSignalPreview : kNumberPreview;
    for (int col = 0; col < kPreviewColumns; ++col)
        c.preview->setHorizontalHeaderItem(col, new QTableWidgetItem(set.headers[static_cast<size_t>(col)]));
    // Refresh writes into these items without testing for null, so each cell needs one before the
    // first Mirror call.
    for (int row = 0; row < kPreviewRows; ++row)
        for (int col = 0; col < kPreviewColumns; ++col)
            c.preview->setItem(row, col, new QTableWidgetItem);
    sampleLayout->addWidget(c.preview);
    layout->addWidget(sample);

    auto* grid = new QGridLayout;
    c.decimals = new QRadioButton("Display partial numbers as decimals:", this);
    c.fractions = new QRadioButton("Display partial numbers as fractions:", this);
    auto* mode = new QButtonGroup(this);
    mode->addButton(c.decimals);
    mode->addButton(c.fractions);
    c.places = new QLineEdit(this);
    c.placesUp = new QToolButton(this);
    c.placesUp->setArrowType(Qt::UpArrow);
    c.placesDown = new QToolButton(this);
    c.placesDown->setArrowType(Qt::DownArrow);
    c.placesLabel = new QLabel("Decimal Places", this);
    c.fixed = new QCheckBox("Fixed", this);
    c.fraction = new QComboBox(this);
    c.fraction->addItems({"up to one digit (1/4)", "up to two digits (17/32)", "up to three digits (123/456)"});
    grid->addWidget(c.decimals, 0, 0);
    auto* placesRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{c.places, c.placesUp, c.placesDown, c.placesLabel, c.fixed})
        placesRow->addWidget(w);
    grid->addLayout(placesRow, 0, 1);
    grid->addWidget(c.fractions, 1, 0);
    grid->addWidget(c.fraction, 1, 1);
    layout->addLayout(grid);

    c.currency = new QCheckBox("Currency Symbol ( $ )", this);
    c.thousands = new QCheckBox("Thousands Separator ( , )", this);
    c.percent = new QCheckBox("Percent Sign ( % ) With Adjustment", this);
    c.minus = new QCheckBox("Include Negative Sign ( - )", this);
    c.red = new QCheckBox("Highlight in Red", this);
    c.parentheses = new QCheckBox("Enclose in Parentheses", this);
    auto* checks = new QGridLayout;
    // Pairs each check box with its flag bit, so one loop can place and connect them all.
    const std::array<std::pair<QCheckBox*, std::uint32_t>, 7> bits = {{{c.currency, kFormatCurrency},
                                                                       {c.thousands, kFormatThousands},
                                                                       {c.percent, kFormatPercent},
                                                                       {c.minus, kFormatMinus},
                                                                       {c.red, kFormatRed},
                                                                       {c.parentheses, kFormatParentheses},
                                                                       {c.fixed, kFormatFixed}}};
    int at = 0;
    for (const auto& [box, bit] : bits) {
        // The "Fixed" box already sits in the decimal places row, so it gets only the handler. The
        // others fill two columns, row by row.
        if (box != c.fixed)
            checks->addWidget(box, at / 2, at % 2), ++at;
        connect(box, &QCheckBox::toggled, this, [this, bit = bit](bool on) {
            if (!m_mirroring) {
                SetBit(bit, on);
                Refresh();
            }
        });
    }
    layout->addLayout(checks);

    // A switch of mode makes both radio buttons emit toggled, one on and one off; reacting only to
    // "on" runs a single handler.
    connect(c.decimals, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_mirroring)
            OnDecimalsRadio();
    });
    connect(c.fractions, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_mirroring)
            OnFractionsRadio();
    });
    connect(c.fraction, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_mirroring)
            OnFractionChoice();
    });
    // editingFinished comes on Enter or when the focus leaves, so a half-typed number is not
    // corrected under the user's hands.
    connect(c.places, &QLineEdit::editingFinished, this, [this] {
        if (!m_mirroring)
            OnPlacesEdited();
    });
    connect(c.placesUp, &QToolButton::clicked, this, [this] { OnPlacesStep(1); });
    connect(c.placesDown, &QToolButton::clicked, this, [this] { OnPlacesStep(-1); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with ResetRole does not close the dialog, so it needs its own connection.
    c.restore = buttons->addButton("Restore Defaults", QDialogButtonBox::ResetRole);
    connect(c.restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    // Goes to this class's accept, which can refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CFormatPropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFormatPropertiesDialog::reject);
    layout->addWidget(buttons);
}

void CFormatPropertiesDialog::Mirror()
{
    Controls& c = m_controls;
    // Setting a control emits the same signal as a click. Without this guard the decimals radio
    // would run OnDecimalsRadio before the places edit is updated, and the old number there would
    // overwrite the digits in m_flags.
    m_mirroring = true;
    const int digits = static_cast<int>(m_flags & kFormatDigitsMask);
    c.decimals->setChecked((m_flags & kFormatDecimal) != 0);
    c.fractions->setChecked((m_flags & kFormatDecimal) == 0);
    c.fixed->setChecked((m_flags & kFormatFixed) != 0);
    c.currency->setChecked((m_flags & kFormatCurrency) != 0);
    c.percent->setChecked((m_flags & kFormatPercent) != 0);
    c.thousands->setChecked((m_flags & kFormatThousands) != 0);
    c.parentheses->setChecked((m_flags & kFormatParentheses) != 0);
    c.red->setChecked((m_flags & kFormatRed) != 0);
    c.minus->setChecked((m_flags & kFormatMinus) != 0);
    c.places->setText(QString::number(digits));
    // Precision outside 1 to 3, such as the four places of Price, selects the second entry for
    // show only; m_flags keeps its digits until the user chooses fractions.
    c.fraction->setCurrentIndex(digits >= 1 && digits <= kFractionEntries ? digits - 1 : kDefaultFractionEntry);
    m_mirroring = false;
    // The handlers were held back during the copying, so the preview and the enabled states are
    // brought up to date once here.
    Refresh();
}

void CFormatPropertiesDialog::Refresh()
{
    Controls& c = m_controls;
    const PreviewSet& set = m_signalPreview ? kSignalPreview : kNumberPreview;
    for (int row = 0; row < kPreviewRows; ++row)
        for (int col = 0; col < kPreviewColumns; ++col) {
            const double value = (row == 0 ? 1.0 : -1.0) * set.values[static_cast<size_t>(col)];
            QTableWidgetItem* item = c.preview->item(row, col);
            // The value goes through its stored text form, so the preview takes the same path as a
            // formatted cell.
            item->setText(QString::fromStdString(FormattedCellText(foundation::FormatDoubleFull(value), m_flags)));
            const std::optional<CellColour> colour = FormattedCellColour(value, m_flags);
            // An invalid QVariant removes a colour left from earlier flags and gives the cell back
            // its default colour.
            item->setData(Qt::ForegroundRole, colour ? QVariant(ToQColor(*colour)) : QVariant());
        }
    // Only the controls of the chosen mode can be used; the other mode's keep their contents for a
    // later switch back.
    const bool decimal = (m_flags & kFormatDecimal) != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{c.fixed, c.places, c.placesUp, c.placesDown, c.placesLabel})
        w->setEnabled(decimal);
    c.fraction->setEnabled(!decimal);
}

void CFormatPropertiesDialog::SetBit(std::uint32_t bit, bool on)
{
    m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
}

void CFormatPropertiesDialog::SetDigits(int digits)
{
    // digits must lie between 0 and 15, which the callers ensure. A value of 16 would spill into
    // kFormatDecimal, and a negative one would set the higher bits.
    m_flags = (m_flags & ~kFormatDigitsMask) | static_cast<std::uint32_t>(digits);
}

int CFormatPropertiesDialog::PlacesFromEdit() const
{
    const double number = ReadTypedNumber(m_controls.places->text()).value_or(0);
    // Text without a readable number counts as 0, and a number below 0 or above 15 becomes 15.
    // Decimals are cut off, so 2.7 gives 2.
    return number < 0.0 || number > kMaxDigits ? kMaxDigits : static_cast<int>(number);
}

void CFormatPropertiesDialog::OnDecimalsRadio()
{
    SetBit(kFormatDecimal, true);
    // The number comes from the edit, not from the digits in m_flags, which may hold a fraction
    // precision by now. Going to fractions and back therefore brings the earlier decimal places
    // back.
    const int digits = PlacesFromEdit();
    m_controls.places->setText(QString::number(digits));
    SetDigits(digits);
    Refresh();
}

void CFormatPropertiesDialog::OnFractionsRadio()
{
    SetBit(kFormatDecimal, false);
    // Replaces the decimal places in m_flags with the precision of the selected entry, then
    // refreshes the preview.
    OnFractionChoice();
}

void CFormatPropertiesDialog::OnFractionChoice()
{
    const int index = m_controls.fraction->currentIndex();
    // Entries 0 to 2 stand for precision 1 to 3; an index of -1 means no selection and leaves the
    // digits alone.
    if (index >= 0)
        SetDigits(1 + index);
    Refresh();
}

void CFormatPropertiesDialog::OnPlacesEdited()
{
    const int digits = PlacesFromEdit();
    // Writes the number back so that the edit shows what was taken: "20" turns into "15".
    m_controls.places->setText(QString::number(digits));
    SetDigits(digits);
    Refresh();
}

void CFormatPropertiesDialog::OnPlacesStep(int delta)
{
    // Only the sign of delta counts. The step starts from what the edit holds now, and the clamp
    // stops it at 0 and 15.
    const int digits = std::clamp(PlacesFromEdit() + (delta > 0 ? 1 : -1), 0, kMaxDigits);
    m_controls.places->setText(QString::number(digits));
    SetDigits(digits);
    Refresh();
}

void CFormatPropertiesDialog::OnRestoreDefaults()
{
    // Looks up the name read from the store, not the text in the edit. The whole flag word is
    // replaced, but the stored format changes only once the dialog is accepted.
    if (const std::optional<std::uint32_t> flags = BuiltInFormatFlags(m_storedName)) {
        m_flags = *flags;
        Mirror();
    }
}

void CFormatPropertiesDialog::NotifyFields(const std::vector<long>& fieldIds)
{
    foundation::AppServices& app = foundation::App();
    app.BeginProgress("Processing:", static_cast<int>(fieldIds.size()));
    for (long id : fieldIds) {
        // One notification for each field, with null dates because only the format changed and no
        // range of rows.
        app.NotifyFieldChanged({.fieldId = id,
                                .flags = database::kChangeFieldFormat,
                                .first = foundation::DateTime::Null(),
                                .last = foundation::DateTime::Null()});
        app.StepProgress();
    }
    app.EndProgress();
}

void CFormatPropertiesDialog::accept()
{
    const std::string name = m_controls.name->text().trimmed().toStdString();
    // Both checks come before anything is stored, and a failed one returns with the dialog still
    // open and the user's entries intact.
    if (!foundation::IsValidObjectName(name, true)) {
        const foundation::NameError error = foundation::ObjectNameError(name, "format", true);
        m_dialogs.Warn(this, error.caption, error.text);
        return;
    }
    // A match with the format's own id is allowed; otherwise a format could not be saved under its
    // unchanged name.
    if (const std::optional<long> other = m_store.FindFormatByName(name); other && *other != m_formatId) {
        m_dialogs.Warn(this, "Duplicate Format Name",
                       "Another format already uses that name.\n\nPlease enter a different name for this format.");
        return;
    }
    const long stored = m_store.StoreFormat(m_formatId, name, m_flags);
    // A new format starts with id 0 and takes the one the store returns, which the notifications
    // below need to find its fields.
    if (m_formatId == 0)
        m_formatId = stored;
    if (m_formatId != 0) {
        // Spans both rounds of notifications and ends with this block, before the dialog closes.
        const foundation::UpdateScope update(kUpdateName);
        NotifyFields(m_store.FieldsUsingFormat(m_formatId));
        // A change to a built-in format also concerns fields that carry no format of their own, so
        // they are notified too; the argument is true for "Signal" and false for the other four.
        if (IsBuiltInFormat(name))
            NotifyFields(m_store.FieldsWithoutFormat(name == "Signal"));
    }
    // The base class version closes the dialog with the Accepted result; the one here would only
    // call itself again.
    QDialog::accept();
}

// ---- CFormatSelectionDialog ----

CFormatSelectionDialog::CFormatSelectionDialog(FormatStore& store, DialogServices& dialogs, QWidget* parent)
    : QDialog(parent), m_store(store), m_dialogs(dialogs),
      m_runProperties([](CFormatPropertiesDialog& dialog) { return dialog.exec() == QDialog::Accepted; })
{
    setWindowTitle("Define Field Formats");
    auto* layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    // The list orders itself by name, so a row number says nothing about the store's order. Each
    // item therefore carries its format id.
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setToolTip("Format Names");
    layout->addWidget(m_list);
    auto* column = new QVBoxLayout;
    m_add = new QPushButton("Add New...", this);
    m_edit = new QPushButton("Edit...", this);
    m_delete = new QPushButton("Delete", this);
    auto* done = new QPushButton("Done", this);
    for (QPushButton* b : {m_add, m_edit, m_delete, done})
        column->addWidget(b);
    column->addStretch();
    layout->addLayout(column);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        // OnEdit handles one format, so a double click does nothing while several are selected.
        if (m_list->selectedItems().size() == 1)
            OnEdit();
    });
    // Has to come after the buttons are made, because Fill ends in UpdateButtons, which uses them.
    Fill();
}

void CFormatSelectionDialog::Fill(long selectId)
{
    if (QListWidgetItem* marked = m_list->currentItem(); marked && marked->isSelected())
        selectId = marked->data(Qt::UserRole).toInt();
    // Read before clear(), which destroys the items and with them the current row.
    const int oldRow = m_list->currentRow();
    m_list->clear();
    for (const FormatRow& row : m_store.ListFormats()) {
        auto* item = new QListWidgetItem(QString::fromStdString(row.name));
        item->setData(Qt::UserRole, static_cast<int>(row.id));
        m_list->addItem(item);
    }
    int select = -1;
    // The search runs after all items are in, since sorting can still move a row while others are
    // being added.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == selectId)
            select = i;
    // When the id is gone, for example after a deletion, the same row number is taken and so the
    // next format. If the last of five rows was deleted, old row 4 is out of range and row 3 is
    // selected.
    if (select < 0 && m_list->count() > 0)
        select = oldRow >= 0 && oldRow < m_list->count() ? oldRow : m_list->count() - 1;
    if (select >= 0) {
        m_list->setCurrentRow(select);
        m_list->scrollToItem(m_list->item(select));
    }
    UpdateButtons();
}

void CFormatSelectionDialog::UpdateButtons()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    m_edit->setEnabled(selected.size() == 1);
    bool deletable = !selected.isEmpty();
    // One built-in format in the selection is enough to disable Delete.
    for (const QListWidgetItem* item : selected)
        deletable = deletable && !IsBuiltInFormat(item->text().toStdString());
    m_delete->setEnabled(deletable);
}

void CFormatSelectionDialog::OnAdd()
{
    // Id 0 opens the dialog for a new format; after Cancel the list is left as it is.
    CFormatPropertiesDialog dialog(0, m_store, m_dialogs, this);
    if (m_runProperties(dialog))
        Fill(dialog.FormatId());
}

void CFormatSelectionDialog::OnEdit()
{
    const QListWidgetItem* marked = m_list->currentItem();
    const long id = marked ? marked->data(Qt::UserRole).toInt() : 0;
    if (id == 0)
        return;
    CFormatPropertiesDialog dialog(id, m_store, m_dialogs, this);
    m_runProperties(dialog);
    // Reads the list again whatever the dialog returned: an edit may have changed the name and
    // with it the place in the sorted list.
    Fill();
}

void CFormatSelectionDialog::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // The question names a single format and speaks of "selected formats" for several.
    const std::string what =
        selected.size() == 1 ? "\"" + selected.front()->text().toStdString() + "\" format?" : "selected formats?";
    if (!m_dialogs.AskYesNo(this, "Delete Format", "Are you sure that you want to delete the " + what))
        return;
    bool deleted = false;
    for (const QListWidgetItem* item : selected) {
        const long id = item->data(Qt::UserRole).toInt();
        // Checks the name again, so a built-in format is passed over whatever state the button
        // had. DeleteFormat must stand to the left of "||": the other way round, the first success
        // would keep the remaining formats from being deleted.
        if (id != 0 && !IsBuiltInFormat(item->text().toStdString()))
            deleted = m_store.DeleteFormat(id) || deleted;
    }
    // Must wait until the loop is done, because Fill clears the list and destroys the items that
    // selected points to.
    if (deleted)
        Fill();
}

} // namespace dialogs
