// PakInterfaceFind.cpp - searches over the archive entries, then over the disk.
#include <cstring>
#include <memory>

#include "framework/resources/PakInterface.h"

namespace Orvo {

namespace {

// True when text ends with suffix; a suffix longer than the text never matches.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A pattern matches an archive key by the text before its first '*' and after it.
bool KeyMatches(const std::string& key, const std::string& pattern) {
    const size_t star = pattern.find('*');
    // A pattern with no '*' matches no archive key, so such a search only reaches the disk.
    if (star == std::string::npos) return false;
    // The prefix is compared by its length only: for "IMAGES\*.PNG" the key's first 7 characters
    // must be "IMAGES\", so a key in a deeper folder such as "IMAGES\UI\A.PNG" matches too.
    if (key.compare(0, star, pattern, 0, star) != 0) return false;
    const std::string suffix = pattern.substr(star + 1);
    // An empty rest or ".*" accepts any key with the prefix; otherwise the key must end with the
    // rest, e.g. ".PNG".
    return suffix.empty() || suffix == ".*" || EndsWith(key, suffix);
}

void FillFindData(const PakRecord& record, win32::WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof(*data));
    // The listed name is the part after the last backslash, in the case it was stored with.
    const size_t slash = record.mFileName.rfind('\\');
    const std::string leaf = slash == std::string::npos ? record.mFileName : record.mFileName.substr(slash + 1);
    // Cut to leave room for the terminator the memset already wrote.
    const size_t length = std::min(leaf.size(), sizeof(data->cFileName) - 1);
    std::memcpy(data->cFileName, leaf.data(), length);
    // Only the low 32 bits of the size are given; nFileSizeHigh stays zero from the memset.
    data->nFileSizeLow = win32::DWORD(record.mSize);
    data->ftCreationTime = record.mFileTime;
    data->ftLastAccessTime = record.mFileTime;
    data->ftLastWriteTime = record.mFileTime;
}

PakFindData* FindDataOf(win32::HANDLE find) { return static_cast<PakFindData*>(find); }

}  // namespace

bool PakInterface::FindNextPakMatch(PakFindData* find, win32::WIN32_FIND_DATAA* data) {
    // The search resumes at the first key sorting after the last name returned, so no iterator
    // into the map is kept between calls; an empty last name starts at the first key.
    auto it = find->mLastName.empty() ? mPakRecordMap.begin() : mPakRecordMap.upper_bound(find->mLastName);
    for (; it != mPakRecordMap.end(); ++it) {
        // An entry without a name can't be resumed after, so it is never listed.
        if (it->first.empty() || !KeyMatches(it->first, find->mPattern)) continue;
        FillFindData(it->second, data);
        find->mLastName = it->first;
        return true;
    }
    return false;
}

win32::HANDLE PakInterface::FFindFirst(const char* pattern, win32::WIN32_FIND_DATAA* data) {
    auto find = std::make_unique<PakFindData>();
    char normalized[PAK_MAX_PATH];
    // The lookup form is used for the archive and for the disk when it fits, the pattern as given
    // otherwise.
    find->mPattern = PakNormalizePathFits(pattern, normalized) ? normalized : pattern;
    // While archive entries match, no disk search is opened.
    if (FindNextPakMatch(find.get(), data)) return find.release();
    find->mFindHandle = win32::FindFirstFileA(find->mPattern.c_str(), data);
    // With no match anywhere the unique_ptr frees the search data.
    if (find->mFindHandle == win32::INVALID_HANDLE_VALUE) return win32::INVALID_HANDLE_VALUE;
    return find.release();
}

win32::BOOL PakInterface::FFindNext(win32::HANDLE handle, win32::WIN32_FIND_DATAA* data) {
    PakFindData* find = FindDataOf(handle);
    // Once the disk search has begun, the archive is not looked at again.
    if (find->mFindHandle != win32::INVALID_HANDLE_VALUE) return win32::FindNextFileA(find->mFindHandle, data);
    if (FindNextPakMatch(find, data)) return win32::TRUE;
    // The archive is done: the disk's matches follow.
    find->mFindHandle = win32::FindFirstFileA(find->mPattern.c_str(), data);
    return find->mFindHandle != win32::INVALID_HANDLE_VALUE ? win32::TRUE : win32::FALSE;
}

win32::BOOL PakInterface::FFindClose(win32::HANDLE handle) {
    // Takes back ownership so the search data is deleted on return, after the disk search is
    // closed.
    std::unique_ptr<PakFindData> find(FindDataOf(handle));
    if (find->mFindHandle != win32::INVALID_HANDLE_VALUE) win32::FindClose(find->mFindHandle);
    return win32::TRUE;
}

}  // namespace Orvo
