// SPDX-License-Identifier: MIT
// The parts of Os.h that are the same on every system.
#include "Os.h"

#include <cerrno>

namespace kadrune::os {

ssize_t ReadFullAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t r = ReadAt(fd, static_cast<uint8_t*>(buffer) + done, count - done, offset + done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done ? ssize_t(done) : -1;
        }
        if (r == 0)
            break;
        done += size_t(r);
    }
    return ssize_t(done);
}

#if defined(_WIN32)
std::filesystem::path FsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string u = path.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::FILE* OpenStream(const std::string& path, const char* mode)
{
    return _wfopen(FsPath(path).c_str(), FsPath(mode).c_str());
}
#else
// Names are bytes here, whatever their encoding.
std::filesystem::path FsPath(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}

std::string Utf8Path(const std::filesystem::path& path)
{
    return path.string();
}

std::FILE* OpenStream(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}
#endif

int64_t MtimeNs(const FileStat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace kadrune::os
