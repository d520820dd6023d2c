/*
 * Keeps the registry of noise sources, one owned entry per source, each holding the source's
 * operations and, for a plug-in, the library they came from. Built-in entries copy their
 * descriptor, default parameters and group evaluators from the built-in operation tables. Plug-in
 * entries come from the shared libraries of a folder and hold only the five exported operations.
 * Callers look entries up by id, make a configuration with Create, then evaluate it one point or a
 * group at a time. Clearing the registry destroys the entries and the libraries they own.
 */
#include "base/noise/CSourceDatabase.h"

#include "base/noise/BuiltinSources.h"

namespace kv {

namespace {

// A plug-in's texts must end inside their 128 bytes whatever the library wrote.
void TerminateNames(TexInfo& info)
{
    info.name[kTexNameLength - 1] = '\0';
    for (auto& name : info.extraNames)
        name[kTexNameLength - 1] = '\0';
}

std::unique_ptr<CSourceDatabase::SourceEntry> MakeBuiltinEntry(const BuiltinSourceOps& ops)
{
    auto entry = std::make_unique<CSourceDatabase::SourceEntry>();
    // The record's size is written before the source fills it, and the built-ins' defaults are
    // kept in `parms`, which a plug-in entry leaves zeroed.
    entry->info.size = kTexInfoSize;
    ops.getInfo(&entry->info);
    entry->parms.size = kTexParmsSize;
    ops.defaults(&entry->parms);
    entry->create = ops.create;
    entry->destroy = ops.destroy;
    entry->evaluate = ops.evaluate;
    entry->defaults = ops.defaults;
    entry->evaluateMany = ops.evaluateMany;
    entry->evaluateManyExact = ops.evaluateManyExact;
    return entry;
}

std::unique_ptr<CSourceDatabase::SourceEntry> LoadPlugin(const std::string& path)
{
    std::unique_ptr<DynamicLibrary> library = DynamicLibrary::Open(path);
    if (!library)
        return nullptr;
    const auto getInfo = library->Function<TexGetInfoFn>(kTexGetInfoExport);
    const auto create = library->Function<TexCreateFn>(kTexCreateExport);
    const auto destroy = library->Function<TexDestroyFn>(kTexDestroyExport);
    const auto evaluate = library->Function<TexEvalFn>(kTexEvalExport);
    const auto defaults = library->Function<TexDefaultFn>(kTexDefaultExport);
    // One missing export skips the whole library, so every registered plug-in has all five
    // operations.
    if (!getInfo || !create || !destroy || !evaluate || !defaults)
        return nullptr; // the library is freed with `library`

    auto entry = std::make_unique<CSourceDatabase::SourceEntry>();
    entry->info.size = kTexInfoSize;
    // With no group evaluators set, EvaluateMany takes its per-point path and EvaluateManyExact
    // returns false for this entry.
    getInfo(&entry->info);
    TerminateNames(entry->info);
    // The path is read before the library is moved into the entry, since `library` is null after
    // the move.
    entry->fileName = library->Path();
    entry->library = std::move(library);
    entry->create = create;
    entry->destroy = destroy;
    entry->evaluate = evaluate;
    entry->defaults = defaults;
    return entry;
}

} // namespace

void CSourceDatabase::SourceEntry::Create(TexParms& p) const
{
    create(&p);
    // Only plug-ins are warmed up; the probe copy keeps `p`'s point from being rescaled, and its
    // value is thrown away.
    if (!IsBuiltIn()) {
        TexParms probe = p;
        float unused = 0.0f;
        evaluate(&probe, &unused);
    }
}

void CSourceDatabase::SourceEntry::EvaluateMany(const TexParms& parms, int count, const double* x, const double* y,
                                                const double* z, float* out) const
{
    if (evaluateMany != nullptr) {
        evaluateMany(&parms, count, x, y, z, out);
        return;
    }
    // Each point gets a fresh copy because a source may scale the point in place; a count of 0
    // writes nothing.
    for (int k = 0; k < count; ++k) {
        TexParms local = parms;
        local.point[0] = x[k];
        local.point[1] = y[k];
        local.point[2] = z[k];
        out[k] = Evaluate(local);
    }
}

bool CSourceDatabase::SourceEntry::EvaluateManyExact(const TexParms& parms, int count, const double* x,
                                                     const double* y, const double* z, double* out) const
{
    if (evaluateManyExact == nullptr)
        return false;
    evaluateManyExact(&parms, count, x, y, z, out);
    return true;
}

void CSourceDatabase::SourceEntry::Destroy(TexParms& p) const
{
    destroy(&p);
}

CSourceDatabase::~CSourceDatabase()
{
    UnloadAll();
}

int CSourceDatabase::LoadSources(const std::string& folder)
{
    // A second call finds id 0 already registered and adds no further built-ins, but plug-ins are
    // loaded again.
    if (FindById(kRidgedMultifractalId) < 0 && FindById(kBrownianNoiseId) < 0) {
        m_entries.push_back(MakeBuiltinEntry(RidgedMultifractalSource()));
        m_entries.push_back(MakeBuiltinEntry(BrownianNoiseSource()));
    }
    for (const std::string& path : ListFilesWithSuffix(folder, kLibrarySuffix)) {
        if (auto entry = LoadPlugin(path))
            m_entries.push_back(std::move(entry));
    }
    return Count();
}

int CSourceDatabase::FindById(int id, const SourceEntry** entry) const
{
    // The search is linear and stops at the first match, so an earlier entry hides any later one
    // with the same id.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->info.id == id) {
            if (entry)
                *entry = m_entries[i].get();
            return static_cast<int>(i);
        }
    }
    if (entry)
        *entry = nullptr;
    return -1;
}

CSourceDatabase::SourceList CSourceDatabase::ListSources(int selectId) const
{
    SourceList list;
    list.items.reserve(m_entries.size());
    for (const auto& e : m_entries) {
        // Once set, `selected` keeps the first matching index, even when later entries share the
        // id.
        if (list.selected < 0 && e->info.id == selectId)
            list.selected = static_cast<int>(list.items.size());
        list.items.push_back({e->info.name, e->info.id});
    }
    return list;
}

void CSourceDatabase::UnloadAll()
{
    // Each entry's library is freed as its entry is destroyed, which leaves every SourceEntry
    // reference handed out dangling.
    m_entries.clear();
}

CSourceDatabase& GetSourceDatabase()
{
    // The registry is built on the first call and destroyed at program exit, when its destructor
    // unloads what is left.
    static CSourceDatabase database;
    return database;
}

} // namespace kv
