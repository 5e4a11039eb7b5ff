#pragma once

#include "core/support/Files.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kestrelane {

// The two work files of one hosts transaction, in the work folder that both
// programs share: "hosts-<UUID>.backup", the text before the change, and
// "hosts-<UUID>.replacement", the new text handed to the runner. Each is
// written whole and stays locked while the transaction lives, so that the
// other program's tidying can tell it from what a killed transaction left.
//
// When the transaction ends, whatever its outcome, the replacement goes and
// the folder is tidied: what killed transactions left (replacements and
// half-written work files) is removed, and of the backups only the newest
// `keptBackups` stay. Other files in the folder, and symbolic links, are
// never touched.
class HostsWorkFiles {
public:
    static constexpr std::size_t keptBackups = 10;

    // Names the files; writes nothing. `folder` must exist.
    explicit HostsWorkFiles(std::filesystem::path folder);
    HostsWorkFiles(const HostsWorkFiles&) = delete;
    HostsWorkFiles& operator=(const HostsWorkFiles&) = delete;
    ~HostsWorkFiles();

    // Each throws SystemError.
    void writeBackup(std::string_view text);
    void writeReplacement(std::string_view text);

    const std::filesystem::path& backup() const { return backup_; }
    const std::filesystem::path& replacement() const { return replacement_; }

    // Whether `name` is a backup's ("hosts-" + upper-case UUID + ".backup").
    static bool isBackupName(std::string_view name);
    // Whether `name` is a replacement's.
    static bool isReplacementName(std::string_view name);
    // The tidying described above. Best effort; never throws.
    static void tidy(const std::filesystem::path& folder) noexcept;

private:
    std::filesystem::path folder_;
    std::filesystem::path backup_;
    std::filesystem::path replacement_;
    HeldFile heldBackup_;
    HeldFile heldReplacement_;
};

} // namespace kestrelane
