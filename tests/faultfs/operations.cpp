/*
 * Serves the FUSE callbacks by passing each path on to the backing folder, after first asking
 * FailureOf whether the call must fail and, for reads, asking ReadAllowance how many bytes may go
 * out. Configure must set the backing folder and the faults before fuse_main runs, because every
 * callback reads those two globals without locking. Open and Create store a heap Handle in fi->fh,
 * which Read, Write, Fsync, Lock and the handle-taking calls use and Release frees; a folder open
 * stores a DIR* there instead. Init turns off kernel caching so every fault reaches the caller.
 */
#include "tests/faultfs/operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace faultfs {
namespace {

// Set once by Configure; Backing prepends it to the FUSE path.
std::string backing;
Faults faults;

// An open file: the backing folder's open and the path it was opened by,
// which the read faults go by even after the name is gone.
struct Handle {
  int fd;
  // Write, Fsync, Lock and the handle-taking chmod, chown, truncate and utimens also match --fail
  // texts against this path rather than the file's current name.
  std::string path;
};

// fh holds a Handle pointer only for files opened through OpenAs; for an open folder it is a DIR*
// and must go through FolderOf.
Handle& HandleOf(const fuse_file_info* fi) {
  return *reinterpret_cast<Handle*>(static_cast<uintptr_t>(fi->fh));
}

DIR* FolderOf(const fuse_file_info* fi) {
  return reinterpret_cast<DIR*>(static_cast<uintptr_t>(fi->fh));
}

std::string Backing(const char* path) {
  return backing + path;
}

// Maps a libc return of -1 to minus errno, as FUSE expects, and anything else to 0; used only
// where the success value is not needed.
int Result(int result) {
  return result < 0 ? -errno : 0;
}

// Files and folders made here belong to the caller, as on a local disk.
void GiveToCaller(int fd, const char* path) {
  const fuse_context* caller = fuse_get_context();
  // An open fd is changed through fchown; without one, lchown changes a symlink itself rather than
  // its target. The result is ignored, so a refused change leaves the entry with the file system's
  // own user.
  if (fd >= 0)
    (void)fchown(fd, caller->uid, caller->gid);
  else
    (void)lchown(Backing(path).c_str(), caller->uid, caller->gid);
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
  // With an open handle the attributes come from the fd, so a file already unlinked still answers;
  // nullpath_ok in Init lets such calls arrive without a path.
  if (fi) return Result(fstat(HandleOf(fi).fd, st));
  return Result(lstat(Backing(path).c_str(), st));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  // Reads one byte less than the buffer so the terminating zero always fits, cutting a longer
  // target short; FUSE wants 0 here, not the length.
  ssize_t n = readlink(Backing(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  // mknod can make regular files, so it is failed under the name "open".
  if (int error = FailureOf(faults, "open", path)) return -error;
  if (mknod(Backing(path).c_str(), mode, device) != 0) return -errno;
  GiveToCaller(-1, path);
  return 0;
}

int MakeFolder(const char* path, mode_t mode) {
  if (int error = FailureOf(faults, "mkdir", path)) return -error;
  if (mkdir(Backing(path).c_str(), mode) != 0) return -errno;
  GiveToCaller(-1, path);
  return 0;
}

int Unlink(const char* path) {
  if (int error = FailureOf(faults, "unlink", path)) return -error;
  return Result(unlink(Backing(path).c_str()));
}

int RemoveFolder(const char* path) {
  if (int error = FailureOf(faults, "rmdir", path)) return -error;
  return Result(rmdir(Backing(path).c_str()));
}

int Symlink(const char* target, const char* path) {
  if (symlink(target, Backing(path).c_str()) != 0) return -errno;
  GiveToCaller(-1, path);
  return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
  // Either name may match the --fail text, so a rename into a faulted path fails too; flags go on
  // to renameat2 unchanged.
  if (int error = FailureOf(faults, "rename", from, to)) return -error;
  return Result(renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags));
}

int Link(const char* existing, const char* name) {
  if (int error = FailureOf(faults, "link", existing, name)) return -error;
  return Result(link(Backing(existing).c_str(), Backing(name).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
  // With an open handle the fault text is matched against the name the file was opened by.
  if (int error = FailureOf(faults, "chmod", fi ? HandleOf(fi).path.c_str() : path)) return -error;
  if (fi) return Result(fchmod(HandleOf(fi).fd, mode));
  return Result(chmod(Backing(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t owner, gid_t group, fuse_file_info* fi) {
  if (int error = FailureOf(faults, "chown", fi ? HandleOf(fi).path.c_str() : path)) return -error;
  if (fi) return Result(fchown(HandleOf(fi).fd, owner, group));
  return Result(lchown(Backing(path).c_str(), owner, group));
}

int Truncate(const char* path, off_t length, fuse_file_info* fi) {
  if (int error = FailureOf(faults, "truncate", fi ? HandleOf(fi).path.c_str() : path))
    return -error;
  if (fi) return Result(ftruncate(HandleOf(fi).fd, length));
  return Result(truncate(Backing(path).c_str(), length));
}

int SetTimes(const char* path, const struct timespec times[2], fuse_file_info* fi) {
  if (int error = FailureOf(faults, "utimens", fi ? HandleOf(fi).path.c_str() : path))
    return -error;
  if (fi) return Result(futimens(HandleOf(fi).fd, times));
  return Result(utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int OpenAs(const char* path, fuse_file_info* fi, int flags, mode_t mode) {
  if (int error = FailureOf(faults, "open", path)) return -error;
  const int fd = open(Backing(path).c_str(), flags, mode);
  if (fd < 0) return -errno;
  if (flags & O_CREAT) GiveToCaller(fd, path);
  // Freed in Release; the kernel hands fh back on every later call for this open.
  fi->fh = reinterpret_cast<uintptr_t>(new Handle{fd, path});
  // The kernel keeps no copy of the bytes: every read of the caller comes
  // here as it is, so a short read reaches the caller.
  fi->direct_io = 1;
  fi->keep_cache = 0;
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  return OpenAs(path, fi, fi->flags, 0);
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  return OpenAs(path, fi, fi->flags | O_CREAT, mode);
}

int Read(const char*, char* data, size_t size, off_t offset, fuse_file_info* fi) {
  Handle& handle = HandleOf(fi);
  // A negative allowance fails the read with that errno before the backing file is touched;
  // otherwise pread asks for at most allowed bytes and may give fewer at the end of the file.
  const int64_t allowed = ReadAllowance(faults, handle.path, size, offset);
  if (allowed < 0) return static_cast<int>(allowed);
  ssize_t n = pread(handle.fd, data, static_cast<size_t>(allowed), offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
  Handle& handle = HandleOf(fi);
  if (int error = FailureOf(faults, "write", handle.path)) return -error;
  // An open for appending appends here too, wherever the kernel thinks the end is.
  ssize_t n = pwrite(handle.fd, data, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int StatFs(const char* path, struct statvfs* st) {
  if (int error = FailureOf(faults, "statfs", path)) return -error;
  return Result(statvfs(Backing(path).c_str(), st));
}

int Release(const char*, fuse_file_info* fi) {
  // Frees what OpenAs allocated; fh must not be used after this.
  Handle* handle = &HandleOf(fi);
  close(handle->fd);
  delete handle;
  return 0;
}

int Fsync(const char*, int dataOnly, fuse_file_info* fi) {
  Handle& handle = HandleOf(fi);
  if (int error = FailureOf(faults, "fsync", handle.path)) return -error;
  return Result(dataOnly ? fdatasync(handle.fd) : fsync(handle.fd));
}

int OpenFolder(const char* path, fuse_file_info* fi) {
  DIR* folder = opendir(Backing(path).c_str());
  if (!folder) return -errno;
  fi->fh = reinterpret_cast<uintptr_t>(folder);
  return 0;
}

int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
               fuse_readdir_flags) {
  DIR* folder = FolderOf(fi);
  // Each call lists from the start, ignoring the offset and passing 0 to fill, so the whole
  // listing goes out in one call unless the buffer fills.
  rewinddir(folder);
  while (dirent* entry = readdir(folder))
    if (fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  return 0;
}

int ReleaseFolder(const char*, fuse_file_info* fi) {
  closedir(FolderOf(fi));
  return 0;
}

int FsyncFolder(const char* path, int dataOnly, fuse_file_info* fi) {
  // path may be null since nullpath_ok is set; the empty text then matches only a --fail entry
  // without path text.
  if (int error = FailureOf(faults, "fsyncdir", path ? path : "")) return -error;
  const int fd = dirfd(FolderOf(fi));
  return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int Access(const char* path, int mask) {
  return Result(access(Backing(path).c_str(), mask));
}

int Lock(const char*, fuse_file_info* fi, int operation) {
  Handle& handle = HandleOf(fi);
  // Unlocking is never failed, so a holder can always give its lock up.
  if (operation != LOCK_UN)
    if (int error = FailureOf(faults, "flock", handle.path)) return -error;
  // The backing file's own lock: each open here is an open there, and two
  // names of one file share one lock, as on a local disk.
  return Result(flock(handle.fd, operation));
}

void* Init(fuse_conn_info*, fuse_config* config) {
  // Passes the backing file's inode numbers through, so two names of one file show the same
  // number.
  config->use_ino = 1;
  config->nullpath_ok = 1;
  // An unlinked open file is gone at once, unless asked for the hidden
  // name that libfuse gives it by default (a rename, which may fail).
  config->hard_remove = faults.hideRemovedOpenFiles ? 0 : 1;
  // No page cache on either side, so every read, short ones included, comes through Read.
  config->direct_io = 1;
  config->kernel_cache = 0;
  // Nothing the kernel knows of a name or a file is trusted later on.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

fuse_operations MakeOperations() {
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mknod = MakeNode;
  ops.mkdir = MakeFolder;
  ops.unlink = Unlink;
  ops.rmdir = RemoveFolder;
  ops.symlink = Symlink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = ChangeMode;
  ops.chown = ChangeOwner;
  ops.truncate = Truncate;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.opendir = OpenFolder;
  ops.readdir = ReadFolder;
  ops.releasedir = ReleaseFolder;
  ops.fsyncdir = FsyncFolder;
  ops.init = Init;
  ops.access = Access;
  ops.create = Create;
  ops.utimens = SetTimes;
  ops.flock = Lock;
  return ops;
}

}  // namespace

// Must run before fuse_main, since the callbacks read these globals.
void Configure(std::string folder, Faults chosen) {
  backing = std::move(folder);
  faults = std::move(chosen);
}

const fuse_operations& Operations() {
  // Built once on first use and kept for the life of the process, so the reference given to
  // fuse_main stays valid while it runs.
  static const fuse_operations ops = MakeOperations();
  return ops;
}

}  // namespace faultfs
