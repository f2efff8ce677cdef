#include "foundation/filetools/FileSearch.h"

#include <vector>

#include "foundation/core/MessageSink.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/commonstrings/CommonStrings.h"

namespace Varno::Common::FileTools {

namespace {

bool IsDelimiter(char16_t c) { return c == kPathDelimiter || c == u'/'; }

// The file name part of path (after the last delimiter).
std::u16string NamePart(const std::u16string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsDelimiter(path[i - 1])) --i;
    return path.substr(i);
}

// The folder part of path without its trailing delimiter ("" for a bare
// name; the root keeps its delimiter).
std::u16string FolderPart(const std::u16string& path) {
    // For "/usr/lib//x.so" the loops stop behind the first delimiter of the pair, and the last
    // step drops that one too, giving "/usr/lib". For "/x.so" i stays at 1, which keeps "/".
    std::size_t i = path.size();
    while (i > 0 && !IsDelimiter(path[i - 1])) --i;
    while (i > 1 && IsDelimiter(path[i - 1]) && IsDelimiter(path[i - 2])) --i;
    if (i > 1 && IsDelimiter(path[i - 1])) --i;
    return path.substr(0, i);
}

// Stripping first gives one delimiter at the join: "/usr/" and "/usr" both lead to "/usr/x.so",
// and the root "/" becomes "/x.so".
std::u16string InFolder(std::u16string folder, const std::u16string& fileName) {
    while (!folder.empty() && IsDelimiter(folder.back())) folder.pop_back();
    return folder + kPathDelimiter + fileName;
}

// The absolute folders of a list, unquoted, in order.
std::vector<std::u16string> AbsoluteFolders(const std::u16string& list) {
    std::vector<std::u16string> folders;
    std::size_t start = 0;
    // At the last entry end equals the list size, so start moves one past it and the loop ends. On
    // POSIX "/a:lib::/b" yields "/a" and "/b".
    while (start <= list.size()) {
        std::size_t end = list.find(kPathListSeparator, start);
        if (end == std::u16string::npos) end = list.size();
        std::u16string entry = list.substr(start, end - start);
        // Unquoting comes before the absolute test, which a leading quote would fail. The size
        // check keeps a lone quote from counting as both ends.
        if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"')
            entry = entry.substr(1, entry.size() - 2);
        if (IsAbsolutePath(entry)) folders.push_back(entry);
        start = end + 1;
    }
    return folders;
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && Strings::CommonStrings::UpperCase(a) == Strings::CommonStrings::UpperCase(b);
}

} // namespace

std::u16string GetLongFileName(const std::u16string& path) {
    if (path.empty()) return {};
    return CurrentFileToolsPlatform().LongPathName(path);
}

bool SearchForFile(const std::u16string& fileName, std::u16string& foundFile, bool searchLoaded,
                   const std::u16string& extraFolders, const TFileValidator& validator) {
    IFileToolsPlatform& platform = CurrentFileToolsPlatform();
    const auto accepted = [&](const std::u16string& candidate) {
        return platform.FileExists(candidate) && (!validator || validator(candidate));
    };
    const auto finish = [&](bool result) {
        Runtime::SendDebugMessage(10, u"SearchForFile",
                                  u"FileName: \"" + fileName + u"\", Found file: \"" + foundFile + u"\", Result: " +
                                      (result ? u"1" : u"0"));
        return result;
    };

    if (searchLoaded) {
        for (const std::u16string& module : platform.LoadedModulePaths()) {
            if (!EqualIgnoringCase(NamePart(module), fileName)) continue;
            foundFile = GetLongFileName(module);
            if (accepted(foundFile)) return finish(true);
        }
    }
    foundFile.clear();

    std::vector<std::u16string> folders;
    folders.push_back(FolderPart(platform.ExecutablePath()));
    if (platform.ModuleIsLibrary()) folders.push_back(FolderPart(platform.ModulePath()));
    if (const auto unupdated = platform.EnvironmentVariable(u"VARNO_UNUPDATED_MODULE");
        unupdated && IsAbsolutePath(*unupdated))
        folders.push_back(FolderPart(*unupdated));
    if (const auto path = platform.EnvironmentVariable(u"PATH"))
        for (std::u16string& folder : AbsoluteFolders(*path)) folders.push_back(std::move(folder));
    if (!extraFolders.empty())
        for (std::u16string& folder : AbsoluteFolders(extraFolders)) folders.push_back(std::move(folder));

    for (const std::u16string& folder : folders) {
        // An empty folder (a module path the system could not give) is no folder.
        if (folder.empty()) continue;
        const std::u16string candidate = InFolder(folder, fileName);
        if (accepted(candidate)) {
            foundFile = candidate;
            return finish(true);
        }
    }
    return finish(false);
}

} // namespace Varno::Common::FileTools
