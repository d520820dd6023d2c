// The profile: the program's settings in one INI file, "KVPro230.ini" in the folder of the
// organisation "Brannock Software" in the user's configuration folder. Installed as the
// AppSettings that the model reads, so that everything below the window side reads the same
// profile.
//
// The file is read once, when the profile is made, as a regular file only: a profile that
// is a FIFO, a folder or a device, one that holds NUL bytes among its first bytes or more
// than kMaxBytes, or one that cannot be read, is refused (Problem() names it and says
// why), the run goes on with the defaults and that file is never written. The values are written back by Sync and when the profile is destroyed, only when one changed,
// through the save path (a link written through, owner, group and mode kept). The layout
// is the usual INI one: "[Section]" lines, "key=value", values without a section under
// "[General]"; names keep letters, digits, "_", "-" and "." and write any other byte as
// "%XX"; a value with a leading or trailing blank, ";", "," or "=" is quoted, and "\",
// '"' and control characters are written as escapes.
#pragma once

#include "base/AppSettings.h"

#include <QString>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace kv {

class ProfileSettings : public AppSettings {
public:
    static constexpr const char* kOrganisation = "Brannock Software";
    static constexpr const char* kApplication = "KVPro230";
    // The most bytes a profile's file is read to; a larger one is refused.
    static constexpr std::size_t kMaxBytes = std::size_t(4) << 20;

    ProfileSettings();
    // A profile kept in one file (tests).
    explicit ProfileSettings(const QString& iniPath);
    ~ProfileSettings() override;

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) const override;

    // The folder of the profile's file.
    std::string ProfileFolder() const override;
    // The profile's file.
    const std::string& FilePath() const { return m_path; }
    // Writes what changed to the file now; false (with the message shown once) when it
    // could not be written.
    bool Sync() const;
    // Why the file was refused when it was read ("Unable to read the profile <path>: not a
    // regular file; the defaults are used"), or empty.
    const std::string& Problem() const { return m_problem; }

    // The INI text of `values` (section -> key -> value; "" is the section of values
    // without one), and back. Exposed for tests.
    using Values = std::map<std::string, std::map<std::string, std::string>>;
    static std::string FormatIni(const Values& values);
    static Values ParseIni(const std::string& text);

private:
    void Read();
    bool WriteLocked() const;

    std::string m_path;
    std::string m_problem;
    mutable std::mutex m_lock;
    mutable Values m_values;
    mutable bool m_changed = false;
    mutable bool m_failed = false; // a failed write was reported
};

} // namespace kv
