#include "views/viewdialogs/ViewSelectDialog.h"

#include "views/viewmodel/SeriesChartDisplay.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/Period.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace viewmodel;

const char* const CViewSelectDialog::kSubchartSeparator =
    "- - - - - - - - - - - - - - <end of sub-chart> - - - - - - - - - - - - - -";

namespace {

// The most units a "for last" amount takes.
constexpr double kMostUnits = 1000000;

// Selection-tree item kinds that choose a display mode for the added field.
ViewFieldFlags ModeOfTreeKind(long kind)
{
    switch (kind) {
    case 1:
        return kModeChange;
    case 2:
        return kModePercentChange;
    case 4:
        return kModeRawPrediction;
    case 5:
        return kModePredictionError;
    case 6:
        return kModeRawPredictionError;
    default:
        return kModeValue;
    }
}
constexpr long kTreeKindInputs = 3;
const char* const kAddingProgressText = "Loading:";
// A chart's price-bar displays of a series item, kinds 7 to 10.
constexpr ViewFieldFlags kPriceStyleOfKind[] = {kStyleOhlc, kStyleCandlestick, kStyleHlcArea, kStyleHlcBars};
// Fields of a spreadsheet beyond which a question is asked, and the margin over the current count.
constexpr std::size_t kManyFields = 25;
constexpr std::size_t kManyFieldsMargin = 5;

bool StartsSubchart(const CViewField* f)
{
    return (f->GetSettings().flags & kStartsSubchart) != 0;
}
void SetStart(CViewField* f, bool on)
{
    auto& flags = f->MutableSettings().flags;
    flags = on ? (flags | kStartsSubchart) : (flags & ~kStartsSubchart);
}

} // namespace

CViewSelectDialog::CViewSelectDialog(CViewFieldController& controller, dialogs::DialogServices& dialogs,
                                     ViewSelectRequest request, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_database(controller.GetDatabase()), m_dialogs(dialogs),
      m_request(std::move(request))
{
    for (const auto& field : controller.GetViewFields())
        m_selected.Add(std::make_unique<CViewField>(*field, 0));

    auto* top = new QVBoxLayout(this);
    auto* choose = new QGroupBox(this);
    auto* chooseLayout = new QGridLayout(choose);
    m_previousRadio = new QRadioButton(tr("Display a previous view for this data:"), choose);
    m_viewCombo = new QComboBox(choose);
    m_manage = new QPushButton(tr("Manage Views"), choose);
    m_newRadio = new QRadioButton(tr("Select new fields to display."), choose);
    chooseLayout->addWidget(m_previousRadio, 0, 0);
    chooseLayout->addWidget(m_viewCombo, 0, 1);
    chooseLayout->addWidget(m_manage, 0, 2);
    chooseLayout->addWidget(m_newRadio, 1, 0, 1, 3);
    top->addWidget(choose);

    auto* middle = new QHBoxLayout;
    m_fromBox = new QGroupBox(tr("Select from fields for:"), this);
    auto* fromLayout = new QVBoxLayout(m_fromBox);
    auto* fromRadios = new QHBoxLayout;
    m_seriesRadio = new QRadioButton(tr("Series"), m_fromBox);
    m_portfolioRadio = new QRadioButton(tr("Entire Portfolio"), m_fromBox);
    fromRadios->addWidget(m_seriesRadio);
    fromRadios->addWidget(m_portfolioRadio);
    fromLayout->addLayout(fromRadios);
    m_tree = new dialogs::CSelectionTreeCtrl(controller.GetPool(), m_database, m_fromBox);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->SetSource(controller.GetDataId(), controller.GetGroupId());
    fromLayout->addWidget(m_tree);
    m_add = new QPushButton(tr("Add Selected Fields"), m_fromBox);
    m_create = new QPushButton(tr("Create a New Field..."), m_fromBox);
    m_create->setVisible(static_cast<bool>(m_request.createField));
    m_newSubchart = new QCheckBox(tr("Display added field in a new sub-chart."), m_fromBox);
    fromLayout->addWidget(m_add);
    fromLayout->addWidget(m_create);
    fromLayout->addWidget(m_newSubchart);
    middle->addWidget(m_fromBox);

    m_listBox = new QGroupBox(this);
    auto* listLayout = new QVBoxLayout(m_listBox);
    m_list = new COrderListBox(m_listBox);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->SetDragEnabled(true);
    listLayout->addWidget(m_list);
    auto* listButtons = new QHBoxLayout;
    m_up = new QPushButton(tr("Slide Up"), m_listBox);
    m_down = new QPushButton(tr("Slide Down"), m_listBox);
    m_remove = new QPushButton(tr("Remove from Display"), m_listBox);
    listButtons->addWidget(m_up);
    listButtons->addWidget(m_down);
    listButtons->addWidget(m_remove);
    listLayout->addLayout(listButtons);
    middle->addWidget(m_listBox);
    top->addLayout(middle);

    auto* range = new QGridLayout;
    m_loadLast = new QRadioButton(tr("Load data for last:"), this);
    m_loadAll = new QRadioButton(tr("Load all available data."), this);
    // A pair of their own: as children of the dialog itself they would be weighed against every
    // radio of the dialog's boxes, and neither kept its check.
    auto* loadChoice = new QButtonGroup(this);
    loadChoice->addButton(m_loadLast);
    loadChoice->addButton(m_loadAll);
    // Whole numbers read in the user's locale: a fraction or a number out of range is refused by
    // the field's name on OK, never rounded or clamped.
    m_loadSize = new dialogs::NumberEntry(dialogs::NumberColumn::Integer, this);
    m_loadSize->SetField(tr("Load data for last"));
    m_loadSize->SetRange(1, kMostUnits);
    m_loadUnit = new QComboBox(this);
    m_displayLabel = new QLabel(tr("Display chart for last:"), this);
    m_displaySize = new dialogs::NumberEntry(dialogs::NumberColumn::Integer, this);
    m_displaySize->SetField(tr("Display chart for last"));
    m_displaySize->SetRange(1, kMostUnits);
    m_displayUnit = new QComboBox(this);
    m_sheetNote = new QLabel(tr("Indicate the amount of data to load into the spreadsheet."), this);
    range->addWidget(m_loadLast, 0, 0);
    range->addWidget(m_loadSize, 0, 1);
    range->addWidget(m_loadUnit, 0, 2);
    range->addWidget(m_loadAll, 1, 0, 1, 3);
    range->addWidget(m_displayLabel, 2, 0);
    range->addWidget(m_displaySize, 2, 1);
    range->addWidget(m_displayUnit, 2, 2);
    range->addWidget(m_sheetNote, 3, 0, 1, 3);
    top->addLayout(range);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CViewSelectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CViewSelectDialog::reject);

    // Initialisation: the document defers its updates while the dialog runs.
    m_controller.SetDialogGuard(1);
    m_displayLocked = m_controller.GetLoadSize() != 0;
    std::string name;
    if (m_database)
        foundation::Guarded([&] {
            name = m_database->GetSeriesOrGroupName(controller.GetDataId(), controller.GetGroupId(), true, false);
        });
    const QString what = IsChart() ? tr("chart.") : tr("spreadsheet.");
    choose->setTitle(tr("Select what to display in this ") + what);
    setWindowTitle((IsChart() ? tr("Display Chart for ") : tr("Display Spreadsheet for ")) +
                   QString::fromStdString(name));
    if (IsChart()) {
        m_sheetNote->hide();
        for (QWidget* w : {static_cast<QWidget*>(m_displayLabel), static_cast<QWidget*>(m_displaySize),
                           static_cast<QWidget*>(m_displayUnit)})
            w->setEnabled(!m_displayLocked);
    } else {
        m_newSubchart->hide();
        m_displayLabel->hide();
        m_displaySize->hide();
        m_displayUnit->hide();
    }
    m_manage->setVisible(static_cast<bool>(m_request.manageViews));
    for (int code = 0; code < 8; ++code) {
        if (!IsIntraday() && (code == kUnitMinutes || code == kUnitHours))
            continue;
        m_loadUnit->addItem(UserSettingKeys::kViewUnitNames[static_cast<std::size_t>(code)]);
        m_displayUnit->addItem(UserSettingKeys::kViewUnitNames[static_cast<std::size_t>(code)]);
    }
    FillViewList();
    if (controller.GetDataId() != 0) {
        if (m_database)
            if (const long close = m_database->FindSeriesFieldId(controller.GetDataId(), "Close", true); close > 0)
                m_tree->SetSelectedFieldId(close);
        m_seriesRadio->setChecked(true);
    } else {
        m_portfolioRadio->setChecked(true);
    }

    if (m_selected.empty()) {
        if (m_request.viewId == kDefaultViewId) {
            m_viewCombo->setCurrentIndex(m_viewCombo->count() - 1);
            LoadPreviousView(kDefaultViewId);
        } else if (m_request.viewId != 0) {
            SavedView staged;
            const bool exists = m_controller.ReadSavedView(m_request.viewId, staged);
            const bool restoring = m_controller.GetRestoreOrder() != 0 && m_request.restoringWindows;
            if (exists && restoring) {
                m_viewCombo->setCurrentIndex(0);
                LoadPreviousView(m_request.viewId);
            } else if (exists && staged.kind == m_controller.GetKind()) {
                const int at = m_viewCombo->findData(QVariant::fromValue(static_cast<qlonglong>(m_request.viewId)));
                if (at >= 0) {
                    m_viewCombo->setCurrentIndex(at);
                    LoadPreviousView(m_request.viewId);
                } else {
                    AddSavedViewFields(m_request.viewId, 0);
                }
            } else if (exists) {
                AddSavedViewFields(m_request.viewId, 0);
            }
        } else if (m_request.fieldId != 0) {
            AddValueField(m_request.fieldId, 0, 0, false);
            CViewField* staged = m_selected[0];
            if (IsChart() && staged->GetTypeInfo().type == kFieldTypeSignal) {
                // The signal follows the whole main display (bars and, by the setting, the close).
                auto signal = m_selected.Take(0);
                m_controller.AddDefaultMainDisplay(m_selected);
                m_selected.Add(std::move(signal));
            }
        }
    }
    RefreshFieldList(false);
    const bool newFields = !m_selected.empty() || m_previous.empty();
    m_newRadio->setChecked(newFields);
    m_previousRadio->setChecked(!newFields);
    ApplyRadios();
    // The tree loads when the dialog opens; later content words reload it.
    m_tree->Reload(true);

    // Answers that need no user.
    if (m_request.viewId == kDefaultViewId && !m_previous.empty() && m_selected.empty())
        m_automatic = 1;
    if (m_controller.GetRestoreOrder() != 0) {
        if (!m_request.restoringWindows)
            m_controller.SetRestoreOrder(0);
        else
            m_automatic = m_previous.empty() ? -1 : 1;
    }

    connect(m_previousRadio, &QRadioButton::toggled, this, [this](bool) { ApplyRadios(); });
    connect(m_seriesRadio, &QRadioButton::toggled, this, [this](bool) {
        UpdateControls();
        UpdateTreeContent();
    });
    connect(m_viewCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { OnViewChosen(); });
    connect(m_manage, &QPushButton::clicked, this, [this] {
        if (m_request.manageViews)
            m_request.manageViews();
        FillViewList();
        m_tree->Reload(true);
        m_selected.ReloadFields(false);
        m_selected.RemoveUndefined();
        RefreshFieldList(false);
    });
    connect(m_add, &QPushButton::clicked, this, [this] { AddSelectedTreeFields(); });
    connect(m_create, &QPushButton::clicked, this, [this] { AddCreatedField(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0 &&
            !m_dialogs.AskYesNo(this, "Add Multiple Fields", "Add all of the selected fields?"))
            return;
        AddSelectedTreeFields();
    });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelectedField(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelectedField(false); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelectedFields(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    connect(m_list, &COrderListBox::dropRequested, this, [this] {
        int from = m_list->DraggedIndex();
        const int to = m_list->DropIndex();
        if (from < 0 || to < 0)
            return;
        while (from != to) {
            SetListMark(from);
            MoveSelectedField(to < from);
            from += to < from ? -1 : 1;
        }
        MarkChanged();
    });
    const auto loadToggled = [this] {
        const bool last = m_loadLast->isChecked();
        m_loadSize->setEnabled(last);
        m_loadUnit->setEnabled(last);
        MarkChanged();
    };
    connect(m_loadLast, &QRadioButton::toggled, this, loadToggled);
    for (dialogs::NumberEntry* entry : {m_loadSize, m_displaySize})
        connect(entry->Edit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    for (QComboBox* combo : {m_loadUnit, m_displayUnit})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MarkChanged(); });
    m_initialised = true;
}

CViewSelectDialog::~CViewSelectDialog()
{
    m_controller.SetDialogGuard(0);
}

int CViewSelectDialog::Run()
{
    if (m_automatic > 0) {
        accept();
        if (result() == QDialog::Accepted)
            return result();
    } else if (m_automatic < 0) {
        reject();
        return result();
    }
    return exec();
}

bool CViewSelectDialog::IsIntraday() const
{
    return (m_controller.GetPeriodFlags() & foundation::kPeriodIntradayBit) != 0;
}

CViewFieldPtrList& CViewSelectDialog::ShownList()
{
    return m_previousRadio->isChecked() ? m_previous : m_selected;
}

int CViewSelectDialog::UnitIndex(short unit) const
{
    if (IsIntraday() || unit <= kUnitBars)
        return std::max<int>(0, unit);
    return std::max(0, unit - 2);
}

short CViewSelectDialog::UnitCode(int index) const
{
    if (IsIntraday() || index <= 0)
        return static_cast<short>(std::max(0, index));
    return static_cast<short>(index + 2);
}

void CViewSelectDialog::MarkChanged()
{
    if (m_initialised)
        m_changed = true;
}

// ---- lists ----

CViewField* CViewSelectDialog::AddValueField(long valueId, ViewFieldFlags flags, long dataId, bool toPrevious)
{
    return m_controller.AddValueField(toPrevious ? m_previous : m_selected, valueId, flags, dataId);
}

CViewField* CViewSelectDialog::AddPriceBarField(long dataId, ViewFieldFlags flags, bool toPrevious)
{
    return m_controller.AddPriceBarField(toPrevious ? m_previous : m_selected, dataId, flags);
}

void CViewSelectDialog::AddSavedViewFields(long viewId, ViewFieldFlags firstFlags)
{
    if (!m_database)
        return;
    struct Row {
        long fieldId;
        ViewFieldFlags flags;
        short indexOffset, changeOffset;
    };
    std::vector<Row> rows;
    foundation::Guarded([&] {
        for (const database::DataViewFieldRow& field : m_database->ReadSavedViewFields(viewId))
            rows.push_back(
                {field.fieldId, static_cast<ViewFieldFlags>(field.flags), field.indexOffset, field.changeOffset});
    });
    ViewFieldFlags first = firstFlags;
    for (const Row& row : rows) {
        if (row.flags & kPriceStyleBits) {
            const long dataId = row.fieldId;
            if (IsChart()) {
                AddPriceBarField(dataId, (row.flags & kPriceStyleBits) | first, false);
            } else {
                std::vector<const char*> names{"High", "Low"};
                if (row.flags & kFourValueStyles)
                    names.push_back("Open");
                names.push_back("Close");
                for (const char* n : names)
                    if (const long id = m_database->FindSeriesFieldId(dataId, n, true); id > 0)
                        AddValueField(id, first, dataId, false), first = 0;
            }
            first = 0;
            continue;
        }
        ViewFieldFlags flags = (row.flags & 0x1FF) | first;
        if (IsChart())
            flags |= row.flags & kStartsSubchart;
        long dataId = 0;
        if (m_database)
            m_database->GetFieldName(row.fieldId, &dataId);
        CViewField* f = AddValueField(row.fieldId, flags, dataId, false);
        if (row.flags & kIndexOffsetSet) {
            f->MutableSettings().indexOffset = row.indexOffset;
            f->MutableSettings().flags |= kIndexOffsetSet;
            f->SetReloadPending(true);
        }
        if (row.flags & kChangeOffsetSet) {
            f->MutableSettings().changeOffset = row.changeOffset;
            f->MutableSettings().flags |= kChangeOffsetSet;
            f->SetReloadPending(true);
        }
        first = 0;
    }
}

void CViewSelectDialog::AddInputFields(long fieldId, long dataId)
{
    if (!m_database || dataId == 0)
        return;
    const long definition = m_database->GetDefinitionFieldId(fieldId, true, true);
    if (definition <= 0)
        return;
    struct Input {
        long id;
        std::int32_t flags;
    };
    std::vector<Input> inputs;
    foundation::Guarded([&] {
        for (const database::FieldInputEntry& input : m_database->ReadDefinitionInputs(definition))
            if (input.inputFieldId != 0 && !(input.processing & kInputDisabled))
                inputs.push_back({input.inputFieldId, input.processing});
    });
    std::size_t added = 0;
    for (const Input& input : inputs) {
        long id = input.id;
        // A definition held by another field: the input of the same name in this series.
        if (definition != fieldId) {
            const std::string name = m_database->GetFieldName(input.id, nullptr, nullptr, true);
            id = m_database->FindSeriesFieldId(dataId, name, true);
            if (id <= 0)
                continue;
        }
        const ViewFieldFlags mode = (input.flags & kInputChange)          ? kModeChange
                                    : (input.flags & kInputPercentChange) ? kModePercentChange
                                                                          : kModeValue;
        AddValueField(id, mode, dataId, false);
        ++added;
    }
    if (added == 0)
        m_dialogs.Tell(this, "No Fields To Add", "The selected field does not have any input fields.");
}

void CViewSelectDialog::AddSelectedTreeFields()
{
    const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
    if (items.isEmpty())
        return;
    // A field deleted since the tree listed it (by a client, another window) is no choice: the
    // user is told, and the tree lists what is there now.
    for (QTreeWidgetItem* item : items) {
        const dialogs::SelectionNode* node = m_tree->NodeOf(item);
        const bool field = node && node->data.id > 0 && node->data.kind >= 0 &&
                           node->data.kind < dialogs::kSelectionFirstChart &&
                           node->data.category != dialogs::kCategoryViews;
        if (field && m_database && !m_database->FieldExists(node->data.id, true)) {
            m_dialogs.Warn(this, database::kFieldDeletedTitle,
                           "This field was deleted (in another window or by an automation client); it can no longer "
                           "be shown.");
            m_tree->Reload(true);
            return;
        }
    }
    ViewFieldFlags flags = ModeOfTreeKind(m_tree->GetSelectedItemKind());
    if (m_newSubchart->isChecked() && IsChart()) {
        m_newSubchart->setChecked(false);
        flags |= kStartsSubchart;
    }
    const std::size_t from = m_selected.size();
    const std::size_t at = InsertionPoint();
    setCursor(Qt::WaitCursor);
    // The status bar counts the chosen items, unless another part of the program shows its own.
    foundation::AppServices& app = foundation::App();
    const bool progress = !app.IsProgressActive();
    if (progress)
        app.BeginProgress(kAddingProgressText, static_cast<int>(items.size()));
    for (QTreeWidgetItem* item : items) {
        if (progress)
            app.StepProgress();
        const dialogs::SelectionNode* node = m_tree->NodeOf(item);
        if (!node)
            continue;
        const auto& data = node->data;
        const std::size_t before = m_selected.size();
        if (data.category == dialogs::kCategoryViews && data.id < 0) {
            if (items.size() == 1)
                AddSavedViewFields(-data.id, flags);
        } else if (data.id != 0 && data.kind < dialogs::kSelectionFirstChart) {
            if (data.kind == kTreeKindInputs)
                AddInputFields(data.id, data.seriesId);
            else
                AddValueField(data.id, flags, data.seriesId, false);
        } else if (IsChart() && data.seriesId != 0 && data.kind >= dialogs::kSelectionFirstChart &&
                   data.kind < dialogs::kSelectionFirstChart + 4) {
            AddPriceBarField(data.seriesId,
                             kPriceStyleOfKind[data.kind - dialogs::kSelectionFirstChart] | (flags & kStartsSubchart),
                             false);
        }
        if (m_selected.size() > before)
            flags = 0;
    }
    if (progress)
        app.EndProgress();
    unsetCursor();
    PlaceAddedFields(from, at);
    m_changed = true;
}

bool CViewSelectDialog::DropDeletedFields(CViewFieldPtrList& list)
{
    if (!m_database)
        return false;
    bool dropped = false;
    for (std::size_t i = list.size(); i-- > 0;) {
        const CViewField* field = list[i];
        bool gone = false;
        for (int v = 0; v < field->ValuesPerRow() && !gone; ++v)
            if (const long id = field->GetValue(v).id; id > 0)
                gone = !foundation::GuardedAllOr(true, [&] { return m_database->FieldExists(id, true); });
        if (gone) {
            (void)list.Take(i);
            dropped = true;
        }
    }
    if (!dropped)
        return false;
    m_dialogs.Warn(this, database::kFieldDeletedTitle,
                   "A field chosen for this window was deleted (in another window or by an automation client); it "
                   "was taken off the list.");
    m_tree->Reload(true);
    RefreshFieldList(false);
    MarkChanged();
    return true;
}

void CViewSelectDialog::AddCreatedField()
{
    if (!m_request.createField)
        return;
    // The wizard may make several fields (outputs, a solution's fields): every field of the series
    // or group that was not there before joins the list.
    const std::vector<long> before = OwnFieldIds();
    const long created = m_request.createField(m_controller.GetDataId(), m_controller.GetGroupId());
    if (created <= 0)
        return;
    if (m_database)
        foundation::Guarded([&] { m_database->RefreshCache(); });
    std::vector<long> made;
    for (long id : OwnFieldIds())
        if (!std::binary_search(before.begin(), before.end(), id))
            made.push_back(id);
    if (made.empty())
        made.push_back(created);
    ViewFieldFlags flags = 0;
    if (m_newSubchart->isChecked() && IsChart()) {
        m_newSubchart->setChecked(false);
        flags |= kStartsSubchart;
    }
    const std::size_t from = m_selected.size();
    const std::size_t at = InsertionPoint();
    for (long id : made) {
        AddValueField(id, flags, m_controller.GetDataId(), false);
        flags = 0;
    }
    m_tree->Reload(true);
    PlaceAddedFields(from, at);
    m_changed = true;
}

std::vector<long> CViewSelectDialog::OwnFieldIds() const
{
    std::vector<long> ids;
    if (!m_database)
        return ids;
    foundation::Guarded(
        [&] { ids = m_database->ReadFieldIdsByOwner(m_controller.GetDataId(), m_controller.GetGroupId()); });
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CViewSelectDialog::LoadPreviousView(long viewId)
{
    m_previous.Clear();
    m_previousSubcharts.clear();
    m_viewName.clear();
    if (viewId == kDefaultViewId || viewId == -kDefaultViewId) {
        m_prevLoadSize = m_prevDisplaySize = 0;
        m_prevLoadUnit = m_prevDisplayUnit = 0;
        m_prevLeftColumn = m_prevSortInfo = 0;
        m_controller.AddDefaultFields(m_previous);
    } else if (viewId != 0) {
        SavedView view;
        if (m_controller.ReadSavedView(viewId, view)) {
            if (view.name != LastViewName)
                m_viewName = view.name;
            m_prevLoadSize = view.loadSize;
            m_prevLoadUnit = view.loadUnit;
            m_prevDisplaySize = view.displaySize;
            m_prevDisplayUnit = view.displayUnit;
            m_prevLeftColumn = view.sheetLeftColumn;
            m_prevSortInfo = view.sheetSortInfo;
            if (view.restoreOrder != 0)
                m_controller.SetWindowPlacement(view.placement);
            while (!view.fields.empty())
                m_previous.Add(view.fields.Take(0));
            m_previousSubcharts = view.subcharts;
        }
    }
    SetRangeControls();
}

void CViewSelectDialog::FillViewList()
{
    const qlonglong previous = m_viewCombo->currentIndex() >= 0 ? m_viewCombo->currentData().toLongLong() : 0;
    const int previousIndex = m_viewCombo->currentIndex();
    m_viewCombo->clear();
    if (m_database) {
        foundation::Guarded([&] {
            bool lastListed = false;
            for (const database::SavedViewRow& view :
                 m_database->ReadSeriesViewsOfSource(m_controller.GetDataId(), m_controller.GetKind())) {
                QString text = QString::fromStdString(view.name);
                if (view.name == LastViewName) {
                    if (lastListed)
                        continue;
                    lastListed = true;
                    text = QString::fromStdString(kMostRecentViewLabel);
                }
                m_viewCombo->addItem(text, QVariant::fromValue(static_cast<qlonglong>(view.dataViewId)));
            }
        });
    }
    m_viewCombo->addItem(IsChart() ? tr("* Default Chart") : tr("* Default Spreadsheet"),
                         QVariant::fromValue(static_cast<qlonglong>(kDefaultViewId)));
    int at = previous != 0 ? m_viewCombo->findData(QVariant::fromValue(previous)) : -1;
    if (at < 0)
        at = previousIndex >= 0 && previousIndex < m_viewCombo->count() ? previousIndex : 0;
    m_viewCombo->setCurrentIndex(at);
    LoadPreviousView(m_viewCombo->currentData().toLongLong());
}

void CViewSelectDialog::SetRangeControls()
{
    long load = m_prevLoadSize;
    short loadUnit = m_prevLoadUnit;
    long display = m_prevDisplaySize;
    short displayUnit = m_prevDisplayUnit;
    CDatabaseManager* pool = m_controller.GetPool();
    const auto periodicity = static_cast<foundation::PeriodicityCode>(m_controller.GetPeriodFlags());
    if (load == 0 && pool) {
        const auto size = UserSettingKeys::GetViewSize(
            *pool, periodicity, IsChart() ? UserSettingKeys::kChartDataSpan : UserSettingKeys::kSpreadsheetDataSpan);
        load = size.count;
        loadUnit = static_cast<short>(size.unit);
    }
    if (display == 0 && pool) {
        const auto size = UserSettingKeys::GetViewSize(*pool, periodicity, UserSettingKeys::kChartDisplaySpan);
        display = size.count;
        displayUnit = static_cast<short>(size.unit);
    }
    const bool initialised = m_initialised;
    m_initialised = false;
    m_loadAll->setChecked(load < 0);
    m_loadLast->setChecked(load >= 0);
    m_loadSize->setEnabled(load >= 0);
    m_loadUnit->setEnabled(load >= 0);
    m_loadSize->SetValue(static_cast<double>(std::max(1L, std::labs(load))));
    m_loadUnit->setCurrentIndex(UnitIndex(loadUnit));
    m_displaySize->SetValue(static_cast<double>(std::max(1L, display)));
    m_displayUnit->setCurrentIndex(UnitIndex(displayUnit));
    m_initialised = initialised;
}

std::vector<CViewSelectDialog::Line> CViewSelectDialog::Lines(const CViewFieldPtrList& list) const
{
    std::vector<Line> lines;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (IsChart() && i > 0 && StartsSubchart(list[i]))
            lines.push_back({true, i});
        lines.push_back({false, i});
    }
    if (IsChart() && !list.empty())
        lines.push_back({true, list.size()});
    return lines;
}

std::vector<std::string> CViewSelectDialog::ListTexts() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        texts.push_back(m_list->topLevelItem(i)->text(0).toStdString());
    return texts;
}

int CViewSelectDialog::ListMark() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
}

std::size_t CViewSelectDialog::InsertionPoint() const
{
    const std::size_t count = m_selected.size();
    if (!IsChart() || count == 0 || !m_newRadio->isChecked())
        return count;
    const auto lines = Lines(m_selected);
    const int mark = ListMark();
    std::size_t field = 0;
    if (mark >= 0 && mark < static_cast<int>(lines.size())) {
        const Line line = lines[static_cast<std::size_t>(mark)];
        // A separator closes the sub-chart above it.
        if (line.separator)
            return line.field;
        field = line.field;
    }
    std::size_t end = field + 1;
    while (end < count && !StartsSubchart(m_selected[end]))
        ++end;
    return end;
}

void CViewSelectDialog::PlaceAddedFields(std::size_t from, std::size_t at)
{
    const std::size_t count = m_selected.size();
    std::size_t joining = 0;
    while (from + joining < count && !(IsChart() && StartsSubchart(m_selected[from + joining])))
        ++joining;
    if (at < from)
        for (std::size_t k = 0; k < joining; ++k)
            m_selected.Insert(at + k, m_selected.Take(from + k));
    RefreshFieldList(false);
    if (count == from)
        return;
    const std::size_t last = joining > 0 ? at + joining - 1 : count - 1;
    const auto lines = Lines(m_selected);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].separator && lines[i].field == last)
            SetListMark(static_cast<int>(i));
    UpdateControls();
}

void CViewSelectDialog::SetListMark(int line)
{
    m_list->clearSelection();
    if (line < 0 || line >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(line);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

void CViewSelectDialog::RefreshFieldList(bool selectLast)
{
    const int mark = ListMark();
    const CViewFieldPtrList& list = ShownList();
    const bool blocked = m_list->blockSignals(true);
    m_list->clear();
    m_list->SetupColumn();
    const auto lines = Lines(list);
    for (const Line& line : lines) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, line.separator ? QString::fromLatin1(kSubchartSeparator)
                                        : QString::fromStdString(list[line.field]->GetDisplayName()));
    }
    if (lines.empty())
        new QTreeWidgetItem(m_list, QStringList(tr("No fields selected.")));
    m_list->setEnabled(!lines.empty() && m_newRadio->isChecked());
    if (!lines.empty()) {
        const int lastField = static_cast<int>(lines.size()) - (IsChart() ? 2 : 1);
        if (selectLast || mark >= static_cast<int>(lines.size()))
            SetListMark(lastField);
        else
            SetListMark(mark);
    }
    m_list->blockSignals(blocked);
    UpdateControls();
}

void CViewSelectDialog::UpdateControls()
{
    const bool fresh = m_newRadio->isChecked();
    m_viewCombo->setEnabled(!fresh);
    m_fromBox->setEnabled(fresh);
    m_portfolioRadio->setEnabled(fresh);
    m_tree->setEnabled(fresh);
    m_add->setEnabled(fresh);
    m_create->setEnabled(fresh);
    m_newSubchart->setEnabled(fresh);
    m_seriesRadio->setEnabled(fresh && m_controller.GetDataId() != 0);
    m_listBox->setTitle(fresh ? tr("Currently selected fields, in order of display:")
                              : tr("Fields in selected view, in order of display:"));
    const CViewFieldPtrList& list = ShownList();
    const auto lines = Lines(list);
    const QList<QTreeWidgetItem*> chosen = m_list->selectedItems();
    const int mark = ListMark();
    const int count = static_cast<int>(lines.size());
    const bool one = chosen.size() == 1 && mark >= 0 && mark < count;
    const bool editable = fresh && !list.empty();
    m_up->setEnabled(editable && one && mark > 0);
    bool down = editable && one && list.size() >= 2 && mark < count - 1;
    if (editable && one && IsChart() && mark == count - 2 && !lines[static_cast<std::size_t>(mark)].separator &&
        list.size() >= 2)
        down = !StartsSubchart(list[lines[static_cast<std::size_t>(mark)].field]);
    m_down->setEnabled(down);
    bool removable = editable && !chosen.isEmpty();
    if (removable && IsChart() && chosen.size() == 1 && mark == count - 1)
        removable = false;
    m_remove->setEnabled(removable);
    m_ok->setEnabled(!list.empty());
}

void CViewSelectDialog::UpdateTreeContent()
{
    std::uint32_t flags = 0;
    if (m_newRadio->isChecked()) {
        flags = m_seriesRadio->isChecked() ? 0x60304u : 0x208u;
        if (IsChart())
            flags |= dialogs::kSelectCharts;
    }
    m_tree->SetContentFlags(flags, true);
}

void CViewSelectDialog::ApplyRadios()
{
    RefreshFieldList(false);
    UpdateTreeContent();
}

void CViewSelectDialog::OnViewChosen()
{
    LoadPreviousView(m_viewCombo->currentData().toLongLong());
    RefreshFieldList(false);
    m_changed = true;
}

void CViewSelectDialog::MoveSelectedField(bool up)
{
    CViewFieldPtrList& list = m_selected;
    const auto lines = Lines(list);
    int mark = ListMark();
    if (mark < 0 || mark >= static_cast<int>(lines.size()) || list.empty())
        return;
    const std::size_t n = list.size();
    const Line line = lines[static_cast<std::size_t>(mark)];
    std::size_t field = line.field;
    bool fieldUp = up;
    if (line.separator) {
        // A separator line stands for the field on the other side of it.
        if (up) {
            field = line.field - 1;
            fieldUp = false;
        } else {
            if (line.field >= n)
                return;
            fieldUp = true;
        }
    }
    bool merged = false;
    const auto swapKeepingStarts = [&](std::size_t a, std::size_t b) {
        const bool startA = StartsSubchart(list[a]), startB = StartsSubchart(list[b]);
        auto upper = list.Take(b);
        auto lower = list.Take(a);
        list.Insert(a, std::move(upper));
        list.Insert(b, std::move(lower));
        SetStart(list[a], startA);
        SetStart(list[b], startB);
    };
    if (fieldUp) {
        if (field == 0)
            return;
        if (IsChart() && StartsSubchart(list[field])) {
            SetStart(list[field], false);
            if (field + 1 < n && !StartsSubchart(list[field + 1]))
                SetStart(list[field + 1], true);
            else
                merged = field + 1 >= n || StartsSubchart(list[field + 1]);
        } else {
            swapKeepingStarts(field - 1, field);
        }
    } else {
        if (field + 1 < n) {
            if (IsChart() && StartsSubchart(list[field + 1])) {
                merged = field > 0 && StartsSubchart(list[field]);
                if (field > 0)
                    SetStart(list[field], true);
                SetStart(list[field + 1], false);
            } else {
                swapKeepingStarts(field, field + 1);
            }
        } else if (IsChart() && n >= 2 && !StartsSubchart(list[field])) {
            SetStart(list[field], true);
        } else {
            return;
        }
    }
    m_changed = true;
    RefreshFieldList(false);
    if (!merged)
        mark += up ? -1 : 1;
    SetListMark(std::clamp(mark, 0, m_list->topLevelItemCount() - 1));
    UpdateControls();
}

void CViewSelectDialog::RemoveSelectedFields()
{
    CViewFieldPtrList& list = m_selected;
    const auto lines = Lines(list);
    std::vector<int> chosen;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        chosen.push_back(m_list->indexOfTopLevelItem(item));
    std::sort(chosen.begin(), chosen.end());
    const auto isChosen = [&](int line) { return std::binary_search(chosen.begin(), chosen.end(), line); };
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const int at = *it;
        if (at < 0 || at >= static_cast<int>(lines.size()))
            continue;
        const Line line = lines[static_cast<std::size_t>(at)];
        if (line.separator) {
            // The two sub-charts merge.
            if (line.field < list.size())
                SetStart(list[line.field], false);
            continue;
        }
        const bool separatorAbove = at > 0 && lines[static_cast<std::size_t>(at - 1)].separator && isChosen(at - 1);
        if (IsChart() && StartsSubchart(list[line.field]) && !separatorAbove && line.field + 1 < list.size())
            SetStart(list[line.field + 1], true);
        list.Take(line.field);
    }
    // The first field never starts a sub-chart of its own.
    if (!list.empty())
        SetStart(list[0], false);
    RefreshFieldList(false);
    m_changed = true;
}

// ---- OK and Cancel ----

void CViewSelectDialog::accept()
{
    if (m_controller.GetViewFields().empty())
        m_changed = true;
    if (!m_changed) {
        reject();
        return;
    }
    if (!dialogs::CheckNumberEntries(this, &m_dialogs, windowTitle().toStdString()))
        return;
    const bool fresh = m_newRadio->isChecked();
    // A window never opens on a field that is gone: the dialog stays for another choice.
    if (DropDeletedFields(fresh ? m_selected : m_previous))
        return;
    if (!IsChart() && fresh && m_selected.size() > kManyFields &&
        m_selected.size() > m_controller.GetViewFields().size() + kManyFieldsMargin) {
        if (!m_dialogs.AskYesNo(this, "Display Many Fields",
                                "You have selected a large number of fields to display,\nwhich may take a significant "
                                "amount of time to load.\n\nAre you sure that you want to continue?",
                                dialogs::DialogServices::Icon::Warning))
            return;
    }
    if (IsChart() && fresh) {
        // Sub-charts that mix series (bars excluded) may be shown as percent change.
        std::vector<std::size_t> mixed; // sub-chart index of each such sub-chart's first field
        std::vector<std::size_t> firstFields;
        std::size_t sub = 0, start = 0;
        for (std::size_t i = 0; i <= m_selected.size(); ++i) {
            if (i == m_selected.size() || (i > 0 && StartsSubchart(m_selected[i]))) {
                long series = 0;
                bool several = false;
                for (std::size_t j = start; j < i; ++j) {
                    const CViewField* f = m_selected[j];
                    if ((f->GetSettings().flags & kLineKindMask) == kLineBars)
                        continue;
                    if (series == 0)
                        series = f->GetDataId();
                    else if (f->GetDataId() != series)
                        several = true;
                }
                if (several && start < m_selected.size() &&
                    !(m_selected[start]->GetDisplay() && m_selected[start]->GetDisplay()->IsPercentChangeMode())) {
                    mixed.push_back(sub);
                    firstFields.push_back(start);
                }
                ++sub;
                start = i;
            }
        }
        if (!mixed.empty() &&
            m_dialogs.AskYesNo(this, "Display as Percent Change?",
                               "This chart includes subcharts that contain multiple data series.\n\nWould you like to "
                               "display these subcharts as a percent change\nfrom the start of the display?")) {
            auto& states = m_controller.GetSubcharts();
            for (std::size_t k = 0; k < mixed.size(); ++k) {
                if (CSeriesChartDisplay* d = m_selected[firstFields[k]]->GetDisplay())
                    d->SetPercentChangeMode(true);
                if (states.size() <= mixed[k])
                    states.resize(mixed[k] + 1);
                states[mixed[k]].flags |= CSubchartState::kPercentChange;
            }
        }
    }
    CViewFieldPtrList& source = fresh ? m_selected : m_previous;
    m_controller.SetViewName(fresh ? std::string() : m_viewName);
    // A display drawn by a current field stays alive with the field that takes it over.
    for (const auto& field : source)
        for (const auto& current : m_controller.GetViewFields())
            if (current->OwnsDisplay() && field->GetDisplay() == current->GetDisplay())
                field->TakeDisplayOwnership();
    m_controller.GetViewFields().Clear();
    for (const auto& field : source) {
        auto copy = std::make_unique<CViewField>(*field, 0);
        copy->TakeDisplayOwnership();
        m_controller.GetViewFields().Add(std::move(copy));
    }
    m_controller.SetDisplayRange(true, m_loadAll->isChecked() ? -1 : static_cast<long>(m_loadSize->ValueOr(1)),
                                 UnitCode(m_loadUnit->currentIndex()));
    if (IsChart() && !m_displayLocked)
        m_controller.SetDisplayRange(false, static_cast<long>(m_displaySize->ValueOr(1)),
                                     UnitCode(m_displayUnit->currentIndex()));
    if (!fresh) {
        m_controller.SetSheetSortInfo(m_prevSortInfo);
        m_controller.SetSheetLeftColumn(m_prevLeftColumn);
        m_controller.GetSubcharts() = m_previousSubcharts;
    }
    if (m_database) {
        bool pending = false;
        foundation::Guarded([&] { pending = m_database->AnyFieldPendingProcessing(false); });
        if (pending)
            m_controller.GetViewFields().ReloadFields(true);
    }
    m_controller.SetDialogGuard(0);
    QDialog::accept();
}

void CViewSelectDialog::reject()
{
    m_changed = false;
    m_controller.SetDialogGuard(0);
    QDialog::reject();
}
