#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace kestrelane::testing {

// An account other than the one running the tests ("nobody" on Debian).
inline constexpr uid_t otherAccount = 65534;

// Whether this process may act as another account (only root may).
bool canActAsOtherAccount();

// In a child just forked: becomes `otherAccount` (group and user, real,
// effective and saved, with no supplementary groups), as another user on the
// machine runs. True when it did. System calls only, so it is safe in the
// child of a process that runs threads.
bool becomeOtherAccount();

// Runs `work` in a child process that has become `otherAccount`
// (becomeOtherAccount) and waits for it. True when `work` returned true.
// `work` makes files with system calls only.
bool asOtherAccount(const std::function<bool()>& work);

// As `otherAccount`: writes `text` to `planted` (0644), makes `dataFolder`
// open to all (0777) and links its state.json to `planted`, as another
// account that got to a shared folder first could. True when all of it was
// done.
bool plantForeignDataFolder(const std::filesystem::path& dataFolder,
                            const std::filesystem::path& planted, const std::string& text);

} // namespace kestrelane::testing
