// Open files: the claims on files in use, and the files mapped into the process.
#include "OpenFiles.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include "Lock.h"

namespace testbed {

namespace {

struct Claim {
    FileIdentity identity;
    std::string role;
};

// The claims of the whole process: a run's inputs and outputs, whichever thread opened them.
struct Claims {
    Lock lock;
    std::list<Claim> list;
};

Claims& AllClaims() {
    static Claims* claims = new Claims;  // never destroyed: claims may end during exit
    return *claims;
}

}  // namespace

#ifdef _WIN32

std::optional<FileIdentity> RegularFileIdentity(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> RegularFileIdentity(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::string> MappedFileOf(const FileIdentity&) { return std::nullopt; }

#else

std::optional<FileIdentity> RegularFileIdentity(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

std::optional<FileIdentity> RegularFileIdentity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

std::optional<std::string> MappedFileOf(const FileIdentity& identity) {
    // Each line: address perms offset major:minor inode path. The device is written in hex
    // as major:minor; the path is the rest of the line.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        uint64_t inode = 0;
        if (!(fields >> range >> perms >> offset >> device >> inode) || inode != identity.index) continue;
        const size_t colon = device.find(':');
        if (colon == std::string::npos) continue;
        const unsigned long major = std::strtoul(device.substr(0, colon).c_str(), nullptr, 16);
        const unsigned long minor = std::strtoul(device.substr(colon + 1).c_str(), nullptr, 16);
        std::string path;
        std::getline(fields >> std::ws, path);
        // On an overlay file system the map may name the device underneath; the path, looked
        // at now, settles it then.
        if (makedev(major, minor) == identity.device || RegularFileIdentity(path) == identity) return path;
    }
    return std::nullopt;
}

#endif

namespace {

// Puts a claim on the list; the last copy of the claim takes it off again and lets go of the
// lock held on `lockFd` (a descriptor of the claim's own), when there is one.
std::shared_ptr<void> ClaimToken(const FileIdentity& identity, std::string role, int lockFd) {
    Claims& claims = AllClaims();
    std::list<Claim>::iterator entry;
    {
        LockGuard hold(claims.lock);
        entry = claims.list.insert(claims.list.end(), Claim{identity, std::move(role)});
    }
    struct Token {
        Token(std::list<Claim>::iterator at, int fd) : entry(at), lockFd(fd) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() {
#ifndef _WIN32
            if (lockFd >= 0) {
                // Unlocked before it is closed: the output's own descriptor may stay open.
                flock(lockFd, LOCK_UN);
                close(lockFd);
            }
#endif
            Claims& all = AllClaims();
            LockGuard hold(all.lock);
            all.list.erase(entry);
        }
        std::list<Claim>::iterator entry;
        int lockFd;
    };
    return std::make_shared<Token>(entry, lockFd);
}

}  // namespace

FileClaim ClaimFile(const FileIdentity& identity, std::string role) {
    FileClaim claim;
    claim.token_ = ClaimToken(identity, std::move(role), -1);
    return claim;
}

std::optional<FileClaim> ClaimOutputFile(int fd, const FileIdentity& identity, std::string role) {
    FileClaim claim;
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) &&
        GetLastError() == ERROR_LOCK_VIOLATION)
        return std::nullopt;
    claim.token_ = ClaimToken(identity, std::move(role), -1);
#else
    const int lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd);
        if (error == EWOULDBLOCK) return std::nullopt;
        claim.token_ = ClaimToken(identity, std::move(role), -1);  // no locks here: claimed all the same
        return claim;
    }
    claim.token_ = ClaimToken(identity, std::move(role), lockFd);
#endif
    return claim;
}

std::optional<std::string> ClaimOf(const FileIdentity& identity) {
    Claims& claims = AllClaims();
    LockGuard hold(claims.lock);
    for (const Claim& claim : claims.list)
        if (claim.identity == identity) return claim.role;
    return std::nullopt;
}

}  // namespace testbed
