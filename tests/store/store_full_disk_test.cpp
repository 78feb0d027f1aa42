// Writes that meet a full disk, a file-size limit or a read-only file
// system: each write succeeds or fails with its status, and afterwards the
// store reads as before the failed write or as after a successful one, in
// the same process and in another, while there is no room and after room
// has come back. A small file system of its own needs the superuser (a
// tmpfs mount); elsewhere these tests are skipped.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "plova/testing.h"
#include "store_test_util.h"
#include "tmlutil/tml_afu_manager.h"
#include "tmlutil/tml_afu_record.h"

namespace {

using namespace storetest;

constexpr int kBig = 100000;  // points of the large record (800 kB of values)

// What a store holds, as text: every record's index, name, point count,
// data format and a digest of its values; or the status of the read that
// failed; or "missing".
std::string State(const std::string& file) {
    if (!fs::exists(file)) return "missing";
    int count = 0, *indexes = nullptr;
    if (int status = TML_AFU_GetRecordIndexes(file.c_str(), -1, &count, &indexes, nullptr))
        return "indexes: " + std::to_string(status);
    std::string out;
    for (int i = 0; i < count; ++i) {
        char* name = nullptr;
        int status = TML_AFU_AskRecordName(file.c_str(), -1, indexes[i], &name);
        out += std::to_string(indexes[i]) + " " + (status ? std::to_string(status) : Take(name));
        float *x = nullptr, *y = nullptr;
        int n = 0, format = 0;
        status = TML_AFU_ReadData(file.c_str(), indexes[i], -1, &x, &y, &n, &format);
        if (status) {
            out += " data: " + std::to_string(status) + "\n";
            continue;
        }
        std::uint64_t digest = 1469598103934665603ull;
        auto mix = [&](const float* v, std::size_t values) {
            const auto* b = reinterpret_cast<const unsigned char*>(v);
            for (std::size_t k = 0; k < values * sizeof(float); ++k) digest = (digest ^ b[k]) * 1099511628211ull;
        };
        mix(x, static_cast<std::size_t>(n));
        mix(y, static_cast<std::size_t>(n) * (format ? 2 : 1));
        SM_free(x);
        SM_free(y);
        out += " " + std::to_string(n) + " " + std::to_string(format) + " " + std::to_string(digest) + "\n";
    }
    SM_free(indexes);
    return out;
}

// Runs `body` in a child process and gives what it wrote (its result).
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = body();
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) out += "\nchild ended with " + std::to_string(wstatus);
    return out;
}

// A small tmpfs mounted on a folder for the life of the object.
struct SmallDisk {
    std::string path;
    bool mounted = false;
    std::string why;
    SmallDisk(const std::string& at, std::size_t bytes) : path(at) {
        fs::create_directories(path);
        if (::geteuid() != 0) {
            why = "a file system of its own needs the superuser";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
            return;
        }
        mounted = true;
    }
    ~SmallDisk() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    void Clear() const {
        for (const auto& e : fs::directory_iterator(path)) fs::remove_all(e.path());
    }
    // Fills the disk with a file of its own until `free_bytes` are left.
    void LeaveFree(std::size_t free_bytes) const {
        struct statvfs v {};
        ASSERT_EQ(::statvfs(path.c_str(), &v), 0);
        const std::size_t avail = static_cast<std::size_t>(v.f_bavail) * v.f_frsize;
        ASSERT_GE(avail, free_bytes);
        std::ofstream filler(*this / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (std::size_t left = avail - free_bytes; left > 0;) {
            const std::size_t take = std::min(left, block.size());
            filler.write(block.data(), static_cast<std::streamsize>(take));
            left -= take;
        }
    }
    void MakeRoom() const { fs::remove(*this / "filler"); }
};

// The names in a folder that start with `stem`.
std::set<std::string> Names(const std::string& dir, const std::string& stem) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(stem, 0) == 0) out.insert(name);
    }
    return out;
}

int AddBig(const std::string& file, const std::string& name) { return AddReal(file, name, kBig, 7.0f); }

// A store of two small records in `dir`.
std::string SmallStore(const std::string& dir) {
    const std::string f = dir + "/store.afu";
    EXPECT_EQ(TML_AFU_CreateEmptyAfu(f.c_str()), 0);
    EXPECT_EQ(AddReal(f, "a", 100, 1.0f), 0);
    EXPECT_EQ(AddReal(f, "b", 100, 2.0f), 0);
    return f;
}

// One write: what it does in a folder holding the small store (and a source
// store with a large record elsewhere), and the file whose content it
// changes.
struct Write {
    const char* name;
    const char* checked;  // the file it changes, in the folder
    std::function<int(const std::string& dir, const std::string& source)> run;
    // The record manager's create makes the file before it writes: a
    // failed write leaves it empty.
    bool may_leave_empty = false;
};

int ManagerCreate(const std::string& file) {
    TML_AFU_table_func_s r;
    TML_init_table_func_data(&r);
    std::strncpy(r.afu_file, file.c_str(), sizeof r.afu_file - 1);
    std::strcpy(r.record_name, "made");
    r.function_type = 1;
    std::vector<float> x = Ramp(kBig), y = Ramp(kBig, 3.0f);
    TML_AFU_record_data_point_s p {kBig, x.data(), y.data(), nullptr};
    TML_AFU_CopyRecordDataPoint(&p, &r.data_points);
    const int status = TML_AFU_MANAGER_create_record(&r);
    TML_free_table_func_data(&r);
    return status;
}

const std::vector<Write>& Writes() {
    static const std::vector<Write> writes = {
        {"add", "store.afu", [](const std::string& d, const std::string&) { return AddBig(d + "/store.afu", "big"); }},
        {"save", "store.afu",
         [](const std::string& d, const std::string&) {
             TML_plova_header_s h = Header("a");
             std::vector<float> x = Ramp(kBig), y = Ramp(kBig, 5.0f);
             return TML_AFU_SaveRecord((d + "/store.afu").c_str(), 1, -1, 1, &h, x.data(), y.data(), kBig, 0, 0,
                                       true);
         }},
        {"delete", "store.afu",
         [](const std::string& d, const std::string&) { return TML_AFU_DeleteRecord((d + "/store.afu").c_str(), 2, -1); }},
        {"rename", "store.afu",
         [](const std::string& d, const std::string&) {
             return TML_AFU_RenameRecord((d + "/store.afu").c_str(), -1, "renamed", 1);
         }},
        {"copy", "target.afu",
         [](const std::string& d, const std::string& source) {
             return TML_AFU_CopyRecord(source.c_str(), 1, -1, (d + "/target.afu").c_str(), -1);
         }},
        {"create", "new.afu", [](const std::string& d, const std::string&) {
             return TML_AFU_CreateEmptyAfu((d + "/new.afu").c_str());
         }},
        {"manager create", "made.afu",
         [](const std::string& d, const std::string&) { return ManagerCreate(d + "/made.afu"); }, true},
    };
    return writes;
}

// The state each write leaves when it succeeds, from a run on a disk with
// room.
struct Expected {
    std::string before, after;
};

Expected Reference(const Write& w, const std::string& dir, const std::string& source) {
    fs::create_directories(dir);
    SmallStore(dir);
    Expected e;
    e.before = State(dir + "/" + w.checked);
    EXPECT_EQ(w.run(dir, source), 0) << w.name;
    e.after = State(dir + "/" + w.checked);
    EXPECT_NE(e.before, e.after) << w.name;
    return e;
}

// Checks the state of the changed file after a write of `status`: the one
// before or the one after, in this process and in a new one.
// The state a write of `status` should leave, given the state `got`.
std::string Wanted(const Write& w, int status, const Expected& e, const std::string& got) {
    if (status != 0 && w.may_leave_empty && got.empty()) return got;
    return status == 0 ? e.after : e.before;
}

void ExpectBeforeOrAfter(const Write& w, const std::string& dir, int status, const Expected& e) {
    const std::string file = dir + "/" + w.checked;
    const std::string got = State(file);
    const std::string want = Wanted(w, status, e, got);
    EXPECT_EQ(got, want);
    EXPECT_EQ(InChild([&] { return State(file); }), want);
    // A write that failed leaves no new file behind (nor a temporary one).
    if (status != 0 && e.before == "missing" && !w.may_leave_empty) {
        EXPECT_EQ(Names(dir, w.checked), std::set<std::string>());
    }
}

TEST(StoreFullDisk, EveryWriteOnANearlyFullDiskLeavesTheStoreAsBeforeOrAfter) {
    TempDir dir;
    SmallDisk disk(dir / "disk", 3 << 20);
    if (!disk.mounted) GTEST_SKIP() << disk.why;
    const std::string source = dir / "source.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(source.c_str()), 0);
    ASSERT_EQ(AddBig(source, "big"), 0);
    const std::size_t kFree[] = {0, 4 << 10, 100 << 10, 150 << 10, 200 << 10, 250 << 10, 300 << 10, 900 << 10};
    fs::create_directories(dir / "small");
    const std::string small = State(SmallStore(dir / "small"));
    for (const Write& w : Writes()) {
        const Expected e = Reference(w, dir / (std::string("reference-") + w.name), source);
        for (std::size_t free_bytes : kFree) {
            SCOPED_TRACE(std::string(w.name) + " with " + std::to_string(free_bytes) + " bytes free");
            disk.Clear();
            const std::string f = SmallStore(disk.path);
            disk.LeaveFree(free_bytes);
            const int status = w.run(disk.path, source);
            EXPECT_TRUE(status == 0 || status == TML_PLOVA_DiskFull) << status;
            ExpectBeforeOrAfter(w, disk.path, status, e);
            // The store that was not written reads as it was, too.
            if (std::string(w.checked) != "store.afu") {
                EXPECT_EQ(State(f), small);
            }
            disk.MakeRoom();
            ExpectBeforeOrAfter(w, disk.path, status, e);
            const std::string checked = disk / w.checked;
            if (fs::exists(checked)) {
                EXPECT_EQ(AddReal(checked, "late"), 0);
                EXPECT_EQ(plova::testing::IntegrityCheck(checked), "ok");
            }
        }
    }
}

TEST(StoreFullDisk, EveryWriteUnderAFileSizeLimitLeavesTheStoreAsBeforeOrAfter) {
    TempDir dir;
    const std::string source = dir / "source.afu";
    ASSERT_EQ(TML_AFU_CreateEmptyAfu(source.c_str()), 0);
    ASSERT_EQ(AddBig(source, "big"), 0);
    const rlim_t kLimits[] = {4 << 10, 100 << 10, 300 << 10, 900 << 10};
    for (const Write& w : Writes()) {
        const Expected e = Reference(w, dir / (std::string("reference-") + w.name), source);
        for (rlim_t limit : kLimits) {
            SCOPED_TRACE(std::string(w.name) + " with files limited to " + std::to_string(limit) + " bytes");
            const std::string d = dir / "limited";
            fs::remove_all(d);
            fs::create_directories(d);
            SmallStore(d);
            // The write and a read in a process with the limit.
            const std::string got = InChild([&] {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit r {limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &r) != 0) return std::string("no limit");
                const int status = w.run(d, source);
                return std::to_string(status) + "\n" + State(d + "/" + w.checked);
            });
            const std::string::size_type nl = got.find('\n');
            ASSERT_NE(nl, std::string::npos) << got;
            const int status = std::stoi(got.substr(0, nl));
            EXPECT_TRUE(status == 0 || status == TML_PLOVA_DiskFull) << status;
            EXPECT_EQ(got.substr(nl + 1), Wanted(w, status, e, got.substr(nl + 1)));
            ExpectBeforeOrAfter(w, d, status, e);
        }
    }
}


TEST(StoreFullDisk, AStoreWithALogOnAReadOnlyFileSystemIsReadAndNeverWritten) {
    TempDir dir;
    SmallDisk disk(dir / "disk", 4 << 20);
    if (!disk.mounted) GTEST_SKIP() << disk.why;
    const std::string f = SmallStore(disk.path);
    // A writer that ends without closing leaves its records in the log.
    EXPECT_EQ(InChild([&] {
                  int handle = -1;
                  if (TML_AFU_Open(&handle, f.c_str()) != 0) return std::string("open failed");
                  if (AddReal(f, "logged", 300, 4.0f, handle) != 0) return std::string("add failed");
                  return std::string();
              }),
              "");
    ASSERT_GT(fs::file_size(f + "-wal"), 0u);
    const auto files = FileDigests(disk.path);
    ASSERT_EQ(::mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    // Reads give every record, the logged one too, or a status: never other
    // content.
    const std::string got = State(f);
    if (got.find(':') == std::string::npos) {
        EXPECT_NE(got.find("logged"), std::string::npos) << got;
        EXPECT_EQ(InChild([&] { return State(f); }), got);
    }
    EXPECT_EQ(AddReal(f, "late"), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_RenameRecord(f.c_str(), -1, "renamed", 1), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_DeleteRecord(f.c_str(), 1, -1), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_CreateEmptyAfu((disk / "new.afu").c_str()), TML_PLOVA_NotWritable);
    EXPECT_EQ(TML_AFU_CopyRecord(f.c_str(), 1, -1, (disk / "target.afu").c_str(), -1), TML_PLOVA_NotWritable);
    EXPECT_EQ(FileDigests(disk.path), files);
    ASSERT_EQ(::mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    const std::string after = State(f);
    EXPECT_NE(after.find("logged"), std::string::npos) << after;
    if (got.find(':') == std::string::npos) {
        EXPECT_EQ(after, got);
    }
    EXPECT_EQ(plova::testing::IntegrityCheck(f), "ok");
}

}  // namespace
