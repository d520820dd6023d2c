// Progress hooks for tests that press Esc at a chosen point of a long operation, or that
// record what a long operation showed.
#pragma once

#include "base/Progress.h"

#include <string>
#include <vector>

// While installed: silent hooks that set the abort value at the n-th poll made while the
// progress text last begun is `text` (any text when empty). n = 0 never aborts.
struct AbortDuring {
    explicit AbortDuring(std::string text, int n = 1)
    {
        s_text = std::move(text);
        s_current.clear();
        s_abortAt = n;
        s_polls = 0;
        s_matchingPolls = 0;
        s_abortedIn.clear();
        kv::ProgressHooks hooks = kv::SilentProgressHooks();
        hooks.begin = [](const char* t, int) { s_current = t != nullptr ? t : ""; };
        hooks.poll = [] {
            ++s_polls;
            if ((s_text.empty() || s_current == s_text) && ++s_matchingPolls == s_abortAt) {
                s_abortedIn = s_current.empty() ? "?" : s_current;
                kv::g_abortValue.store(kv::kAbortValue);
            }
            return 0;
        };
        m_previous = kv::SetProgressHooks(hooks);
    }
    ~AbortDuring() { kv::SetProgressHooks(m_previous); }
    AbortDuring(const AbortDuring&) = delete;
    AbortDuring& operator=(const AbortDuring&) = delete;

    // Polls made, and those made under the text.
    static inline int s_polls = 0;
    static inline int s_matchingPolls = 0;
    // The progress text under which the abort value was set ("?" for none); empty while it
    // has not been (the operation ended before the n-th poll).
    static inline std::string s_abortedIn;

private:
    static inline std::string s_text;
    static inline std::string s_current;
    static inline int s_abortAt = 0;
    kv::ProgressHooks m_previous;
};

// While installed: silent hooks that record every text begun and the share done at every
// step (kept after it is removed, until the next one is installed).
struct RecordProgress {
    RecordProgress()
    {
        s_begun.clear();
        s_shares.clear();
        kv::ProgressHooks hooks = kv::SilentProgressHooks();
        hooks.begin = [](const char* text, int) { s_begun.emplace_back(text != nullptr ? text : ""); };
        hooks.step = [](double done, double total) {
            s_shares.push_back(done / total);
            return 0;
        };
        m_previous = kv::SetProgressHooks(hooks);
    }
    ~RecordProgress() { kv::SetProgressHooks(m_previous); }
    RecordProgress(const RecordProgress&) = delete;
    RecordProgress& operator=(const RecordProgress&) = delete;

    static inline std::vector<std::string> s_begun;
    static inline std::vector<double> s_shares;

private:
    kv::ProgressHooks m_previous;
};
