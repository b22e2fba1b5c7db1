// SPDX-License-Identifier: MIT
// Output names and their links: followed as the kernel's rule for protected
// links allows, and the folder of a name.
#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrune {

namespace {

// One link followed; p itself when it is no link or cannot be read.
std::string ResolveLinks1(const std::string& p)
{
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return p;
    std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size())
        return p;
    target.resize(size_t(n));
    if (!target.empty() && target[0] == '/')
        return target;
    size_t slash = p.rfind('/');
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

bool MayFollowLink(const struct stat& link, const struct stat& folder)
{
    const bool guarded = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !guarded || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

Result ResolveLinksSafely(const std::string& path, std::string& resolved, struct stat* named)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st, dir;
        const bool found = lstat(p.c_str(), &st) == 0;
        if (!found || !S_ISLNK(st.st_mode)) {
            resolved = p;
            if (named && found)
                *named = st;
            else if (named)
                named->st_ino = 0;
            return Result::Success();
        }
        if (stat(FolderOf(p).c_str(), &dir) == 0 && !MayFollowLink(st, dir))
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
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return Result::Fail(Status::NotReplaceable, "a symbolic link, which would write outside the output folder").About(path);
    return Result::Success();
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace kadrune
