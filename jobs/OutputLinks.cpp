// SPDX-License-Identifier: MIT
// Output names and their links: followed as the kernel's rule for protected
// links allows, and the folder of a name.
#include "OutputFile.h"

#include <cerrno>

#include "platform/Os.h"

namespace kadrune {

namespace {

// One link followed; p itself when it is no link or cannot be read.
std::string ResolveLinks1(const std::string& p)
{
    std::string target;
    if (os::ReadLink(p, target) != 0)
        return p;
    if (os::IsAbsolute(target))
        return target;
    size_t slash = os::LastSeparator(p);
    return slash == std::string::npos ? target : p.substr(0, slash + 1) + target;
}

} // namespace

std::string ResolveLinks(const std::string& path)
{
    std::string p = path;
    // The kernel's own limit on links in a row.
    for (int hops = 0; hops < 40; ++hops) {
        const std::string next = ResolveLinks1(p);
        if (next == p)
            return p;
        p = next;
    }
    return p;
}

bool MayFollowLink(const os::FileStat& link, const os::FileStat& folder)
{
    return os::MayFollowLink(link, folder);
}

Result ResolveLinksSafely(const std::string& path, std::string& resolved, os::FileStat* named)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        os::FileStat st, dir;
        const bool found = os::Lstat(p, st) == 0;
        if (!found || !os::IsLink(st)) {
            resolved = p;
            if (named && found)
                *named = st;
            else if (named)
                named->st_ino = 0;
            return Result::Success();
        }
        if (os::Stat(FolderOf(p), dir) == 0 && !os::MayFollowLink(st, dir))
            return Result::Fail(Status::NotReplaceable, "a link of another user in a sticky, world-writable folder").About(p);
        const std::string next = ResolveLinks1(p);
        if (next == p)
            break;
        p = next;
    }
    resolved = p;
    return Result::Errno(Status::NotReplaceable, ELOOP, Op::Open, path);
}

Result RefuseLinkEntry(const std::string& path)
{
    os::FileStat st;
    if (os::Lstat(path, st) == 0 && os::IsLink(st))
        return Result::Fail(Status::NotReplaceable, "a symbolic link, which would write outside the output folder").About(path);
    return Result::Success();
}

std::string FolderOf(const std::string& path)
{
    size_t slash = os::LastSeparator(path);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

} // namespace kadrune
