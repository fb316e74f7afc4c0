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

// The start of a file read by readRegularFile().
struct HeadRead {
    std::vector<uint8_t> data; // at most `limit` bytes from the start
    std::uintmax_t size = 0;   // the file's length; above `limit`, taken from the file system
    bool notRegular = false;   // a folder, FIFO, device or socket: refused, never read
    std::string error;         // empty on success
};

// Reads at most `limit` bytes of a regular file without ever blocking: what
// is not a regular file is refused before it is opened (and again after, in
// case it was swapped in between), and a file longer than the limit is
// measured, not read.
HeadRead readRegularFile(const std::filesystem::path& path, std::size_t limit);

// Reads at most `limit` bytes; sets `error` (empty on success). `truncated` is
// set when the file was longer than the limit.
std::vector<uint8_t> readFileBounded(const std::filesystem::path& path, std::size_t limit, std::string& error,
                                     bool* truncated = nullptr);

} // namespace dm
