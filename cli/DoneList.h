// SPDX-License-Identifier: MIT
// --done-list FILE: the name of each file, one a line, appended as soon as
// its new content is durable, so that a run cut short can be taken up again
// without doing any file twice (its names given to --exclude-from).
#pragma once

#include <mutex>
#include <string>

namespace kadrune::cli {

class CDoneList {
public:
    CDoneList() = default;
    ~CDoneList();
    CDoneList(const CDoneList&) = delete;
    CDoneList& operator=(const CDoneList&) = delete;

    // Opens path for appending (created 0666 less the umask; a link, a FIFO
    // or a device is refused). false with errno set on failure.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // One line; a name with a newline in it cannot be listed and is left out.
    void Add(const std::string& name);
    // Flushes the list; false when a write or the flush failed.
    bool Close();

private:
    std::mutex m_mutex;
    int m_fd = -1;
    bool m_failed = false;
};

} // namespace kadrune::cli
