#pragma once

// moc cannot read the standard library's concepts that the date header brings in.
#ifndef Q_MOC_RUN
#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"
#include "views/panes/info/InfoNotes.h"
#endif

#include <QTableView>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDatabaseManager;
class CUDBDatabase;
class CGridTableModel;
class CGridControlDispatcher;
class CFormattedStaticControl;
class CGridIconControl;
class CGridButtonControl;
class CNoteEditControl;

namespace dialogs {
class DialogServices;
class SeriesGoneWatch;
}

namespace views {
class InfoPaneServices;
}

// The information pane: the name, ticker, last close, change and last update of the data series
// or group selected in the portfolio pane (or in the active chart or spreadsheet), and the notes
// the user keeps on it, which can be added, edited, deleted and exported as a notes file.
//
// The frame calls OnSelectionMessage when the selection changes, passes the program's change
// announcements to OnSeriesChanged and OnFieldChangeNotice (any thread) and then calls
// ApplyPendingUpdates on the main thread. Values and notes are read in timer steps so that a
// large list of notes never holds up the window.
class CInfoGridWindow : public QTableView {
    Q_OBJECT
public:
    // What the pane shows: a data series (a field shows its series), else a group, else nothing.
    struct Selection {
        long groupId = 0;
        long dataId = 0;
        long fieldId = 0;
    };

    // Grid rows and columns as the pane numbers them (1-based; the model is 0-based).
    static constexpr int kColumns = 6;
    static constexpr int kFixedRows = 4;
    static constexpr int kFirstNoteRow = 5;
    static constexpr int kLoadIntervalMs = 250;
    // Display formats of the Last and Change cells, and of the change in percent.
    static constexpr std::uint32_t kValueFormat2 = 0x2D32;
    static constexpr std::uint32_t kValueFormat4 = 0x2D34;
    static constexpr std::uint32_t kChangeFormat2 = 0x6D32;
    static constexpr std::uint32_t kChangeFormat4 = 0x6D34;
    static constexpr std::uint32_t kPercentChangeFormat = 0x6891;

    CInfoGridWindow(CDatabaseManager* pool, dialogs::DialogServices& dialogs, views::InfoPaneServices& services,
                    QWidget* parent = nullptr);
    ~CInfoGridWindow() override;

    // Registers the cells and builds the layout, then shows the selection.
    void InitializeGrid(const Selection& selection);

    // ---- called by the frame ----
    // A new selection (force: reload even when it names the same item). Ends a note edit first,
    // keeping its text.
    void OnSelectionMessage(const Selection& selection, bool force);
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void OnFieldChangeNotice(long fieldId, unsigned changeFlags);
    void ApplyPendingUpdates();
    void StopLoading();

    // ---- commands (buttons and the pane's menu) ----
    void OpenChart();
    void AddNote();
    // Opens the note of a header row (1-based) for editing.
    void EditNote(int headerRow);
    // Deletes the note of a row (its header or text row) after asking.
    void DeleteNote(int row);
    void ExportNotes();
    void ShowHelp();
    void ShowVideoHelp();

    // ---- loading ----
    // One timer step: the Last and Change values when they are pending, else the next note.
    void OnLoadTimer();
    // Loads every note not loaded yet.
    void FinishLoadingNotes();
    bool IsLoading() const { return m_nextNote != 0 || m_valuesPending; }

    // ---- what the pane shows ----
    CGridTableModel& Model() const { return *m_model; }
    // The text of a cell (1-based, as the pane numbers them).
    QString CellText(int row, int column) const;
    int NoteCount() const { return static_cast<int>(m_notes.size()); }
    const views::InfoNote& Note(int index) const { return m_notes[static_cast<size_t>(index)]; }
    // The creation time of the note at a row (1-based), or a null date when the row holds none.
    foundation::DateTime GetNoteDate(int row) const;
    bool IsEditingNote() const { return m_editingNote; }
    const std::string& Name() const { return m_name; }
    // The label of the change cell for the width of column 3.
    static QString ChangeLabel(int columnWidth);
    // The row of the context menu (1-based) and which of its commands are available.
    struct MenuState {
        bool chart = false;
        bool editDelete = false;
        int noteHeaderRow = 0;
    };
    MenuState MenuStateAt(int row) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildLayout();
    void SetFixedSpans();
    void Reload(bool quiet);
    void LoadSelection(CUDBDatabase& db);
    // The one watch of the shown series or group: its deletion elsewhere ends the pane's menu
    // (and anything opened over the pane) unchosen, and the pane shows the selection anew.
    void WatchShownRow(long dataId, long groupId);
    void RefreshLastValue();
    void RefreshValues();
    void UpdateDateRow();
    void OnSize(int width);
    views::NoteOwner Owner() const;
    int RowHeight() const;

    void StartLoadingNotes();
    void LoadNextNote(bool all);
    void LoadAllNotes();
    void RemoveNoteRows();
    void AppendNoteRows(const views::InfoNote& note);
    void FitNoteRow(int textRow);
    void StoreEditedNote(int row, int column);
    void EndNoteEditing(int textRow);
    // The index in m_notes of the note at a row (1-based), -1 for none.
    int NoteIndexAt(int row) const;
    // Now, or in video mode half past seven in the evening of the portfolio's last day.
    foundation::DateTime NewNoteTime(CUDBDatabase& db) const;

    void OnButton(const QModelIndex& index);
    void OnContextMenu(const QPoint& at);
    bool OnMainThread() const;

    CDatabaseManager* m_pool;
    dialogs::DialogServices& m_dialogs;
    views::InfoPaneServices& m_services;

    CGridTableModel* m_model = nullptr;
    CGridControlDispatcher* m_dispatcher = nullptr;
    CFormattedStaticControl* m_staticControl = nullptr;
    CGridIconControl* m_iconControl = nullptr;
    CGridButtonControl* m_buttonControl = nullptr;
    CNoteEditControl* m_noteControl = nullptr;

    Selection m_selection;
    std::string m_name;
    std::string m_ticker;
    foundation::DateTime m_lastDate;
    foundation::DateTime m_earliestLastDate;
    int m_menuRow = 0;
    int m_menuColumn = 0;
    bool m_hasFocus = false;
    bool m_intraday = false;
    std::atomic<bool> m_refreshNeeded{false};
    std::atomic<bool> m_valuesChanged{false}; // only the shown item's values are to be read again
    // The shown item as the change announcements of other threads compare it.
    std::atomic<long> m_shownDataId{0};
    std::atomic<long> m_shownGroupId{0};
    bool m_editingNote = false;
    bool m_showsSeries = false;
    QTimer m_loadTimer;
    int m_nextNote = 0; // 1-based; 0 while no notes are loading
    bool m_valuesPending = false;
    bool m_inTimerStep = false;
    std::int32_t m_periodFlags = 0;
    std::mutex m_pendingMutex; // guards m_pendingFields, the only state other threads touch
    std::vector<long> m_pendingFields;
    // The notes shown, in the order of their rows.
    std::vector<views::InfoNote> m_notes;
    std::unique_ptr<dialogs::SeriesGoneWatch> m_shownWatch;
    bool m_watchesSeries = false;
};
