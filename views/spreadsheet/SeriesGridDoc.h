#pragma once

#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"
#include "views/viewmodel/ViewFieldController.h"

#include <cstdint>
#include <functional>
#include <string>

class CViewField;

// The model of one spreadsheet window: the view-field controller of a data series (or group)
// plus the window title and the change notices. Notices may come from any thread and only record
// what must be reloaded; ApplyPendingUpdates applies them on the main thread.
class CSeriesGridDoc : public CViewFieldController {
public:
    explicit CSeriesGridDoc(CDatabaseManager* pool);

    // Binds the document to its series and reads the name for the title.
    void OpenSeries(long dataId, long groupId);
    const std::string& GetTitle() const { return m_title; }
    void UpdateTitle(const std::string& seriesName);

    // Loads the whole history again (clears the load start) and asks the views to reload.
    void ResetDisplayStart() override;
    // 1-based column of the view field; 0 when it is not shown.
    int ColumnOfViewField(const CViewField* field) const;
    void DeleteViewField(CViewField* field);

    // ---- notices (record only) ----
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void OnFieldChangeNotice(long fieldId, unsigned changeFlags, const foundation::DateTime& firstChanged,
                             const void* sender);
    void OnSignalFieldChanged(int signalKind, long dataId, const void* sender);
    // Reloads changed view fields and asks the views to redraw; true when it did.
    bool ApplyPendingUpdates();

    // A view that announces its own change names itself as the sender; the program's notices
    // carry it as a number and hand it back, so that view does not reload what it already shows.
    static long long SenderTag(const void* view)
    {
        return static_cast<long long>(reinterpret_cast<std::intptr_t>(view));
    }
    static const void* SenderOf(long long tag)
    {
        return reinterpret_cast<const void*>(static_cast<std::intptr_t>(tag));
    }

    // The views' redraw, given the sender of the changes it applies.
    void SetRedraw(std::function<void(const void* sender)> redraw) { m_redraw = std::move(redraw); }
    const void* GetUpdateSender() const { return m_updateSender; }

    // Spreadsheets hold no file and are never modified.
    bool IsModified() const { return false; }

private:
    // Records the sender of a notice of the batch that the next ApplyPendingUpdates applies.
    void RecordSender(const void* sender);

    std::string m_seriesName;
    std::string m_title;
    const void* m_updateSender = nullptr;
    bool m_senderRecorded = false; // a notice of the current batch recorded its sender
    std::function<void(const void*)> m_redraw;
};
