/*
 * Converts overlays to the editor's fields and back, and carries out the overlay list window's
 * actions on a document's ImageOverlayList. Every action first refuses while a long operation
 * runs. Edits go to a working copy that OverlayEditor changes outside OverlayLock, so the modal
 * editor never holds the lock; the result is written back under the lock. Changed() then marks the
 * document modified, refreshes the list dialog and redraws the views. Move follows the same
 * closing steps itself but marks the document modified only when the swap succeeds.
 */
#include "document/OverlayListActions.h"

#include "base/DisplayUnits.h"
#include "base/MessageService.h"
#include "base/Progress.h"
#include "base/ViewHooks.h"
#include "base/grid/GridFilters.h"
#include "document/CKVDoc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace kv {

namespace {

// Starts at 1 and is never reset, so numbers keep counting across documents. Being atomic,
// concurrent callers each get a distinct number.
std::atomic<int> g_untitledCounter{1};

std::string Decimal(int v)
{
    return std::to_string(v);
}

} // namespace

const char* OverlayAltitudeUnit(bool metric)
{
    return metric ? "m" : "ft";
}

OverlayEditFields OverlayFieldsFrom(const ImageOverlay& overlay, bool metric)
{
    OverlayEditFields f;
    f.visible = overlay.visible;
    f.name = overlay.name;
    f.width = overlay.width;
    f.height = overlay.height;
    f.opacity = overlay.opacity;
    f.mode = overlay.mode;
    f.north = overlay.north;
    f.west = overlay.west;
    f.east = overlay.east;
    f.south = overlay.south;
    f.screenCoordinates = overlay.screenCoordinates;
    // Stored altitudes are in metres; for a non-metric display 100 m is shown as 100 ×
    // kFeetPerMetre.
    const double k = metric ? 1.0 : kFeetPerMetre;
    f.softLow = overlay.softLow * k;
    f.hardLow = overlay.hardLow * k;
    f.hardHigh = overlay.hardHigh * k;
    f.softHigh = overlay.softHigh * k;
    return f;
}

bool ApplyOverlayFields(ImageOverlay& copy, const OverlayEditFields& f, bool metric)
{
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    // The pixels are made or resized before any field is stored, so a failure returns with the
    // copy unchanged.
    if (!copy.HasPixels()) {
        ImageOverlay staged;
        // A scratch overlay builds pixels for the new size; only its pixels are kept, and every
        // other field is set below.
        if (!staged.SetGeometry(f.width, f.height, f.west, f.north, f.east, f.south))
            return false;
        copy.pixels = std::move(staged.pixels);
    } else if (f.width != copy.width || f.height != copy.height) {
        if (ResizeColorGrid(copy.pixels, f.width, f.height) != 0)
            return false;
    }
    copy.visible = f.visible;
    copy.name = f.name;
    copy.mode = f.mode;
    copy.west = f.west;
    copy.north = f.north;
    copy.east = f.east;
    copy.south = f.south;
    copy.screenCoordinates = f.screenCoordinates;
    copy.width = f.width;
    copy.height = f.height;
    double alt[4] = {f.softLow, f.hardLow, f.hardHigh, f.softHigh};
    // Sorting keeps soft and hard limits in order whatever order they were typed in: 500, 100,
    // 300, 200 become softLow 100, hardLow 200, hardHigh 300, softHigh 500.
    std::sort(alt, alt + 4);
    // The inverse of the display factor, so feet typed in are stored as metres.
    const double k = metric ? 1.0 : kMetresPerFoot;
    copy.softLow = static_cast<float>(alt[0] * k);
    copy.hardLow = static_cast<float>(alt[1] * k);
    copy.hardHigh = static_cast<float>(alt[2] * k);
    copy.softHigh = static_cast<float>(alt[3] * k);
    // Out-of-range input is held at the ends: 300 stores 255 and -5 stores 0.
    copy.opacity = static_cast<uint8_t>(std::clamp(f.opacity, 0, 255));
    return true;
}

std::string OpacityPercentText(int opacity)
{
    // Integer division truncates: 128 gives 12800 / 255 = 50, shown as "50%", and 254 gives "99%".
    return Decimal(opacity * 100 / 255) + "%";
}

std::string OverlayListActions::NextUntitledName()
{
    // fetch_add returns the value before the increment, so the first name is "Untitled-1".
    return "Untitled-" + Decimal(g_untitledCounter.fetch_add(1));
}

std::vector<OverlayListActions::Row> OverlayListActions::Rows() const
{
    std::vector<Row> rows;
    // Held for the whole walk so the list cannot change midway. The raw pointers in the rows stay
    // meaningful only until the list next changes.
    std::lock_guard<std::recursive_mutex> lock(OverlayLock());
    for (int i = 0; i < m_list.Count(); ++i) {
        ImageOverlay* o = m_list.At(i);
        rows.push_back({o->name, o->visible ? "Yes" : "No", Decimal(o->width), Decimal(o->height), o});
    }
    return rows;
}

std::string OverlayListActions::ActiveText() const
{
    const ImageOverlay* active = m_list.GetActive();
    return active ? active->name : "<No active Overlay; no overlay tools usable>";
}

ImageOverlay* OverlayListActions::At(int row) const
{
    // An out-of-range row gives null, and each caller then shows its own message.
    return row >= 0 && row < m_list.Count() ? m_list.At(row) : nullptr;
}

void OverlayListActions::MakeActive(ImageOverlay* overlay)
{
    // Keeps the list's active overlay and the first view's in step. With no document or view, only
    // the list changes.
    m_list.SetActive(overlay);
    if (m_doc != nullptr && m_doc->GetFirstView() != nullptr)
        m_doc->GetFirstView()->SetActiveOverlay(overlay);
}

bool OverlayListActions::RefusedWhileBusy()
{
    // An operation running under a progress window may be reading these overlays.
    if (!LongOperationRunning())
        return false;
    ShowMessage(kBusyMessage);
    return true;
}

void OverlayListActions::Changed()
{
    if (m_doc != nullptr)
        m_doc->SetModifiedFlag();
    m_list.RefreshDialog();
    UpdateActiveDocViews(kHintOverlaysChanged);
}

bool OverlayListActions::Add(OverlayEditor& editor)
{
    if (RefusedWhileBusy())
        return false;
    ImageOverlay copy;
    // The name is taken before editing, so a cancelled Add still uses up a number.
    copy.name = NextUntitledName();
    // The modal editor works on a local copy without the lock. Cancel leaves the list untouched.
    if (!editor.Edit(copy))
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        m_list.Add(std::make_unique<ImageOverlay>(copy));
        // The first overlay added becomes active on its own.
        if (m_list.Count() == 1)
            MakeActive(m_list.At(0));
    }
    Changed();
    return true;
}

bool OverlayListActions::Edit(int row, OverlayEditor& editor)
{
    if (RefusedWhileBusy())
        return false;
    ImageOverlay* target = At(row);
    if (target == nullptr) {
        ShowMessage("Please select an entry to edit");
        return false;
    }
    ImageOverlay copy;
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        // The copy is taken under the lock, edited without it, and written back whole under the
        // lock.
        copy = *target;
    }
    if (!editor.Edit(copy))
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        *target = copy;
    }
    Changed();
    return true;
}

bool OverlayListActions::SetVisible(const std::vector<int>& selected, bool visible)
{
    if (RefusedWhileBusy())
        return false;
    std::vector<ImageOverlay*> targets;
    // Rows that are out of range are skipped silently; the message appears only when no row is
    // valid.
    for (int row : selected)
        if (ImageOverlay* o = At(row))
            targets.push_back(o);
    if (targets.empty()) {
        ShowMessage(visible ? "Please select an entry to show" : "Please select an entry to hide");
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        for (ImageOverlay* o : targets)
            o->visible = visible;
    }
    Changed();
    return true;
}

bool OverlayListActions::SetActive(int row)
{
    if (RefusedWhileBusy())
        return false;
    ImageOverlay* target = At(row);
    if (target == nullptr) {
        ShowMessage("Please select an entry to set active");
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        MakeActive(target);
        // Making an overlay active also makes it visible.
        target->visible = true;
    }
    Changed();
    return true;
}

int OverlayListActions::Move(int row, int direction)
{
    if (RefusedWhileBusy())
        return row;
    if (At(row) == nullptr) {
        ShowMessage("Please select an entry to move");
        return row;
    }
    // Only the sign counts: a negative direction moves up, and zero or a positive one moves down.
    const int other = row + (direction < 0 ? -1 : 1);
    const bool moved = m_list.Swap(row, other);
    if (moved && m_doc != nullptr)
        m_doc->SetModifiedFlag();
    // The list is refreshed and the views redrawn even when nothing moved.
    m_list.RefreshDialog();
    UpdateActiveDocViews(kHintOverlaysChanged);
    return moved ? other : row;
}

bool OverlayListActions::Delete(int row)
{
    if (RefusedWhileBusy())
        return false;
    ImageOverlay* target = At(row);
    if (target == nullptr) {
        ShowMessage("Please select an entry to delete");
        return false;
    }
    // Declining the confirmation leaves everything as it was.
    if (!AskYesNo("Delete overlay \"" + target->name + "\""))
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(OverlayLock());
        // The active overlay is cleared first, so neither the list nor the view is left with the
        // removed overlay as active.
        if (m_list.GetActive() == target)
            MakeActive(nullptr);
        m_list.Remove(target);
    }
    Changed();
    return true;
}

} // namespace kv
