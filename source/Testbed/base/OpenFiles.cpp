// Open files: the claims on files in use, and the files mapped into the process.
#include "OpenFiles.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/sysmacros.h>
#endif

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

FileClaim ClaimFile(const FileIdentity& identity, std::string role) {
    Claims& claims = AllClaims();
    std::list<Claim>::iterator entry;
    {
        LockGuard hold(claims.lock);
        entry = claims.list.insert(claims.list.end(), Claim{identity, std::move(role)});
    }
    // The last copy of the claim takes its entry off the list.
    struct Token {
        explicit Token(std::list<Claim>::iterator at) : entry(at) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() {
            Claims& all = AllClaims();
            LockGuard hold(all.lock);
            all.list.erase(entry);
        }
        std::list<Claim>::iterator entry;
    };
    FileClaim claim;
    claim.token_ = std::make_shared<Token>(entry);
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
