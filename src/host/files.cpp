// Files, data paths and the state file: the "velmo://" folders beside the executable,
// whole-file loading of bytes, text, image pixels and sound samples, and the state file
// "./.velmostate" in the working directory.
//
// The loaders (LoadData, LoadImageData, LoadAudioData) may run on worker threads; their
// only shared write is the atomic count of bytes allocated outside the collector. The
// first path mapping fills baseDir and must happen on the main thread.

#include <dirent.h>    // the state file's folder, for left-over temporaries
#include <fcntl.h>     // open flags for the folder sync and the state file
#include <sys/stat.h>  // umask, fchmod for the new state file; stat of the old one
#include <unistd.h>    // readlink, read, write, fsync, close, unlink

#include <cerrno>   // EINTR on a partial write
#include <climits>  // PATH_MAX
#include <cstdio>   // FILE, fopen, fread, rename
#include <cstdlib>  // malloc, free, abort, mkstemp
#include <cstring>  // memcpy, strerror
#include <string>   // UTF-8 bytes of paths and state
#include <vector>   // LoadData's chunk list

#include "host/game.h"
#include "host/png_decoder.h"    // DecodePngFile
#include "host/sound_readers.h"  // LoadWAV, LoadOGG

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Files are read in requests of this many bytes.
constexpr int kReadChunk = 4096;

// The state file, in the working directory.
constexpr const char16_t* kStateFile = u"./.velmostate";
// A new state is written first to the state file's name with this suffix (mkstemp fills
// the X's), then renamed over it.
constexpr const char* kStateTempSuffix = ".XXXXXX";
// The largest state file read, in bytes: a real one holds 10534 numbers (22 to 95 KB).
constexpr size_t kMaxStateBytes = 4 << 20;
// Symbolic links followed to the state file, as many as the system follows in one open.
constexpr int kMaxLinks = 40;

// Data-path prefixes.
constexpr const char16_t* kDataPrefix = u"velmo://data/";
constexpr const char16_t* kInternalPrefix = u"velmo://internal/";
constexpr const char16_t* kExternalPrefix = u"velmo://external/";
constexpr const char16_t* kSchemePrefix = u"velmo:";

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The running executable's full path (UTF-8 bytes taken unit by unit when they are not
// valid UTF-8); empty if the system cannot say.
static String ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return String();
  const std::string_view bytes(buffer, static_cast<size_t>(n));
  if (std::optional<String> text = String::FromUtf8(bytes)) return *text;
  std::u16string units;
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return String(units.data(), static_cast<int>(units.size()));
}

// The folder of a mapped path's file ("." for a bare name), as UTF-8.
static std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all bytes to fd; false on any failure or a write that makes no progress.
static bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Flushes a folder's entries to the disk so a rename inside it survives a crash.
static void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// ---------------------------------------------------------------------------
// Paths and files
// ---------------------------------------------------------------------------

// Maps "velmo://data/", "velmo://internal/" and "velmo://external/" to the folders beside
// the executable; any other "velmo:" path to "" (no file); other paths unchanged.
String QVGlfwGame::PathToFilePath(String path) {
  if (baseDir.IsEmpty()) {
    const String exe = ExecutablePath();
    const int slash = exe.FindLast(String("/"));
    if (slash < 0) std::abort();
    baseDir = exe.Slice(0, slash);
  }
  const String data(kDataPrefix), internal(kInternalPrefix), external(kExternalPrefix);
  if (path.StartsWith(data)) return baseDir + String("/data/") + path.Slice(data.Length());
  if (path.StartsWith(internal)) {
    if (internalDir.IsEmpty()) internalDir = baseDir + String("/internal");
    return internalDir + String("/") + path.Slice(internal.Length());
  }
  if (path.StartsWith(external)) {
    return baseDir + String("/external/") + path.Slice(external.Length());
  }
  if (path.StartsWith(String(kSchemePrefix))) return String();
  return path;
}

// Opens a (data) path; null when it maps to nothing or cannot be opened. Paths are
// UTF-8 on this platform.
FILE* QVGame::OpenFile(String path, String mode) {
  const String file = PathToFilePath(path);
  if (file.IsEmpty()) return nullptr;
  return std::fopen(file.ToUtf8().c_str(), mode.ToUtf8().c_str());
}

// The whole file as one malloc'd block (at least 1 byte allocated, so an empty file is
// not mistaken for a failure); null when it cannot be opened.
unsigned char* QVGame::LoadData(String path, int* plength) {
  FILE* file = OpenFile(path, String("rb"));
  if (!file) return nullptr;

  std::vector<unsigned char*> chunks;
  int total = 0;
  for (;;) {
    unsigned char* chunk = static_cast<unsigned char*>(std::malloc(kReadChunk));
    if (!chunk) qv_out_of_memory(kReadChunk);
    const int n = static_cast<int>(std::fread(chunk, 1, kReadChunk, file));
    chunks.push_back(chunk);
    total += n;
    if (n < kReadChunk) break;
  }
  std::fclose(file);

  unsigned char* block = static_cast<unsigned char*>(std::malloc(total > 0 ? total : 1));
  if (!block) qv_out_of_memory(total);
  int offset = 0;
  for (unsigned char* chunk : chunks) {
    const int left = total - offset;
    const int n = left < kReadChunk ? left : kReadChunk;
    std::memcpy(block + offset, chunk, static_cast<size_t>(n));
    offset += n;
    std::free(chunk);
  }

  *plength = total;
  gc_ext_malloced(total);
  return block;
}

// The file's text (String::Load's detection); empty when it cannot be opened.
String QVGame::LoadString(String path) {
  FILE* file = OpenFile(path, String("rb"));
  if (!file) return String();
  String text = String::Load(file);
  std::fclose(file);
  return text;
}

// Decodes a PNG file in its own channel count (1 to 4, 8 bits each, rows top first, not
// premultiplied); null when it cannot be opened or decoded, or is in another format (the
// data folder holds PNG only). free() the block.
unsigned char* QVGlfwGame::LoadImageData(String path, int* pwidth, int* pheight, int* pdepth) {
  FILE* file = OpenFile(path, String("rb"));
  if (!file) return nullptr;
  unsigned char* pixels = DecodePngFile(file, pwidth, pheight, pdepth);
  std::fclose(file);
  if (!pixels) return nullptr;
  // An image without pixels is no image.
  if (*pwidth <= 0 || *pheight <= 0) {
    std::free(pixels);
    return nullptr;
  }
  gc_ext_malloced(*pwidth * *pheight * *pdepth);
  return pixels;
}

// Reads a ".wav" or ".ogg" file (suffix compared in lower case) into one block of
// interleaved samples; null for other suffixes or unreadable files. free() the block.
unsigned char* QVGlfwGame::LoadAudioData(String path, int* plength, int* pchannels, int* pformat,
                                         int* prate) {
  FILE* file = OpenFile(path, String("rb"));
  if (!file) return nullptr;
  const String lower = path.ToLower();
  unsigned char* samples = nullptr;
  if (lower.EndsWith(String(".wav"))) {
    samples = LoadWAV(file, plength, pchannels, pformat, prate);
  } else if (lower.EndsWith(String(".ogg"))) {
    samples = LoadOGG(file, plength, pchannels, pformat, prate);
  }
  std::fclose(file);
  if (!samples) return nullptr;
  gc_ext_malloced(*plength * *pchannels * *pformat);
  return samples;
}

// ---------------------------------------------------------------------------
// The state file
// ---------------------------------------------------------------------------

// Follows symbolic links from `path` to the name of the file it finally stands for, which
// need not exist (a dangling link names the file a save creates). Gives up after as many
// links as the system itself follows and returns the last name reached.
static std::string FollowLinks(std::string path) {
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) break;
    std::string next(buffer, static_cast<size_t>(n));
    if (next[0] != '/') next = FolderOf(path) + "/" + next;
    path = next;
  }
  return path;
}

// True for the name of a temporary of a save of `name`: `name` + "." + the six letters
// and digits that mkstemp puts in place of the X's.
static bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  if (entry.size() != name.size() + 7 || entry.compare(0, name.size(), name) != 0 ||
      entry[name.size()] != '.') {
    return false;
  }
  for (size_t i = name.size() + 1; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Removes the temporaries that saves of `target` interrupted inside their write left
// beside it (regular files only). Runs when the state is loaded, before any save of this
// run has made a temporary of its own.
static void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

// Reads the whole state file at `path` into `bytes`. Empty result: read (or absent, with
// `bytes` empty); otherwise why the file cannot be read. Only a regular file of at most
// kMaxStateBytes is read: a FIFO, a device or a huge file is refused without reading
// (a FIFO would block, a device never ends).
static std::string ReadStateFile(const std::string& path, std::string& bytes, bool& absent) {
  absent = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    absent = errno == ENOENT;
    return std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  // Non-blocking, so that a file swapped for a FIFO after the check cannot hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    char chunk[kReadChunk];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
      if (bytes.size() > kMaxStateBytes) break;
    }
    if (why.empty() && bytes.size() > kMaxStateBytes) why = "larger than 4 MiB";
  }
  close(fd);
  return why;
}

// One line on standard error for a save that did not reach the disk.
static void ReportFailedSave(const String& file, const char* what) {
  std::fprintf(stderr, "pellory: progress not saved to %s: %s (%s)\n", file.ToUtf8().c_str(), what,
               std::strerror(errno));
}

// Replaces the state file with the state's UTF-8 bytes: 0 written, -1 the file cannot be
// created or replaced, -2 the bytes could not all be written. The bytes go to a new file
// in the same folder, reach the disk, and only then take the old file's name, so a crash
// or a full disk during a save leaves the previous state whole. When the state file is a
// symbolic link, the file it points to is replaced and the link stays. A state file that
// could not be read at load is never replaced (-1, said once at load); any other failure
// is said in one line.
int QVGame::SaveState(String state) {
  if (stateFileKept) return -1;
  const String file = PathToFilePath(String(kStateFile));
  if (file.IsEmpty()) return -1;
  const std::string target = FollowLinks(file.ToUtf8());
  std::string temp = target + kStateTempSuffix;

  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    ReportFailedSave(file, "cannot create a new file beside it");
    return -1;
  }
  // mkstemp makes the file private; give it the permissions an ordinary create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  const std::string bytes = state.ToUtf8();
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    errno = error;
    ReportFailedSave(file, "writing failed");
    unlink(temp.c_str());
    return -2;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    ReportFailedSave(file, "cannot replace it");
    unlink(temp.c_str());
    return -1;
  }
  SyncFolder(FolderOf(target));
  return 0;
}

// The state file's text; empty when there is none. A state file that exists but cannot
// be read in full gives the empty text too, and is then kept as it is for this run
// (stateFileKept), which one line on standard error says. Temporaries left by
// interrupted saves are removed first.
String QVGame::LoadState() {
  stateFileKept = false;
  const String file = PathToFilePath(String(kStateFile));
  if (file.IsEmpty()) return String();
  const std::string target = FollowLinks(file.ToUtf8());
  RemoveStaleTemporaries(target);

  std::string bytes;
  bool absent = false;
  const std::string why = ReadStateFile(target, bytes, absent);
  if (absent) return String();
  if (!why.empty()) {
    stateFileKept = true;
    std::fprintf(stderr,
                 "pellory: cannot read the state file %s (%s); progress is not saved in this "
                 "run\n",
                 file.ToUtf8().c_str(), why.c_str());
    return String();
  }
  // String::Load's encoding detection, over the bytes already read.
  FILE* memory = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!memory) return String();
  String text = String::Load(memory);
  std::fclose(memory);
  return text;
}
