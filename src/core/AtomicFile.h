// Whole-file writes that either replace the target completely or leave the
// old file as it was: write a temporary file beside the target, flush it to
// disk, then rename it over the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dm {

struct FileWriteOptions {
    // Files holding panel secrets are private to the user.
    bool ownerOnly = true;
};

// Returns an empty string on success, else a description of the OS error.
// Temporary files of this target (".NAME.XXXXXX" beside it) that an earlier
// save left behind when it was killed, and that are older than a minute, are
// removed first: only regular files of ours, never through a symbolic link.
std::string writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> data,
                                FileWriteOptions options = {});

// Reads at most `limit` bytes; sets `error` (empty on success). `truncated` is
// set when the file was longer than the limit.
std::vector<uint8_t> readFileBounded(const std::filesystem::path& path, std::size_t limit, std::string& error,
                                     bool* truncated = nullptr);

} // namespace dm
