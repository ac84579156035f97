// The least a copy of a new tree costs with the calls a safe copy makes, for
// bench/run.sh to time beside Ordovix and cp -a. Nothing else: no order, no
// protocol, no look at the target, no attributes beyond mode and time.
//
//   floorcopy SOURCE TARGET [--threads N] [--create] [--interleaved]
//
// The main thread walks the source (a look at each entry, as a sync must), creates
// the target folders and hands each folder to N copying threads (default 2). Each file
// is written as an unnamed file in its target folder (O_TMPFILE) and linked under its
// name when complete; --create writes it under its name from the start instead (as
// cp does: a half-written file carries the real name), to show what the safe way
// costs. --interleaved has all copying threads share each folder's files (every
// N-th file each), as copies ahead of a walk in name order do, instead of copying
// different folders. Exits with 1 on the first failed call.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder {
    int source = -1;
    int target = -1;
    std::shared_ptr<const std::vector<std::string>> files;
    // This part of the folder's files: every step-th from first.
    std::size_t first = 0;
    std::size_t step = 1;
};

std::mutex queueLock;
std::condition_variable queued;
std::deque<Folder> folders;
bool walked = false;
bool createNamed = false;
int threads = 2;
bool interleaved = false;

[[noreturn]] void fail(const char *what, const std::string &name)
{
    std::fprintf(stderr, "floorcopy: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

void walk(int source, int target, const std::string &path)
{
    DIR *dir = ::fdopendir(::dup(source));
    if (!dir)
        fail("opendir", path);
    auto files = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> subfolders;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct statx look;
        if (::statx(source, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &look) != 0)
            fail("statx", path + "/" + name);
        if (S_ISDIR(look.stx_mode))
            subfolders.emplace_back(name);
        else if (S_ISREG(look.stx_mode))
            files->emplace_back(name);
    }
    ::closedir(dir);
    {
        // The copiers get descriptors of their own: they close them when done, the
        // walk its own after the subfolders. Interleaved, all copiers share each folder.
        const std::lock_guard lock(queueLock);
        const int parts = interleaved ? threads : 1;
        for (int part = 0; part < parts; ++part)
            folders.push_back(Folder{::dup(source), ::dup(target), files, std::size_t(part), std::size_t(parts)});
    }
    queued.notify_all();
    for (const std::string &name : subfolders) {
        if (::mkdirat(target, name.c_str(), 0755) != 0 && errno != EEXIST)
            fail("mkdir", path + "/" + name);
        const int innerSource = ::openat(source, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int innerTarget = ::openat(target, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (innerSource < 0 || innerTarget < 0)
            fail("open", path + "/" + name);
        walk(innerSource, innerTarget, path + "/" + name);
    }
    ::close(source);
    ::close(target);
}

void copyFile(const Folder &folder, const std::string &name)
{
    const int in = ::openat(folder.source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0)
        fail("open", name);
    const mode_t mode = st.st_mode & 0777;
    const int out = createNamed
                        ? ::openat(folder.target, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode)
                        : ::openat(folder.target, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out < 0)
        fail("create", name);
    loff_t from = 0;
    loff_t to = 0;
    while (from < st.st_size) {
        const ssize_t n = ::copy_file_range(in, &from, out, &to, std::size_t(st.st_size - from), 0);
        if (n <= 0)
            fail("copy_file_range", name);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::futimens(out, times) != 0)
        fail("futimens", name);
    if (!createNamed && ::linkat(out, "", folder.target, name.c_str(), AT_EMPTY_PATH) != 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(out);
        if (::linkat(AT_FDCWD, self.c_str(), folder.target, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            fail("link", name);
    }
    ::close(in);
    ::close(out);
}

void copyFolders()
{
    for (;;) {
        Folder folder;
        {
            std::unique_lock lock(queueLock);
            queued.wait(lock, [] { return !folders.empty() || walked; });
            if (folders.empty())
                return;
            folder = std::move(folders.front());
            folders.pop_front();
        }
        for (std::size_t i = folder.first; i < folder.files->size(); i += folder.step)
            copyFile(folder, (*folder.files)[i]);
        ::close(folder.source);
        ::close(folder.target);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: floorcopy SOURCE TARGET [--threads N] [--create] [--interleaved]\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--create") == 0)
            createNamed = true;
        else if (std::strcmp(argv[i], "--interleaved") == 0)
            interleaved = true;
    }
    // Every folder waiting to be copied holds two descriptors.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int source = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int target = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0 || target < 0)
        fail("open", source < 0 ? argv[1] : argv[2]);
    std::vector<std::thread> copiers;
    for (int i = 0; i < threads; ++i)
        copiers.emplace_back(copyFolders);
    walk(source, target, argv[1]);
    {
        const std::lock_guard lock(queueLock);
        walked = true;
    }
    queued.notify_all();
    for (std::thread &copier : copiers)
        copier.join();
    return 0;
}
