/*
 * Carries out the file commands for the single CKVDoc. New, Open, Save, Save As and dropped files
 * all pass through SaveModified and DoSave, which ask the user through DocPrompts. After a
 * document is replaced or saved, the views are refreshed and the changed handler is called. Up to
 * kRecentFiles paths are kept in m_recent, newest first. They are read from settings keys File1,
 * File2 and so on, and written back in full after each addition.
 */
#include "gui/app/DocManager.h"

#include "base/AppSettings.h"
#include "base/MessageService.h"
#include "document/CKVDoc.h"

#include <algorithm>
#include <filesystem>

namespace kv {

namespace {

// Keys count from one: index 0 is "File1".
std::string EntryKey(int i) { return "File" + std::to_string(i + 1); }

bool SamePath(const std::string& a, const std::string& b)
{
    std::error_code e1, e2;
    const auto ca = std::filesystem::weakly_canonical(a, e1);
    const auto cb = std::filesystem::weakly_canonical(b, e2);
    // Paths are compared after canonicalising; if either path cannot be resolved, they are
    // compared as plain text.
    return (!e1 && !e2) ? ca == cb : a == b;
}

} // namespace

CDocManager::CDocManager(CKVDoc& document, DocPrompts& prompts, const AppSettings& profile)
    : m_doc(document), m_prompts(prompts), m_profile(profile)
{
}

void CDocManager::Changed()
{
    if (m_changed)
        m_changed();
}

bool CDocManager::SaveModified()
{
    if (!m_doc.IsModified())
        return true;
    // Yes saves to the current path; for an untitled document that path is empty, so DoSave asks
    // for one. Cancel, and any answer other than Yes or No, returns false.
    switch (m_prompts.AskSaveChanges(m_doc.GetTitle())) {
    case DocPrompts::kYes: return DoSave(m_doc.GetPathName());
    case DocPrompts::kNo: return true;
    default: return false;
    }
}

void CDocManager::OnFileNew()
{
    if (!SaveModified())
        return;
    // A cancelled wizard: the open world stays as it is.
    if (!m_doc.OnNewDocument())
        return;
    m_doc.UpdateAllViews(nullptr, kHintUndoRedo);
    Changed();
}

void CDocManager::OnFileOpen()
{
    const std::string path = m_prompts.AskOpenPath();
    if (!path.empty())
        OpenDocumentFile(path);
}

std::string CDocManager::UnquotedName(const std::string& name)
{
    // '"' may stand inside a file name: only a pair around the whole name is cut.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return name.substr(1, name.size() - 2);
    return name;
}

bool CDocManager::OpenDocumentFile(const std::string& name)
{
    const std::string path = UnquotedName(name);
    if (path.empty()) {
        // A name that is empty, or is only a pair of quotes, is reported as a failed open without
        // touching the document.
        ShowMessage(kFailedToOpen);
        return false;
    }
    // Unsaved edits are never dropped unasked, also when the open world's own file is read
    // again (Yes then saves them into it before it is read).
    if (!SaveModified())
        return false;
    if (!m_doc.OnOpenDocument(path)) {
        // The document keeps what it had, its undo steps and modified flag too; the views
        // start over with it.
        m_doc.UpdateAllViews(nullptr, kHintUndoRedo);
        return false;
    }
    // The recent list records the document's own path name after a successful open, not the name
    // as given.
    AddRecentFile(m_doc.GetPathName());
    m_doc.UpdateAllViews(nullptr, kHintUndoRedo);
    Changed();
    return true;
}

bool CDocManager::OpenRecentFile(int index)
{
    if (index < 0 || index >= static_cast<int>(m_recent.size()))
        return false;
    // A copy is taken because OpenDocumentFile reorders m_recent through AddRecentFile, which
    // would invalidate a reference into it.
    const std::string path = m_recent[static_cast<size_t>(index)];
    return OpenDocumentFile(path);
}

void CDocManager::DropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Opening stops at the first file that does not open, including one where the user cancels
        // the save question.
        if (!OpenDocumentFile(path))
            break;
    }
}

bool CDocManager::OnFileSave() { return DoSave(m_doc.GetPathName()); }
bool CDocManager::OnFileSaveAs() { return DoSave(std::string()); }

bool CDocManager::DoSave(const std::string& pathGiven)
{
    std::string path = pathGiven;
    if (path.empty()) {
        // Save As, or Save on an untitled world, proposes the current path, or else the title plus
        // ".kvw".
        std::string proposed = m_doc.GetPathName();
        if (proposed.empty())
            proposed = m_doc.GetTitle() + kExtension;
        path = m_prompts.AskSavePath(proposed);
        if (path.empty())
            return false;
    }
    if (!m_doc.OnSaveDocument(path))
        return false;
    // The path and the cleared modified flag are set only after the write succeeds; a failed save
    // leaves both as they were.
    m_doc.SetPathName(path);
    m_doc.SetModifiedFlag(false);
    AddRecentFile(path);
    Changed();
    return true;
}

std::string CDocManager::WindowTitle() const
{
    const std::string title = m_doc.GetTitle().empty() ? std::string("Untitled") : m_doc.GetTitle();
    std::string shown;
    // Each "[*]" in the title is doubled, so that only the mark appended afterwards becomes the
    // modified mark. For example, "a[*]b" becomes "a[*][*]b[*] - " followed by the product name.
    for (size_t at = 0;;) {
        const size_t mark = title.find("[*]", at);
        shown += title.substr(at, mark == std::string::npos ? std::string::npos : mark + 3 - at);
        if (mark == std::string::npos)
            break;
        shown += "[*]";
        at = mark + 3;
    }
    return shown + "[*] - " + kProductName;
}

void CDocManager::LoadRecentFiles()
{
    m_recent.clear();
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::string path = m_profile.GetString(kRecentSection, EntryKey(i), std::string());
        // Empty slots are skipped, so gaps in the stored list close up.
        if (!path.empty())
            m_recent.push_back(path);
    }
}

void CDocManager::AddRecentFile(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // The entry is stored as an absolute, lexically normal path, or as given if it cannot be made
    // absolute.
    const std::string entry = error ? path : absolute.lexically_normal().string();
    // Any older entry naming the same file is removed, so re-adding a file moves it to the front
    // instead of listing it twice.
    m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(),
                                  [&](const std::string& e) { return SamePath(e, entry); }),
                   m_recent.end());
    m_recent.insert(m_recent.begin(), entry);
    if (m_recent.size() > static_cast<size_t>(kRecentFiles))
        m_recent.resize(kRecentFiles);
    SaveRecentFiles();
}

void CDocManager::SaveRecentFiles() const
{
    // Every slot is written, and slots beyond the list get empty strings, so entries from a longer
    // earlier list do not remain.
    for (int i = 0; i < kRecentFiles; ++i)
        m_profile.WriteString(kRecentSection, EntryKey(i),
                              i < static_cast<int>(m_recent.size()) ? m_recent[static_cast<size_t>(i)] : std::string());
}

} // namespace kv
