/*
 * Implements the undo steps: each CUndoable owns a shared pointer to itself whose weak copies let
 * a step notice that its object was destroyed. UndoBuffer::Apply captures the target's current
 * state before restoring the saved one and then keeps the captured state, so one step serves both
 * Undo and Redo. UndoList holds the steps oldest first, with m_current at the last applied one;
 * Add sets the redo steps and any evicted oldest step aside in m_displaced so that
 * WithdrawUnchanged or RevertLastAdd can restore the list exactly, and Undo, Redo and Clear forget
 * that record.
 */
#include "base/Undo.h"

#include <new>

namespace kv {

// The shared pointer holds this object's address and dies with it, expiring every weak handle a
// step took.
CUndoable::CUndoable() : m_handle(std::make_shared<CUndoable*>(this)) {}

CUndoable::CUndoable(const CUndoable&) : m_handle(std::make_shared<CUndoable*>(this)) {}

CUndoable::~CUndoable() = default;

bool CUndoable::CreateUndoData(int, int, std::unique_ptr<UndoData>&)
{
    return false;
}

bool CUndoable::RestoreUndoData(UndoData&)
{
    return false;
}

UndoData::~UndoData() = default;

bool UndoData::Capture(CUndoable& owner, int channel, int extra)
{
    m_owner = owner.UndoHandle();
    m_channel = channel;
    m_extra = extra;
    return true;
}

bool UndoData::Apply()
{
    CUndoable* target = Target();
    return target != nullptr && target->RestoreUndoData(*this);
}

bool UndoData::MatchesTarget()
{
    return false;
}

CUndoable* UndoData::Target()
{
    return Owner();
}

CUndoable* UndoData::Owner() const
{
    auto handle = m_owner.lock();
    return handle ? *handle : nullptr;
}

bool UndoBuffer::Record(CUndoable& object, const std::string& stepName, int channel, int extra)
{
    // Name and old data are replaced before capturing, so a failed capture leaves a named step
    // without data.
    m_name = stepName;
    m_data.reset();
    std::unique_ptr<UndoData> data;
    try {
        if (!object.CreateUndoData(channel, extra, data))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_data = std::move(data);
    return m_data != nullptr;
}

bool UndoBuffer::Apply()
{
    if (!m_data)
        return false;
    CUndoable* target = m_data->Target();
    if (target == nullptr)
        return false;
    // The state being replaced becomes what the step holds afterwards, so applying
    // the step again (Redo after Undo, or the reverse) brings it back.
    std::unique_ptr<UndoData> current;
    try {
        // If the current state cannot be captured the restore still happens, but the step keeps
        // its old data, so applying it again restores the same state.
        if (!target->CreateUndoData(m_data->Channel(), m_data->Extra(), current))
            current.reset();
    } catch (const std::bad_alloc&) {
        current.reset();
    }
    if (!m_data->Apply())
        return false;
    if (current)
        m_data = std::move(current);
    return true;
}

void UndoList::DropAbove(int index)
{
    // Pops newest first; index -1 empties the list.
    while (static_cast<int>(m_steps.size()) - 1 > index)
        m_steps.pop_back();
}

void UndoList::ForgetDisplaced()
{
    m_displaced = Displaced();
}

bool UndoList::Add(CUndoable* object, const std::string& stepName, int channel, int extra)
{
    ++m_addSerial;
    ForgetDisplaced();
    Displaced displaced;
    displaced.current = m_current;
    // The redo steps are set aside in their order (the reserve makes the moves
    // allocation-free; without it they are destroyed as before).
    const std::size_t keep = static_cast<std::size_t>(m_current + 1);
    // Example: 5 steps with m_current 2 keep 3, and the 2 redo steps move into displaced.redo when
    // the reserve succeeded.
    try {
        displaced.redo.reserve(m_steps.size() - keep);
    } catch (const std::bad_alloc&) {
        // Without room to keep them the redo steps simply go.
    }
    if (displaced.redo.capacity() >= m_steps.size() - keep)
        for (std::size_t i = keep; i < m_steps.size(); ++i)
            displaced.redo.push_back(std::move(m_steps[i]));
    m_steps.resize(keep);
    m_current = static_cast<int>(m_steps.size()) - 1;

    std::unique_ptr<UndoBuffer> step;
    try {
        step = std::make_unique<UndoBuffer>();
        // Reserving one more slot now lets the push_back below proceed without allocating after
        // the list was trimmed.
        m_steps.reserve(m_steps.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The last object is updated even when no step is kept, so CheckpointAndUndo counts this edit.
    displaced.lastObject = m_lastObject;
    m_lastObject = object ? object->UndoHandle() : std::weak_ptr<CUndoable*>();
    m_lastName = stepName;
    m_lastChannel = channel;
    m_lastExtra = extra;

    // Returning here drops the unarmed displaced record, so the redo steps are gone and nothing
    // can be taken back.
    if (object == nullptr || m_depth <= 0)
        return true;
    if (!step->Record(*object, stepName, channel, extra))
        return true;
    // Example: depth 8 holding 8 steps moves the oldest into displaced.oldest, keeping the count
    // at 8.
    if (static_cast<int>(m_steps.size()) >= m_depth) {
        displaced.oldest = std::move(m_steps.front());
        m_steps.erase(m_steps.begin());
    }
    m_steps.push_back(std::move(step));
    m_current = static_cast<int>(m_steps.size()) - 1;
    displaced.armed = true;
    m_displaced = std::move(displaced);
    return true;
}

bool UndoList::WithdrawUnchanged()
{
    // Moved out first, so what Add displaced is freed on return unless it is taken back.
    Displaced displaced = std::move(m_displaced);
    ForgetDisplaced();
    if (!displaced.armed || m_steps.empty() || !m_steps.back()->MatchesTarget())
        return false;
    TakeBack(displaced);
    return true;
}

bool UndoList::RevertLastAdd()
{
    if (!m_displaced.armed || m_steps.empty())
        return false;
    // A step already matching its target skips Apply; a failed Apply leaves the list and the
    // displaced record untouched.
    if (!m_steps.back()->MatchesTarget() && !m_steps.back()->Apply())
        return false;
    Displaced displaced = std::move(m_displaced);
    ForgetDisplaced();
    TakeBack(displaced);
    return true;
}

void UndoList::TakeBack(Displaced& displaced)
{
    ++m_takenBack;
    m_takenBackAt = m_addSerial;
    // The moves below allocate nothing: the list held these steps a moment ago.
    m_steps.pop_back();
    // The evicted step goes back in front and the redo steps after the new end, restoring the
    // indices from before the Add.
    if (displaced.oldest)
        m_steps.insert(m_steps.begin(), std::move(displaced.oldest));
    for (std::unique_ptr<UndoBuffer>& step : displaced.redo)
        m_steps.push_back(std::move(step));
    m_current = displaced.current;
    m_lastObject = displaced.lastObject;
}

bool UndoList::Undo()
{
    ForgetDisplaced();
    if (m_current < 0 || m_current >= static_cast<int>(m_steps.size()))
        return false;
    // The index moves down whether or not the apply succeeded.
    bool applied = m_steps[m_current]->Apply();
    --m_current;
    return applied;
}

bool UndoList::Redo()
{
    ForgetDisplaced();
    int next = m_current + 1;
    if (next < 0 || next >= static_cast<int>(m_steps.size()))
        return false;
    bool applied = m_steps[next]->Apply();
    m_current = next;
    return applied;
}

bool UndoList::CheckpointAndUndo()
{
    return !m_lastObject.expired();
}

std::string UndoList::GetUndoDescription() const
{
    const UndoBuffer* step = Step(m_current);
    return step ? step->Name() : std::string();
}

std::string UndoList::GetRedoDescription() const
{
    const UndoBuffer* step = Step(m_current + 1);
    return step ? step->Name() : std::string();
}

void UndoList::Clear()
{
    ForgetDisplaced();
    DropAbove(-1);
    m_current = -1;
}

int UndoList::SetDepth(int depth)
{
    Clear();
    if (depth < 0 || depth > kMaxDepth)
        return -1;
    m_depth = depth;
    return 0;
}

const UndoBuffer* UndoList::Step(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_steps.size()))
        return nullptr;
    return m_steps[index].get();
}

UndoList& GetUndoList()
{
    // Created on first use; its destructor clears the steps at program exit.
    static UndoList list;
    return list;
}

} // namespace kv
