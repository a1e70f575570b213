#pragma once

#include "views/viewmodel/ViewFieldController.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class COrderListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dialogs {
class CSelectionTreeCtrl;
class DialogServices;
class NumberEntry;
} // namespace dialogs

// What the window that opens the dialog asks it to show first.
struct ViewSelectRequest {
    long fieldId = 0;              // a field to show (0: none)
    long viewId = 0;               // a saved view; viewmodel::kDefaultViewId the default view; 0 none
    bool restoringWindows = false; // the frame is reopening the windows of the workspace
    // Opens the series' views for managing them; the button is hidden without it.
    std::function<void()> manageViews = nullptr;
    // Runs the new-field wizard for the series or group; the field it made (0: none). "Create a
    // New Field..." is hidden without it.
    std::function<long(long dataId, long groupId)> createField = nullptr;
};

// "Display Chart for ..." / "Display Spreadsheet for ...": chooses what a chart or spreadsheet
// shows, either a saved view of its series (the most recent one, a named one or the built-in
// default) or fields the user assembles from the portfolio tree in display order (for a chart in
// sub-charts), with the amount of history to load and, for a chart, to show. On OK it replaces
// the controller's fields and ranges; OK without a change acts as Cancel.
class CViewSelectDialog : public QDialog {
    Q_OBJECT
public:
    CViewSelectDialog(CViewFieldController& controller, dialogs::DialogServices& dialogs, ViewSelectRequest request,
                      QWidget* parent = nullptr);
    ~CViewSelectDialog() override;

    // Shows the dialog unless the request answers it at once; the dialog's result.
    int Run();
    // The answer the request gives without the user: 1 OK, -1 Cancel, 0 none.
    int AutomaticAnswer() const { return m_automatic; }
    bool IsChanged() const { return m_changed; }

    // ---- the lists ----
    CViewField* AddValueField(long valueId, viewmodel::ViewFieldFlags flags, long dataId, bool toPrevious);
    CViewField* AddPriceBarField(long dataId, viewmodel::ViewFieldFlags flags, bool toPrevious);
    void AddSavedViewFields(long viewId, viewmodel::ViewFieldFlags firstFlags);
    void AddInputFields(long fieldId, long dataId);
    void LoadPreviousView(long viewId);
    void FillViewList();
    void RefreshFieldList(bool selectLast);
    void UpdateControls();
    void UpdateTreeContent();
    void MoveSelectedField(bool up);
    void RemoveSelectedFields();
    void AddSelectedTreeFields();
    // Lets go of the fields of the list whose rows were deleted since they were chosen (by a client,
    // another window), telling the user once; true when there was one.
    bool DropDeletedFields(CViewFieldPtrList& list);
    // "Create a New Field...": the wizard's field joins the list (in a new sub-chart when asked).
    void AddCreatedField();
    void SetRangeControls();

    // ---- for the window and its tests ----
    CViewFieldPtrList& SelectedFields() { return m_selected; }
    CViewFieldPtrList& PreviousFields() { return m_previous; }
    QComboBox* ViewCombo() const { return m_viewCombo; }
    QRadioButton* PreviousRadio() const { return m_previousRadio; }
    QRadioButton* NewRadio() const { return m_newRadio; }
    COrderListBox* OrderList() const { return m_list; }
    dialogs::CSelectionTreeCtrl* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* RemoveButton() const { return m_remove; }
    QCheckBox* NewSubchartCheck() const { return m_newSubchart; }
    QPushButton* CreateFieldButton() const { return m_create; }
    QRadioButton* LoadAllRadio() const { return m_loadAll; }
    dialogs::NumberEntry* LoadSize() const { return m_loadSize; }
    QComboBox* LoadUnit() const { return m_loadUnit; }
    dialogs::NumberEntry* DisplaySize() const { return m_displaySize; }
    QComboBox* DisplayUnit() const { return m_displayUnit; }
    // The texts of the order list, separators included.
    std::vector<std::string> ListTexts() const;
    // Puts the list's mark on a line (-1: none).
    void SetListMark(int line);

    // The separator a chart shows between its sub-charts.
    static const char* const kSubchartSeparator;

public slots:
    void accept() override;
    void reject() override;

private:
    // One line of the order list: a field, or the separator before field `field` (the number of
    // fields for the final one).
    struct Line {
        bool separator = false;
        std::size_t field = 0;
    };
    bool IsChart() const { return m_controller.GetKind() == viewmodel::kKindChart; }
    CViewFieldPtrList& ShownList();
    std::vector<Line> Lines(const CViewFieldPtrList& list) const;
    int ListMark() const;
    // Where fields the user adds to a chart go: the end of the marked line's sub-chart, with no
    // mark the end of the main chart (not the last sub-chart, mostly the volume).
    std::size_t InsertionPoint() const;
    // Moves the added fields from `from` on that join an existing sub-chart to `at` (those that
    // start sub-charts stay last, so the sub-charts' stored states keep their places) and marks
    // the last one placed.
    void PlaceAddedFields(std::size_t from, std::size_t at);
    void ApplyRadios();
    // Combo index of a unit code and back (series that are not intraday have no minutes or hours).
    int UnitIndex(short unit) const;
    short UnitCode(int index) const;
    bool IsIntraday() const;
    void OnViewChosen();
    // The fields of the controller's series and group, by id.
    std::vector<long> OwnFieldIds() const;
    void MarkChanged();

    CViewFieldController& m_controller;
    CUDBDatabase* m_database;
    dialogs::DialogServices& m_dialogs;
    ViewSelectRequest m_request;
    CViewFieldPtrList m_selected;
    CViewFieldPtrList m_previous;
    CSubchartStatePtrList m_previousSubcharts;
    std::string m_viewName;
    // The previous view's range settings.
    long m_prevLoadSize = 0;
    short m_prevLoadUnit = 0;
    long m_prevDisplaySize = 0;
    short m_prevDisplayUnit = 0;
    short m_prevLeftColumn = 0;
    short m_prevSortInfo = 0;
    bool m_displayLocked = false;
    bool m_changed = false;
    bool m_initialised = false;
    int m_automatic = 0;

    QRadioButton* m_previousRadio;
    QComboBox* m_viewCombo;
    QPushButton* m_manage;
    QRadioButton* m_newRadio;
    QGroupBox* m_fromBox;
    QRadioButton* m_seriesRadio;
    QRadioButton* m_portfolioRadio;
    dialogs::CSelectionTreeCtrl* m_tree;
    QPushButton* m_add;
    QPushButton* m_create;
    QCheckBox* m_newSubchart;
    QGroupBox* m_listBox;
    COrderListBox* m_list;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_remove;
    QRadioButton* m_loadLast;
    QRadioButton* m_loadAll;
    dialogs::NumberEntry* m_loadSize;
    QComboBox* m_loadUnit;
    QLabel* m_displayLabel;
    dialogs::NumberEntry* m_displaySize;
    QComboBox* m_displayUnit;
    QLabel* m_sheetNote;
    QPushButton* m_ok;
};
