#include "core/base/AtomicFile.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

namespace dm {

#ifndef _WIN32
namespace {

std::string osError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool writeAll(int fd, const uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// mkstemp fills the six X with letters and digits.
constexpr std::size_t kTempSuffix = 6;
constexpr time_t kStaleAfterSeconds = 60;

bool isTempName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + kTempSuffix || !name.starts_with(prefix))
        return false;
    for (const char c : name.substr(prefix.size())) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// A save killed between creating its temporary file and the rename leaves the
// file behind. Only names of exactly our pattern for this target go, only
// regular files of this user (lstat: a link is never followed, and unlink
// removes a name, never what it points to), and only when nothing has written
// to them for a minute, so a save running in another process keeps its own.
void removeStaleTemporaries(const std::filesystem::path& dir, std::string_view prefix)
{
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!isTempName(e->d_name, prefix))
            continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < kStaleAfterSeconds)
            continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d); // closes dfd too
}

} // namespace

std::string writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> data,
                                FileWriteOptions options)
{
    namespace fs = std::filesystem;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Hidden, beside the target, so the rename stays on one file system.
    std::string base = ".";
    base += target.filename().string();
    base += ".";
    removeStaleTemporaries(dir, base);
    base += "XXXXXX";
    const std::string tmpl = (dir / base).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');

    // mkstemp creates the file 0600; widen it only when asked to.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return osError("cannot create a temporary file");
    const std::string tmp(name.data());

    auto fail = [&](const char* what) {
        std::string e = osError(what);
        ::close(fd);
        ::unlink(tmp.c_str());
        return e;
    };

    if (!options.ownerOnly) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            return fail("cannot set the file mode");
    }
    if (!writeAll(fd, data.data(), data.size()))
        return fail("cannot write");
    if (::fsync(fd) != 0)
        return fail("cannot flush to disk");
    if (::close(fd) != 0) {
        std::string e = osError("cannot close");
        ::unlink(tmp.c_str());
        return e;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        std::string e = osError("cannot replace the file");
        ::unlink(tmp.c_str());
        return e;
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

HeadRead readRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    HeadRead r;
    // Looked at before opening: opening a FIFO waits for a writer, opening a
    // serial device can change its lines.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        r.error = osError("cannot open");
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.notRegular = true;
        r.error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        return r;
    }
    // Non-blocking, in case something else took the name meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.error = osError("cannot open");
        return r;
    }
    if (::fstat(fd, &st) != 0) {
        r.error = osError("cannot read");
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.notRegular = true;
        r.error = "not a regular file";
        ::close(fd);
        return r;
    }
    // One byte past the limit tells a longer file even when the file system
    // reported less (it grew meanwhile).
    r.data.resize(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), limit) + 1);
    std::size_t have = 0;
    while (have < r.data.size()) {
        const ssize_t n = ::read(fd, r.data.data() + have, r.data.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = osError("cannot read");
            ::close(fd);
            r.data.clear();
            return r;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
        if (have == r.data.size() && have <= limit) {
            // Grew while being read: keep going up to the limit and one more.
            r.data.resize(std::min<std::size_t>(have * 2, limit + 1));
        }
    }
    ::close(fd);
    r.size = have > limit ? std::max<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), have) : have;
    r.data.resize(std::min(have, limit));
    return r;
}

#else

std::string writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> data,
                                FileWriteOptions)
{
    namespace fs = std::filesystem;
    fs::path tmp = target;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return "cannot create a temporary file";
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        f.flush();
        if (!f) {
            f.close();
            fs::remove(tmp);
            return "cannot write";
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp);
        return "cannot replace the file: " + ec.message();
    }
    return {};
}

HeadRead readRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    HeadRead r;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        r.notRegular = !ec;
        r.error = ec ? "cannot open: " + ec.message() : "not a regular file";
        return r;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    bool longer = false;
    r.data = readFileBounded(path, limit, r.error, &longer);
    r.size = longer ? std::max<std::uintmax_t>(size, limit + 1) : r.data.size();
    return r;
}

#endif

std::vector<uint8_t> readFileBounded(const std::filesystem::path& path, std::size_t limit, std::string& error,
                                     bool* truncated)
{
    error.clear();
    if (truncated)
        *truncated = false;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return {};
    }
    // Grows as the file goes: a generous limit must not cost its size for a
    // small file.
    std::vector<uint8_t> data;
    std::size_t have = 0;
    while (have < limit) {
        const std::size_t step = std::min<std::size_t>(limit - have, std::max<std::size_t>(have, 64u << 10));
        data.resize(have + step);
        f.read(reinterpret_cast<char*>(data.data() + have), static_cast<std::streamsize>(step));
        if (f.bad()) {
            error = "cannot read";
            return {};
        }
        have += static_cast<std::size_t>(f.gcount());
        if (static_cast<std::size_t>(f.gcount()) < step)
            break;
    }
    data.resize(have);
    if (truncated && data.size() == limit)
        *truncated = f.peek() != std::ifstream::traits_type::eof();
    return data;
}

} // namespace dm
