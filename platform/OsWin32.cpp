// SPDX-License-Identifier: MIT
// The Win32 side of Os.h. Descriptors are the C runtime's, each over a
// handle from CreateFileW, so the core keeps one int per open file.
#include "Os.h"

#include "Win32Text.h"

#include <aclapi.h>
#include <windows.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>

namespace kadrune::os {

namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeRegular = 0100000;
constexpr uint32_t kTypeFolder = 0040000;
constexpr uint32_t kTypeLink = 0120000;
constexpr uint32_t kTypeDevice = 0020000;
constexpr uint32_t kTypePipe = 0010000;

// The descriptors opened with kAppend: each write of theirs goes to the end
// of the file, as one WriteFile at the offset that means "the end".
constexpr int kMaxDescriptors = 2048;
std::mutex g_appendMutex;
std::bitset<kMaxDescriptors> g_append;

bool Appends(int fd)
{
    std::lock_guard<std::mutex> lock(g_appendMutex);
    return fd >= 0 && fd < kMaxDescriptors && g_append.test(size_t(fd));
}

void SetAppends(int fd, bool on)
{
    std::lock_guard<std::mutex> lock(g_appendMutex);
    if (fd >= 0 && fd < kMaxDescriptors)
        g_append.set(size_t(fd), on);
}

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int Fail(DWORD error)
{
    errno = ErrnoFor(error);
    return -1;
}

int FailLast()
{
    return Fail(GetLastError());
}

// A descriptor over h; h is closed when that fails.
int Wrap(HANDLE h, bool readOnly)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (readOnly ? _O_RDONLY : 0));
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

struct timespec FromFileTime(LARGE_INTEGER t)
{
    // 100 ns steps since 1601-01-01.
    constexpr int64_t kTo1970 = 116444736000000000LL;
    const int64_t since1970 = t.QuadPart - kTo1970;
    struct timespec ts {};
    int64_t sec = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --sec;
    }
    ts.tv_sec = time_t(sec);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

int StatHandle(HANDLE h, FileStat& st, bool asLink)
{
    st = FileStat{};
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
            return FailLast();
        st.st_mode = (type == FILE_TYPE_PIPE ? kTypePipe : kTypeDevice) | 0666;
        st.st_nlink = 1;
        return 0;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return FailLast();
    // The volume and the file's id; where FileIdInfo is missing (older
    // systems, some file systems) the 64-bit index of the classic call.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
        st.st_dev = id.VolumeSerialNumber;
        uint64_t low = 0, high = 0;
        std::memcpy(&low, id.FileId.Identifier, 8);
        std::memcpy(&high, id.FileId.Identifier + 8, 8);
        // NTFS's ids fit in the low half; ReFS's are folded in.
        st.st_ino = low ^ high;
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h, &info))
            return FailLast();
        st.st_dev = info.dwVolumeSerialNumber;
        st.st_ino = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    st.st_size = standard.EndOfFile.QuadPart;
    st.st_nlink = standard.NumberOfLinks;
    st.st_mtim = FromFileTime(basic.LastWriteTime);
    st.st_ctim = FromFileTime(basic.ChangeTime);
    const bool link = asLink && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const uint32_t type2 = link ? kTypeLink : standard.Directory ? kTypeFolder : kTypeRegular;
    st.st_mode = type2 | ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
    return 0;
}

int StatPath(const std::string& path, FileStat& st, bool asLink)
{
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (asLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE h = CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FailLast();
    const int rc = StatHandle(h, st, asLink);
    const int err = errno;
    CloseHandle(h);
    errno = err;
    return rc;
}

} // namespace

bool IsRegular(const FileStat& st)
{
    return (st.st_mode & kTypeMask) == kTypeRegular;
}

bool IsFolder(const FileStat& st)
{
    return (st.st_mode & kTypeMask) == kTypeFolder;
}

bool IsLink(const FileStat& st)
{
    return (st.st_mode & kTypeMask) == kTypeLink;
}

int Open(const std::string& path, unsigned flags, unsigned permissions)
{
    DWORD access = 0;
    if (flags & kRead || !(flags & kWrite))
        access |= GENERIC_READ;
    if (flags & kWrite)
        access |= GENERIC_WRITE;
    // A file this process creates takes the access list of the one it
    // replaces (CopyAccessList).
    if (flags & kCreate)
        access |= WRITE_DAC | READ_CONTROL;
    DWORD disposition = OPEN_EXISTING;
    if ((flags & kCreate) && (flags & kExclusive))
        disposition = CREATE_NEW;
    else if ((flags & kCreate) && (flags & kTruncate))
        disposition = CREATE_ALWAYS;
    else if (flags & kCreate)
        disposition = OPEN_ALWAYS;
    else if (flags & kTruncate)
        disposition = TRUNCATE_EXISTING;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if ((flags & kCreate) && !(permissions & 0222))
        attributes = FILE_ATTRIBUTE_READONLY;
    if (flags & (kNoFollow | kExclusive))
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    if (flags & kFolder) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        attributes = FILE_FLAG_BACKUP_SEMANTICS;
    }
    // Shared for delete too: a job renames over a file other handles (its
    // own lock among them) hold open, as POSIX allows.
    HANDLE h = CreateFileW(LongPath(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FailLast();
    if (flags & kNoFollow) {
        FILE_BASIC_INFO basic{};
        if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
            (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            errno = ELOOP;
            return -1;
        }
    }
    const int fd = Wrap(h, !(flags & kWrite));
    SetAppends(fd, fd >= 0 && (flags & kAppend));
    return fd;
}

// Windows' files never block an open, and their handles always wait.
void BlockAgain(int) {}

int Close(int fd)
{
    SetAppends(fd, false);
    return _close(fd);
}

int Dup(int fd)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(fd), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return FailLast();
    return Wrap(copy, false);
}

ssize_t Read(int fd, void* buffer, size_t count)
{
    DWORD got = 0;
    const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
    if (!ReadFile(HandleOf(fd), buffer, want, &got, nullptr)) {
        const DWORD e = GetLastError();
        if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE)
            return 0;
        return Fail(e);
    }
    return ssize_t(got);
}

ssize_t Write(int fd, const void* buffer, size_t count)
{
    DWORD put = 0;
    const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
    OVERLAPPED end{};
    end.Offset = 0xFFFFFFFF;
    end.OffsetHigh = 0xFFFFFFFF;
    if (!WriteFile(HandleOf(fd), buffer, want, &put, Appends(fd) ? &end : nullptr))
        return FailLast();
    return ssize_t(put);
}

// Windows moves the handle's position on a read or write at an offset too;
// the core never mixes those with Read and Write on one descriptor.
ssize_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
    if (!ReadFile(HandleOf(fd), buffer, want, &got, &at)) {
        const DWORD e = GetLastError();
        if (e == ERROR_HANDLE_EOF)
            return 0;
        return Fail(e);
    }
    return ssize_t(got);
}

ssize_t WriteAt(int fd, const void* buffer, size_t count, uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD put = 0;
    const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
    if (!WriteFile(HandleOf(fd), buffer, want, &put, &at))
        return FailLast();
    return ssize_t(put);
}

int Truncate(int fd, uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(size);
    if (!SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end))
        return FailLast();
    return 0;
}

void ReadsInOrder(int) {}

int Fstat(int fd, FileStat& st)
{
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return StatHandle(h, st, false);
}

int Stat(const std::string& path, FileStat& st)
{
    return StatPath(path, st, false);
}

int Lstat(const std::string& path, FileStat& st)
{
    return StatPath(path, st, true);
}

// FlushFileBuffers writes the file's data and metadata and the disk's cache.
int SyncFile(int fd)
{
    return FlushFileBuffers(HandleOf(fd)) ? 0 : FailLast();
}

int SyncData(int fd)
{
    return SyncFile(fd);
}

// A volume's flush needs administrator rights: every file keeps its own.
int SyncFileSystem(int)
{
    errno = ENOSYS;
    return -1;
}

int WaitWritten(int fd)
{
    return SyncFile(fd);
}

bool SyncFileSystemCommits(int)
{
    return false;
}

void StartWriteback(int, uint64_t, uint64_t) {}

// The rename was written through (MOVEFILE_WRITE_THROUGH): its folder entry
// is on the disk when Rename returns.
int SyncFolder(int)
{
    return 0;
}

int Rename(const std::string& from, const std::string& to, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), flags))
        return FailLast();
    return 0;
}

int Unlink(const std::string& path)
{
    return DeleteFileW(LongPath(path).c_str()) ? 0 : FailLast();
}

int MakeFolder(const std::string& path, unsigned)
{
    return CreateDirectoryW(LongPath(path).c_str(), nullptr) ? 0 : FailLast();
}

int RemoveFolder(const std::string& path)
{
    return RemoveDirectoryW(LongPath(path).c_str()) ? 0 : FailLast();
}

// Links are never followed by hand: a link at an output's name is no
// regular file, so the save refuses it instead of replacing the link.
int ReadLink(const std::string& path, std::string&)
{
    FileStat st;
    if (Lstat(path, st) != 0)
        return -1;
    errno = EINVAL;
    return -1;
}

int ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((LongPath(folder) + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return FailLast();
    do {
        const std::string name = Utf8(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return 0;
}

long NameMax(const std::string&)
{
    return 255;
}

bool IsAbsolute(const std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\'))
        return true;
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

int Exists(const std::string& path)
{
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : FailLast();
}

// A folder's read-only attribute does not stop files being made in it; the
// access list does, and the create then says so.
int MayCreateIn(const std::string& folder)
{
    const DWORD a = GetFileAttributesW(LongPath(folder).c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return FailLast();
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

bool MayWrite(const std::string&, const FileStat& st)
{
    return (st.st_mode & 0222) != 0;
}

// Windows files have an owner in their security descriptor, which a
// replacement written by this user cannot take over; the access list is
// copied (CopyAccessList), so the same users keep the same rights.
bool OwnedByOthers(const FileStat&)
{
    return false;
}

// No sticky folders on Windows; links are not followed at all (ReadLink).
bool MayFollowLink(const FileStat&, const FileStat&)
{
    return true;
}

bool ForeignInSharedFolder(const FileStat&, const FileStat&)
{
    return false;
}

int GiveOwner(int, const FileStat&)
{
    return 0;
}

int GiveMode(int, const FileStat&)
{
    return 0;
}

int CopyAccessList(int from, int to)
{
    // The attributes a user sets (hidden, not indexed, archive) first; the
    // read-only one never stands on a file being replaced (MayWrite).
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(HandleOf(from), FileBasicInfo, &basic, sizeof basic)) {
        FILE_BASIC_INFO set{};
        set.FileAttributes = (basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE |
                                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
                             FILE_ATTRIBUTE_NORMAL;
        if (set.FileAttributes != FILE_ATTRIBUTE_NORMAL)
            set.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_NORMAL);
        if (!SetFileInformationByHandle(HandleOf(to), FileBasicInfo, &set, sizeof set))
            return FailLast();
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD rc = GetSecurityInfo(HandleOf(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                               nullptr, &dacl, nullptr, &sd);
    // A file system without access lists (FAT): nothing to copy.
    if (rc == ERROR_NOT_SUPPORTED || rc == ERROR_CALL_NOT_IMPLEMENTED || rc == ERROR_INVALID_FUNCTION)
        return 0;
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    // An access list of its own stays its own; an inherited one keeps
    // inheriting from the folder.
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION |
                                      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    rc = dacl ? SetSecurityInfo(HandleOf(to), SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr)
              : ERROR_SUCCESS;
    LocalFree(sd);
    if (rc == ERROR_NOT_SUPPORTED || rc == ERROR_CALL_NOT_IMPLEMENTED || rc == ERROR_INVALID_FUNCTION)
        return 0;
    return rc == ERROR_SUCCESS ? 0 : Fail(rc);
}

// Alternate data streams are not copied.
void CopyUserAttributes(int, int) {}

std::string ErrorText(int err)
{
    char buffer[256];
    if (strerror_s(buffer, sizeof buffer, err) != 0)
        return "error " + std::to_string(err);
    return buffer;
}

unsigned UsableProcessors()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return unsigned(__builtin_popcountll(uint64_t(process)));
    const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? unsigned(n) : 1;
}

} // namespace kadrune::os
