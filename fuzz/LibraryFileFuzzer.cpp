// Fuzzes the library-file check that runs before the system loader sees a file: the
// input is the whole file, written to an in-memory file and checked by its path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Testbed/loader/ElfFileCheck.h"

namespace {

struct MemoryFile {
    int fd = memfd_create("fuzzed-library", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    MemoryFile() {
        if (fd < 0) {
            std::perror("fuzz: memfd_create");
            std::abort();
        }
    }

    void Write(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size))) {
            std::perror("fuzz: writing the in-memory library");
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.Write(data, size);
    testbed::CheckList checks;
    (void)testbed::CheckElfLibraryFile(file.path, checks);
    return 0;
}
