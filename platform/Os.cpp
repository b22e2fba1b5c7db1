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

int64_t MtimeNs(const FileStat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace kadrune::os
