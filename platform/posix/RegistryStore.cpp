// RegistryStore.cpp - the hive tree, its text format, and atomic file replacement.
#include "platform/posix/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/posix/CaseFold.h"
#include "platform/posix/UserOwned.h"

namespace win32 {
namespace {

// The exact first line that Parse demands and Serialize writes; any other first line makes the
// whole text count as not a store file.
constexpr const char* FILE_HEADER = "orvo-registry 1";
constexpr const char* HEX_DIGITS = "0123456789abcdef";

// Reads one line at a time from a byte range; never looks past its end.
class LineReader {
public:
    explicit LineReader(std::string_view text) : mText(text) {}

    // Hands out the next line without its '\n' and moves past the newline. A text ending in '\n'
    // yields no extra empty line, since the position then equals the size. For "a\nb" the calls
    // give "a", then "b", then false.
    bool Next(std::string_view& line) {
        if (mPos >= mText.size()) return false;
        const size_t end = mText.find('\n', mPos);
        const size_t stop = end == std::string_view::npos ? mText.size() : end;
        line = mText.substr(mPos, stop - mPos);
        mPos = stop + 1;
        ++mLine;
        return true;
    }
    // Counts the lines handed out so far, so after a failing line it holds that line's number for
    // Parse's message.
    size_t LineNumber() const { return mLine; }

private:
    std::string_view mText;
    size_t mPos = 0;
    size_t mLine = 0;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Escape on the text between the quotes: each %XX becomes one byte and a bare '"' is
// refused. The length check runs before each byte is added, so exactly maxLength bytes are
// accepted. A '%' with fewer than two characters after it, as in "ab%4", fails rather than reading
// past the end.
bool Unescape(std::string_view text, std::string& out, size_t maxLength) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (out.size() >= maxLength) return false;
        const char c = text[i];
        if (c == '"') return false;
        if (c != '%') {
            out += c;
            continue;
        }
        if (text.size() - i < 3) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// "-" means no data. Otherwise the text must be an even number of hex digits making at most
// REGISTRY_MAX_VALUE_SIZE bytes, and the size is checked before anything is reserved. "0aFF" gives
// {0x0a, 0xff}.
bool HexBytes(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text == "-") return true;
    if (text.size() % 2 != 0 || text.size() / 2 > REGISTRY_MAX_VALUE_SIZE) return false;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(uint8_t(high * 16 + low));
    }
    return true;
}

// Takes space-separated fields off the front of one line.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : mRest(line) {}

    // Takes the text up to the next space. Two spaces in a row, or a trailing space, give an empty
    // word and false, so fields must be separated by exactly one space.
    bool Word(std::string_view& out) {
        const size_t space = mRest.find(' ');
        out = mRest.substr(0, space);
        mRest = space == std::string_view::npos ? std::string_view() : mRest.substr(space + 1);
        return !out.empty();
    }
    // A quoted field is one word, so a name can hold a space only because Escape writes it as %20.
    bool Quoted(std::string& out, size_t maxLength) {
        std::string_view word;
        if (!Word(word) || word.size() < 2 || word.front() != '"' || word.back() != '"') return false;
        return Unescape(word.substr(1, word.size() - 2), out, maxLength);
    }
    bool AtEnd() const { return mRest.empty(); }

private:
    std::string_view mRest;
};

// At most 10 digits keeps the 64-bit sum from overflowing (9999999999 fits), and the range check
// then refuses anything above 4294967295. Signs and empty text fail; leading zeros are accepted.
bool ParseType(std::string_view text, uint32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFu) return false;
    out = uint32_t(value);
    return true;
}

// Keeps printable ASCII except '"', '%' and space, and writes every other byte as %XX in
// uppercase; "a b%" becomes "a%20b%25".
std::string Escape(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && c != '"' && c != '%' && c != ' ') {
            out += c;
        } else {
            out += '%';
            out += "0123456789ABCDEF"[byte >> 4];
            out += "0123456789ABCDEF"[byte & 15];
        }
    }
    return out + "\"";
}

// Writes the key's line, then its values in stored order, then each subkey depth first, so parents
// always come before children as Parse requires. The root has the empty path, so its children get
// bare names and deeper keys get names joined by '\'.
void SerializeKey(const RegistryKey& key, const std::string& path, std::string& out) {
    out += "key " + Escape(path) + "\n";
    for (const RegistryValue& value : key.values) {
        out += "value " + Escape(value.name) + " " + std::to_string(value.type) + " ";
        // Empty data is written as '-' because an empty field could not be read back.
        if (value.data.empty()) out += '-';
        for (uint8_t byte : value.data) {
            out += HEX_DIGITS[byte >> 4];
            out += HEX_DIGITS[byte & 15];
        }
        out += '\n';
    }
    for (const auto& subkey : key.subkeys) {
        SerializeKey(*subkey, path.empty() ? subkey->name : path + "\\" + subkey->name, out);
    }
}

// Creates the key named by a stored path, checking each name against the limits.
RegistryKey* KeyForPath(RegistryKey& root, const std::string& path) {
    // Walks the path name by name, making each missing key through AddSubkey. AddSubkey returns
    // any existing key, so a path listed twice reopens the same key. "a\b" reaches depth 2; an
    // empty piece, such as a doubled or trailing '\', fails the whole line.
    RegistryKey* key = &root;
    if (path.empty()) return key;
    size_t start = 0, depth = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (name.empty() || name.size() > REGISTRY_MAX_NAME || name == "." || name == "..") return nullptr;
        if (++depth > REGISTRY_MAX_DEPTH) return nullptr;
        key = &key->AddSubkey(name);
        if (slash == std::string::npos) return key;
        start = slash + 1;
    }
}

// Handles one line between the header and "end"; current is the key that the following value lines
// belong to.
bool ParseLine(std::string_view line, RegistryKey& root, RegistryKey*& current, std::string& why) {
    FieldReader fields(line);
    std::string_view kind;
    fields.Word(kind);
    if (kind == "key") {
        std::string path;
        // The longest path the registry calls accept: the deepest key of longest names
        // with a separator between each two.
        constexpr size_t longestPath = REGISTRY_MAX_NAME * REGISTRY_MAX_DEPTH + REGISTRY_MAX_DEPTH - 1;
        // With these limits longestPath is 255 * 512 + 511 = 131071 bytes; a longer path fails
        // before KeyForPath runs.
        if (!fields.Quoted(path, longestPath) || !fields.AtEnd()) {
            why = "bad key line";
            return false;
        }
        current = KeyForPath(root, path);
        if (current == nullptr) why = "bad key path";
        return current != nullptr;
    }
    if (kind == "value") {
        std::string name;
        std::string_view typeText, dataText;
        uint32_t type = 0;
        std::vector<uint8_t> data;
        if (current == nullptr) {
            why = "value before any key";
            return false;
        }
        // The fields must come in the order name, type, data, with nothing after them; an extra
        // field fails the line even when the data is valid hex.
        if (!fields.Quoted(name, REGISTRY_MAX_VALUE_NAME) || !fields.Word(typeText) ||
            !ParseType(typeText, type) || !fields.Word(dataText) || !fields.AtEnd() ||
            !HexBytes(dataText, data)) {
            why = "bad value line";
            return false;
        }
        // A value name seen twice in one key keeps its first place and first spelling but takes
        // the later type and data.
        current->SetValue(name, type, std::move(data));
        return true;
    }
    why = "unknown line";
    return false;
}

// "/a/b.reg" gives "/a", "/b.reg" gives "/", and "b.reg" gives ".".
std::string FolderOf(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : filePath.substr(0, slash);
}

// Makes every missing folder of the path, owner-only; true when the folder is there.
bool MakeFolders(const std::string& folder) {
    // Success also needs stat to find a directory at the path, so a file standing there counts as
    // failure.
    if (!platform::detail::MakeOwnerOnlyFolders(folder)) return false;
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Empty when the folder is the user's own and no other user may write to it (a link in
// its place must be the user's own too), or when it does not exist; otherwise why not.
std::string FolderDistrust(const std::string& folder) {
    struct stat own, target;
    if (lstat(folder.c_str(), &own) != 0) return "";
    std::string why;
    if (S_ISLNK(own.st_mode)) {
        why = platform::detail::WhyNotUsersOwn(own, getuid(), 0);
        if (!why.empty()) return "the link " + folder + " " + why;
        // A link whose target is missing is treated like a missing folder.
        if (stat(folder.c_str(), &target) != 0) return "";
        own = target;
    }
    why = platform::detail::WhyNotUsersOwn(own, getuid(), platform::detail::WRITABLE_BY_OTHERS);
    return why.empty() ? "" : "the folder " + folder + " " + why;
}

// Keeps writing until every byte is out, since write may take only part. EINTR retries, and a zero
// return counts as failure so the loop cannot spin.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += size_t(written);
    }
    return true;
}

// Reads in 64 KiB chunks and fails as soon as the total would pass limit, so a file of exactly
// limit bytes is still read.
bool ReadAll(int fd, std::string& out, size_t limit) {
    out.clear();
    char chunk[65536];
    while (true) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (out.size() + size_t(got) > limit) return false;
        out.append(chunk, size_t(got));
    }
}

}  // namespace

namespace {

// The key for both index maps: each byte goes through LowerAscii, so names differing only in ASCII
// letter case share one entry.
std::string Folded(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// Shared by every store in the process and raised at each Load call before any check, so untrusted
// and failed loads count too.
std::atomic<uint64_t> gLoadCount{0};

int64_t Nanoseconds(const timespec& time) { return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; }

// Sets exists, so a stamp of a real file never equals the all-default stamp of a missing one.
FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.modifiedNs = Nanoseconds(info.st_mtim);
    stamp.changedNs = Nanoseconds(info.st_ctim);
    return stamp;
}

// Some file systems keep whole seconds; a change in place within this long of the last
// one may leave the stamp as it was.
constexpr int64_t RECENT_CHANGE_NS = int64_t(2) * 1000000000;

}  // namespace

RegistryKey* RegistryKey::FindSubkey(const std::string& keyName) const {
    auto found = subkeyIndex.find(Folded(keyName));
    return found == subkeyIndex.end() ? nullptr : found->second;
}

// Returns an existing subkey under any case spelling and keeps its first spelling. The index holds
// a raw pointer, which stays valid when the vector grows because each key lives in its own
// unique_ptr.
RegistryKey& RegistryKey::AddSubkey(const std::string& keyName) {
    if (RegistryKey* existing = FindSubkey(keyName)) return *existing;
    auto key = std::make_unique<RegistryKey>();
    key->name = keyName;
    RegistryKey* added = key.get();
    // Stored files list keys in order, so reading one appends at the end.
    auto position = subkeys.end();
    // A binary search is needed only when the new name does not sort after the last one. With "a"
    // and "c" present, "d" is appended, while "b" finds the place of "c" and goes before it.
    if (!subkeys.empty() && !LessIgnoringCase(subkeys.back()->name, keyName)) {
        position = std::lower_bound(subkeys.begin(), subkeys.end(), keyName,
                                    [](const std::unique_ptr<RegistryKey>& k, const std::string& n) {
                                        return LessIgnoringCase(k->name, n);
                                    });
    }
    subkeys.insert(position, std::move(key));
    subkeyIndex.emplace(Folded(keyName), added);
    return *added;
}

// The index entry is erased first, so a missing name returns false without a scan. Erasing the
// unique_ptr destroys the whole subtree, and any pointer into it dangles.
bool RegistryKey::RemoveSubkey(const std::string& keyName) {
    if (subkeyIndex.erase(Folded(keyName)) == 0) return false;
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (SameNameIgnoringCase((*it)->name, keyName)) {
            subkeys.erase(it);
            break;
        }
    }
    return true;
}

// The pointer points into values and holds only until a later SetValue adds a value or RemoveValue
// runs.
RegistryValue* RegistryKey::FindValue(const std::string& valueName) {
    auto found = valueIndex.find(Folded(valueName));
    return found == valueIndex.end() ? nullptr : &values[found->second];
}

void RegistryKey::SetValue(const std::string& valueName, uint32_t type, std::vector<uint8_t> data) {
    RegistryValue* value = FindValue(valueName);
    if (value == nullptr) {
        valueIndex.emplace(Folded(valueName), values.size());
        values.push_back(RegistryValue{valueName, 0, {}});
        value = &values.back();
    }
    value->type = type;
    value->data = std::move(data);
}

// Erasing shifts every later value down one place, so the whole index is rebuilt, in time
// proportional to the key's values.
bool RegistryKey::RemoveValue(const std::string& valueName) {
    auto found = valueIndex.find(Folded(valueName));
    if (found == valueIndex.end()) return false;
    values.erase(values.begin() + std::ptrdiff_t(found->second));
    valueIndex.clear();
    for (size_t i = 0; i < values.size(); ++i) valueIndex.emplace(Folded(values[i].name), i);
    return true;
}

std::string RegistryStore::Serialize(const RegistryKey& root) {
    std::string out = std::string(FILE_HEADER) + "\n";
    SerializeKey(root, "", out);
    return out + "end\n";
}

bool RegistryStore::Parse(const std::string& text, RegistryKey& root, std::string& error) {
    // The root is reset at the start and again on each failure, so a false return leaves an empty
    // hive rather than part of the file.
    root = RegistryKey();
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line) || line != FILE_HEADER) {
        error = "not a registry store file (bad first line)";
        return false;
    }
    RegistryKey* current = nullptr;
    bool ended = false;
    while (lines.Next(line)) {
        std::string why;
        // Once "end" is seen, any further line, even an empty one, makes the text corrupt.
        if (ended) {
            why = "text after the end line";
        } else if (line == "end") {
            ended = true;
            continue;
        } else if (ParseLine(line, root, current, why)) {
            continue;
        }
        error = "line " + std::to_string(lines.LineNumber()) + ": " + why;
        root = RegistryKey();
        return false;
    }
    if (!ended) {
        error = "the file was cut short (no end line)";
        root = RegistryKey();
        return false;
    }
    return true;
}

RegistryStore::LoadResult RegistryStore::Load() {
    // Everything from the previous Load is cleared first, so every early return leaves an empty
    // hive, an empty stamp and only the new error.
    mRoot = RegistryKey();
    mError.clear();
    mLoadedStamp = FileStamp();
    ++gLoadCount;
    mError = FolderDistrust(FolderOf(mFilePath));
    if (!mError.empty()) return LoadResult::Untrusted;
    // O_NONBLOCK keeps the open from waiting when a FIFO stands in the file's place; fstat then
    // turns it away as not a regular file.
    const int fd = open(mFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file, or a path part that is not a folder, loads as an empty hive.
        if (errno == ENOENT || errno == ENOTDIR) return LoadResult::Loaded;
        mError = std::string("cannot open: ") + std::strerror(errno);
        return LoadResult::Unreadable;
    }
    struct stat info;
    std::string text;
    LoadResult result = LoadResult::Loaded;
    // The stamp comes from the open descriptor, so it describes the very file that is read, even
    // if the name is replaced meanwhile.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) mLoadedStamp = StampOf(info);
    if (!regular) {
        mError = "not a regular file";
        result = LoadResult::Unreadable;
    } else if (uint64_t(info.st_size) > REGISTRY_MAX_FILE_SIZE || !ReadAll(fd, text, REGISTRY_MAX_FILE_SIZE)) {
        mError = "cannot read it whole (too large or a read error)";
        result = LoadResult::Corrupt;
    } else if (!Parse(text, mRoot, mError)) {
        result = LoadResult::Corrupt;
    }
    close(fd);
    return result;
}

bool RegistryStore::Save() {
    const std::string folder = FolderOf(mFilePath);
    if (!MakeFolders(folder)) {
        mError = "cannot make the folder " + folder;
        return false;
    }
    // mkostemp fills in the six X characters. The file sits in the store's own folder, so the
    // rename stays within one file system.
    std::string temporary = mFilePath + ".tmp-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);  // made with mode 0600
    if (fd < 0) {
        mError = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return false;
    }
    // The data is synced before the rename so the name never points at bytes not yet on disk; the
    // steps stop at the first failure.
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, Serialize(mRoot)) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // On any failure the temporary file is removed and the old store is left as it was.
    if (!written || !closed || rename(temporary.c_str(), mFilePath.c_str()) != 0) {
        mError = std::string("cannot write the store: ") + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself becomes durable once the folder is synced.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not fail Save, since the new file is already in
    // place under its name.
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

// An flock lock belongs to the open file, so closing the descriptor releases it.
RegistryStore::~RegistryStore() {
    if (mLockFd >= 0) close(mLockFd);  // releases the lock
}

// Order matters: the folder is made and judged before the lock file is created in it, and
// temporaries are removed only once the lock is held.
bool RegistryStore::LockForUpdate() {
    const std::string folder = FolderOf(mFilePath);
    if (!MakeFolders(folder)) {
        mError = "cannot make the folder " + folder;
        return false;
    }
    mError = FolderDistrust(folder);
    mFolderUntrusted = !mError.empty();
    if (mFolderUntrusted) return false;
    mLockFd = open((mFilePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_EX waits until any holder in another process lets go.
    if (mLockFd < 0 || flock(mLockFd, LOCK_EX) != 0) {
        mError = std::string("cannot lock the store: ") + std::strerror(errno);
        return false;
    }
    RemoveStaleTemporaries(folder);
    return true;
}

// Under the lock no other writer is between its temporary file and its rename, so a
// temporary file still lying there was left by a writer that stopped.
void RegistryStore::RemoveStaleTemporaries(const std::string& folder) {
    // For "/h/user.reg" the prefix is "user.reg.tmp-", which matches the names Save makes but not
    // the temporaries of other stores in the folder.
    const size_t slash = mFilePath.rfind('/');
    const std::string prefix = mFilePath.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

std::string RegistryStore::SetCorruptFileAside() {
    // Older copies move up one number (the last one drops off), so "<file>.corrupt" is
    // always the newest.
    const auto copyName = [this](int copy) {
        std::string name = mFilePath + ".corrupt";
        if (copy != 1) name.append(".").append(std::to_string(copy));
        return name;
    };
    // With 5 copies kept, the loop renames .corrupt.4 to .5, .3 to .4, .2 to .3 and .corrupt to
    // .corrupt.2. Each rename overwrites the next copy, so the old .corrupt.5 is lost; a missing
    // copy just makes its rename fail.
    for (int copy = REGISTRY_MAX_CORRUPT_COPIES - 1; copy >= 1; --copy) {
        rename(copyName(copy).c_str(), copyName(copy + 1).c_str());
    }
    const std::string target = copyName(1);
    return rename(mFilePath.c_str(), target.c_str()) == 0 ? target : std::string();
}

// stat follows links, so the stamp is of a link's target. A missing file gives true and a stamp
// with exists false, matching what Load records for one.
bool RegistryStore::CurrentStamp(FileStamp& out) const {
    struct stat info;
    if (stat(mFilePath.c_str(), &info) == 0) {
        out = StampOf(info);
        return true;
    }
    out = FileStamp();
    return errno == ENOENT || errno == ENOTDIR;
}

// A missing file is never recent. The wall clock is compared with the modification time, so a file
// written one second ago is recent and one written three seconds ago is not.
bool RegistryStore::StampIsRecent(const FileStamp& stamp) {
    if (!stamp.exists) return false;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now) - stamp.modifiedNs < RECENT_CHANGE_NS;
}

uint64_t RegistryStore::LoadCount() { return gLoadCount.load(); }

}  // namespace win32
