// tavik-pack: lists, tests, extracts and creates the RAR 2.0 archives a built screensaver
// carries, and appends such an archive to a program. Archives given to list, test and extract
// may also be programs with an archive appended. Extraction writes only below its target
// folder: stored names that are absolute, carry a drive letter or climb with ".." are refused,
// and no symbolic link on the way is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "packed/PackedArchive.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Paths.h"

namespace {

struct TCommand {
    const char* name;
    const char* usage;
    const char* help;
    // The arguments come without the command's own name. A result of 0 or 1 becomes the exit
    // status as it is; a negative one says that the arguments do not fit, and main then prints the
    // usage line and exits with 2.
    int (*run)(const std::vector<std::string>& args);
};

// Declared ahead of the table, which stores their addresses before the bodies appear.
int List(const std::vector<std::string>& args);
int Test(const std::vector<std::string>& args);
int Extract(const std::vector<std::string>& args);
int Create(const std::vector<std::string>& args);
int Append(const std::vector<std::string>& args);

// Lookup, the usage list and the help texts are all driven by this table, so a new command needs a
// row here and a declaration above, and no change in main.
const TCommand kCommands[] = {
    {"list", "list ARCHIVE",
     "Lists every member: unpacked and packed size, date, CRC-32, method, version and name.\n"
     "ARCHIVE is a RAR archive or a program with an archive appended.",
     List},
    {"test", "test ARCHIVE",
     "Unpacks every member in memory and checks it against its CRC-32, and checks every\n"
     "header's own CRC. Exits with 1 when anything fails.",
     Test},
    {"extract", "extract ARCHIVE FOLDER [MEMBER]",
     "Extracts every member, or the one MEMBER names, below FOLDER (made when missing).\n"
     "MEMBER is matched the way the engine looks files up: \"\\\" and \"/\" alike, letter case\n"
     "ignored. Stored names that are absolute, carry a drive letter or contain \"..\" are\n"
     "refused, and nothing is written through a symbolic link. Exits with 1 when a member\n"
     "could not be extracted.",
     Extract},
    {"create", "create [--pack|--solid] ARCHIVE FOLDER...",
     "Writes a RAR 2.0 archive holding each FOLDER under its own name (\"create data.rar\n"
     "Data\" stores \"Data\\cfg\\settings.txt\"), directories included, in name order.\n"
     "Members are stored; with --pack each is packed on its own (stored when that does not\n"
     "make it smaller); with --solid they are packed as one solid stream. Symbolic links and\n"
     "special files are skipped with a note.",
     Create},
    {"append", "append PROGRAM ARCHIVE OUTPUT",
     "Writes OUTPUT as a copy of PROGRAM with ARCHIVE appended behind a trailer, so that the\n"
     "program finds it as its packed data (id 455). An archive PROGRAM already carries is\n"
     "replaced. OUTPUT keeps PROGRAM's permissions.",
     Append},
};

// Compares the exact spelling, letter case included. The result points into the static table, so
// it stays valid for the whole run; nullptr stands for an unknown name.
const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong, so that usage errors stay out of piped results.
void PrintUsage(FILE* to) {
    fprintf(to, "Usage: tavik-pack COMMAND ARGUMENTS\n\nCommands:\n");
    for (const TCommand& c : kCommands) fprintf(to, "  tavik-pack %s\n", c.usage);
    fprintf(to, "\n\"tavik-pack help COMMAND\" or \"tavik-pack COMMAND --help\" explains one command.\n");
}

void PrintCommandHelp(const TCommand& c) { printf("Usage: tavik-pack %s\n\n%s\n", c.usage, c.help); }

// The system's reason when the file itself cannot be read; empty when it can.
std::string FileProblem(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    struct stat st {};
    // Opening a folder read-only succeeds, so the open above does not catch that case and the file
    // type has to be looked at as well.
    bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    return folder ? "is a folder" : "";
}

// Reports its own failure, so callers just return 1. FileProblem runs only after the read has
// failed; it separates a file the system will not open from one that opens but holds no archive.
bool ReadArchiveBytes(const std::string& path, std::vector<uint8_t>& image) {
    if (ReadPackedImageFile(path.c_str(), kPackedDataId, image)) return true;
    std::string problem = FileProblem(path);
    if (!problem.empty()) fprintf(stderr, "tavik-pack: %s: %s\n", path.c_str(), problem.c_str());
    else fprintf(stderr, "tavik-pack: %s is neither an archive nor a program with an archive\n", path.c_str());
    return false;
}

// Names the member after which a walk over a damaged archive stopped.
void SayDamaged(const std::string& path, const std::string& lastGood) {
    // An empty lastGood means that the walk stopped before the visitor saw a member, so there is
    // no name to report.
    if (lastGood.empty())
        fprintf(stderr, "tavik-pack: %s is damaged or not a RAR 2.0 archive: its first member cannot be read\n",
                path.c_str());
    else
        fprintf(stderr, "tavik-pack: %s is damaged: the member after %s cannot be read\n", path.c_str(),
                lastGood.c_str());
}

// The archive is built from the buffer of image. Callers keep both side by side and leave the
// vector alone while the archive is in use, since resizing it could move the bytes.
bool LoadImage(const std::string& path, std::vector<uint8_t>& image, PackedArchive& archive) {
    if (!ReadArchiveBytes(path, image)) return false;
    archive = MakePackedArchive(image.data(), image.size());
    return true;
}

// Unpacks the DOS layout: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute
// and 5 of two-second steps, which are left out here. 0x282163c0 gives year 20, month 1, day 1,
// hour 12, minute 30 and so "2000-01-01 12:30". Fields are printed unchecked, so a zero time shows
// month and day as 00.
std::string DosTimeText(uint32_t t) {
    char buf[32];
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", 1980 + (t >> 25), (t >> 21) & 15, (t >> 16) & 31,
             (t >> 11) & 31, (t >> 5) & 63);
    return buf;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return -1;
    std::vector<uint8_t> image;
    PackedArchive archive;
    if (!LoadImage(args[0], image, archive)) return 1;
    std::vector<PackedFileEntry> list;
    int count = ListPackedFiles(archive, list);
    if (count == 0 && archive.size > 0) {
        // An empty archive lists nothing too; tell it apart from a broken one.
        std::string lastGood;
        // The walk is run just for its return value: true when it reached the end, which with no
        // members listed means an empty archive, and false when it had to stop.
        bool empty = VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>&,
                                                     bool) { lastGood = e.name; });
        if (!empty) {
            SayDamaged(args[0], lastGood);
            return 1;
        }
    }
    printf("%10s %10s  %-16s  %-8s  %-4s %3s  %s\n", "Size", "Packed", "Date", "CRC-32", "Meth", "Ver", "Name");
    // Sizes are 32-bit values, so their sum needs more room: two members of 3 GB already pass the
    // 4 GB limit.
    uint64_t total = 0;
    for (const PackedFileEntry& e : list) {
        // Both branches fill the same 21 columns, so the fields printed after them line up for
        // folders and files.
        if (e.IsDirectory())
            printf("%10s %10s", "<DIR>", "");
        else
            printf("%10u %10u", e.unp_size, e.pack_size);
        printf("  %-16s  %08x  0x%02x %3u  %s\n", DosTimeText(e.file_time).c_str(), e.file_crc, e.method, e.unp_ver,
               e.name.c_str());
        total += e.unp_size;
    }
    printf("%d members, %llu bytes\n", count, static_cast<unsigned long long>(total));
    return 0;
}

int Test(const std::vector<std::string>& args) {
    if (args.size() != 1) return -1;
    std::vector<uint8_t> image;
    PackedArchive archive;
    if (!LoadImage(args[0], image, archive)) return 1;
    int failures = 0, members = 0;
    std::string lastGood;
    // The flag ok speaks for the member's data and head_crc_ok for its header. A member with both
    // wrong is shown as FAILED and counted once. Failures do not end the walk, so later members
    // are still tested.
    bool walked = VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>&, bool ok) {
        ++members;
        lastGood = e.name;
        const char* verdict = !ok ? "FAILED" : !e.head_crc_ok ? "HEADER CRC MISMATCH" : "OK";
        if (!ok || !e.head_crc_ok) ++failures;
        printf("%-6s %s\n", verdict, e.name.c_str());
    });
    // A walk that stopped early has not seen the whole archive, so the summary is left out and the
    // result is 1 even if the members before the break were fine.
    if (!walked) {
        SayDamaged(args[0], lastGood);
        return 1;
    }
    printf("%d members, %d failed\n", members, failures);
    return failures ? 1 : 0;
}

// Opens (making it when missing) one folder below dirFd without following a link.
int OpenChildFolder(int dirFd, const std::string& name) {
    // EEXIST is accepted because the folder may be there from an earlier member or run. The entry
    // could also be a file or a link; the open below settles that, as O_DIRECTORY and O_NOFOLLOW
    // make it fail for both. The caller closes the returned descriptor; -1 reports failure.
    if (mkdirat(dirFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes one member below rootFd. relative is a checked path with "/" separators.
bool WriteBelow(int rootFd, const std::string& relative, const PackedFileEntry& e, const std::vector<uint8_t>& data,
                std::string& error) {
    std::vector<std::string> parts;
    // "Data/cfg/settings.txt" is cut at starts 0, 5 and 9 into three parts; start then becomes 22,
    // past the size of 21, and the loop ends. Because of the <= even an empty path yields one
    // part, so parts.size() - 1 and parts.back() below have something to work on.
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    // For a directory entry the whole path consists of folders to make; for a file the last part
    // is the file's name and is handled separately.
    size_t folders = e.IsDirectory() ? parts.size() : parts.size() - 1;
    // The walk closes each descriptor it leaves. Starting from a duplicate keeps rootFd itself
    // open for the members that follow.
    int dirFd = dup(rootFd);
    // Goes down one name at a time, each opened relative to the folder before it. O_NOFOLLOW
    // guards only the last name of a path, so opening "a/b/c" in one call would still follow a
    // link at a or b.
    for (size_t i = 0; i < folders && dirFd >= 0; ++i) {
        int next = OpenChildFolder(dirFd, parts[i]);
        close(dirFd);
        dirFd = next;
    }
    // Nothing is left to close here: the loop has already closed the parent of the folder that
    // failed.
    if (dirFd < 0) {
        error = "a folder on its path is a file or a symbolic link, or cannot be made";
        return false;
    }
    bool ok = true;
    if (!e.IsDirectory()) {
        const std::string& leaf = parts.back();
        // Replace whatever is there (a link is removed, never followed).
        if (unlinkat(dirFd, leaf.c_str(), 0) != 0 && errno != ENOENT) {
            // A missing entry (ENOENT) is the normal case and no error. With flags 0 unlinkat does
            // not remove folders, so a file member whose name is taken by a folder ends here and
            // the folder stays.
            error = "cannot replace the existing entry";
            ok = false;
        }
        // O_EXCL makes the open fail if an entry has appeared under this name since the removal,
        // so the data goes only into a file created by this call.
        int fd = ok ? openat(dirFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
        if (ok && fd < 0) {
            error = std::string("cannot create it: ") + strerror(errno);
            ok = false;
        }
        size_t done = 0;
        // write may take fewer bytes than it was offered, so the loop goes on from done until all
        // are written. A member without data skips the loop and leaves an empty file.
        while (ok && done < data.size()) {
            ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n <= 0) {
                error = "write failed";
                ok = false;
            } else {
                done += static_cast<size_t>(n);
            }
        }
        // Reached after a failed write too, so that the descriptor is closed on that path as well.
        // The time is set after the last write, because writing would move the modification time
        // to now again.
        if (fd >= 0) {
            // The stored DOS time is local time.
            uint32_t t = e.file_time;
            struct tm tm {};
            // struct tm counts years from 1900 and DOS from 1980, hence the 80: a stored 20
            // becomes 100, the year 2000. Months are stored from 1 but counted from 0 in struct
            // tm.
            tm.tm_year = static_cast<int>(t >> 25) + 80;
            tm.tm_mon = static_cast<int>((t >> 21) & 15) - 1;
            tm.tm_mday = static_cast<int>((t >> 16) & 31);
            tm.tm_hour = static_cast<int>((t >> 11) & 31);
            tm.tm_min = static_cast<int>((t >> 5) & 63);
            // The low five bits count steps of two seconds, so a stored 29 means 58.
            tm.tm_sec = static_cast<int>(t & 31) * 2;
            // A negative value lets mktime work out whether daylight saving time applied on that
            // date; the archive does not record it.
            tm.tm_isdst = -1;
            time_t when = mktime(&tm);
            // When mktime cannot express the date, the file keeps the time of its writing. The
            // result of futimens is not looked at either: a member whose data is written counts as
            // written even if its time could not be set.
            if (when != static_cast<time_t>(-1)) {
                struct timespec times[2] = {{when, 0}, {when, 0}};
                futimens(fd, times);
            }
            // Some file systems report a write error only on close, so its result counts too. The
            // close comes first in the condition and so runs in both cases; an earlier error keeps
            // its own message.
            if (close(fd) != 0 && ok) {
                error = "write failed";
                ok = false;
            }
        }
    }
    close(dirFd);
    return ok;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3) return -1;
    std::vector<uint8_t> image;
    PackedArchive archive;
    if (!LoadImage(args[0], image, archive)) return 1;
    // The one member asked for is found before anything is made: a wrong name leaves no folder.
    std::vector<PackedFileEntry> list;
    size_t index = 0;
    if (args.size() == 3) {
        ListPackedFiles(archive, list);
        // The list size serves as "not found". With 5 members index starts at 5; a match at 2 sets
        // it to 2, which also ends the loop, so the first of several equal names wins. Directory
        // entries are passed over.
        index = list.size();
        for (size_t i = 0; i < list.size() && index == list.size(); ++i)
            if (!list[i].IsDirectory() && PackedNameMatches(args[2].c_str(), list[i].name.data(), list[i].name.size()))
                index = i;
        if (index == list.size()) {
            fprintf(stderr, "tavik-pack: %s has no member %s\n", args[0].c_str(), args[2].c_str());
            return 1;
        }
    }
    std::error_code ec;
    // The error code overload does not throw, and its result is not needed: if the folder could
    // not be made, the open below fails and reports the reason.
    std::filesystem::create_directories(args[1], ec);
    // Without O_NOFOLLOW, since the target is the user's own choice and may be a link to a folder.
    // Links are refused only for the names below it.
    int rootFd = open(args[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        fprintf(stderr, "tavik-pack: cannot open the folder %s: %s\n", args[1].c_str(), strerror(errno));
        return 1;
    }
    int failures = 0, written = 0;
    // Handles one member for both ways of extracting and counts it exactly once, as written or
    // failed. The name is checked first, because WriteBelow relies on the checked relative path
    // that SafePackedMemberPath fills in.
    auto store = [&](const PackedFileEntry& e, const std::vector<uint8_t>& data, bool ok) {
        std::string relative, error;
        if (!SafePackedMemberPath(e.name, relative)) {
            fprintf(stderr, "tavik-pack: refused unsafe name %s\n", e.name.c_str());
            ++failures;
        } else if (!ok) {
            fprintf(stderr, "tavik-pack: %s cannot be unpacked (damaged, unsupported or CRC mismatch)\n", e.name.c_str());
            ++failures;
        } else if (!WriteBelow(rootFd, relative, e, data, error)) {
            fprintf(stderr, "tavik-pack: %s not written: %s\n", relative.c_str(), error.c_str());
            ++failures;
        } else {
            ++written;
        }
    };
    // Stays true when a single member is asked for, as no walk takes place then.
    bool walked = true;
    std::string lastGood;
    if (args.size() == 3) {
        std::vector<uint8_t> data;
        // index is a position in the list from ListPackedFiles, so the listing and the extraction
        // have to number members alike, directories included.
        bool ok = ExtractPackedMember(data, index, archive);
        store(list[index], data, ok);
    } else {
        // A member that fails is counted and the walk goes on. If the archive itself breaks off,
        // the members written up to then stay on disk and the result is 1.
        walked = VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>& data,
                                                 bool ok) {
            store(e, data, ok);
            lastGood = e.name;
        });
    }
    close(rootFd);
    if (!walked) {
        SayDamaged(args[0], lastGood);
        return 1;
    }
    printf("%d written, %d failed\n", written, failures);
    return failures ? 1 : 0;
}

int Create(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    TRarPacking packing = TRarPacking::Store;
    // The packing option is taken only as the first argument. Anywhere later it reaches the check
    // below and is refused as unknown.
    if (!args.empty() && (args[0] == "--pack" || args[0] == "--solid")) {
        packing = args[0] == "--pack" ? TRarPacking::Compress : TRarPacking::Solid;
        args.erase(args.begin());
    }
    if (args.size() < 2) return -1;
    // A lone "-" passes as a name. A path that really starts with a dash has to be written as
    // "./-name".
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "tavik-pack: create: unknown option %s\n", a.c_str());
            return -1;
        }
    TRarWriter writer(packing);
    for (size_t i = 1; i < args.size(); ++i) {
        std::filesystem::path folder(args[i]);
        // Works on the text of the path alone, without looking at the disk: "out/./Data" gives
        // "Data".
        std::string stored = folder.lexically_normal().filename().string();
        // A trailing slash leaves the file name empty: "out/Data/" has to step up to "out/Data" to
        // yield "Data". The root folder "/" is still empty after this and is refused below.
        if (stored.empty()) stored = folder.lexically_normal().parent_path().filename().string();
        std::string error;
        std::vector<std::string> skipped;
        if (stored.empty() || stored == "." || stored == "..") {
            fprintf(stderr, "tavik-pack: name the folder itself, not %s\n", args[i].c_str());
            return 1;
        }
        // A folder that cannot be added ends the command before anything is written, so an
        // existing ARCHIVE stays as it was. Skipped entries are only noted and do not change the
        // exit status.
        if (!writer.AddFolder(args[i].c_str(), stored.c_str(), &error, &skipped)) {
            fprintf(stderr, "tavik-pack: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& s : skipped) fprintf(stderr, "tavik-pack: skipped %s (not a file or folder)\n", s.c_str());
    }
    const std::vector<uint8_t>& bytes = writer.Finish();
    if (!WriteFileAtomic(args[0].c_str(), bytes.data(), bytes.size())) {
        fprintf(stderr, "tavik-pack: cannot write %s\n", args[0].c_str());
        return 1;
    }
    printf("%zu members, %zu bytes (%llu unpacked)\n", writer.MemberCount(), bytes.size(),
           static_cast<unsigned long long>(writer.UnpackedBytes()));
    return 0;
}

int Append(const std::vector<std::string>& args) {
    if (args.size() != 3) return -1;
    std::vector<uint8_t> archive;
    if (!ReadArchiveBytes(args[1], archive)) return 1;
    // Only an archive that lists and checks cleanly goes into a program: a program that carries
    // a damaged one fails later, far from the cause.
    PackedArchive view = MakePackedArchive(archive.data(), archive.size());
    std::string lastGood, bad;
    bool walked = VisitPackedMembers(view, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>&, bool ok) {
        // Keeps the first failing name but lets the walk finish, so that damage further on is
        // still noticed. That check comes first below and outweighs a failed member.
        if ((!ok || !e.head_crc_ok) && bad.empty()) bad = e.name;
        lastGood = e.name;
    });
    if (!walked) {
        SayDamaged(args[1], lastGood);
        fprintf(stderr, "tavik-pack: nothing appended\n");
        return 1;
    }
    if (!bad.empty()) {
        fprintf(stderr, "tavik-pack: %s: member %s fails its check; nothing appended\n", args[1].c_str(), bad.c_str());
        return 1;
    }
    std::string error;
    if (!AppendPackedPayload(args[0].c_str(), archive, args[2].c_str(), kPackedDataId, &error)) {
        fprintf(stderr, "tavik-pack: %s\n", error.c_str());
        return 1;
    }
    printf("%s: %zu archive bytes appended\n", args[2].c_str(), archive.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    // The word "help" is understood only in first place. Asking for help succeeds with 0, whereas
    // an empty command line gets the same list on stderr and 2.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2) {
            if (const TCommand* c = FindCommand(args[1])) {
                PrintCommandHelp(*c);
                return 0;
            }
            fprintf(stderr, "tavik-pack: no command %s to explain\n\n", args[1].c_str());
            PrintUsage(stderr);
            return 2;
        }
        PrintUsage(stdout);
        return 0;
    }
    const TCommand* command = FindCommand(args[0]);
    if (!command) {
        fprintf(stderr, "tavik-pack: unknown command %s\n\n", args[0].c_str());
        PrintUsage(stderr);
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Looked for at any position and before the command runs, so adding --help to a complete
    // command line explains it without touching a file.
    for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {
            PrintCommandHelp(*command);
            return 0;
        }
    int rc = command->run(rest);
    if (rc < 0) {
        fprintf(stderr, "Usage: tavik-pack %s\n", command->usage);
        return 2;
    }
    return rc;
}
