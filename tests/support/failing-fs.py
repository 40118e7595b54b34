#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# A file system that fails on purpose, for the bad-input table: a FUSE mount that passes every
# call through to a backing folder, except the ones it was told to fail.
#   failing-fs.py BACKING MOUNTPOINT [--fail-fsync] [--fail-fsyncdir] [--fail-rename-into DIR:K]
#                 [--capacity BYTES]
#   --fail-fsync           fsync of a file fails with EIO
#   --fail-fsyncdir        fsync of a folder fails with EIO
#   --fail-rename-into DIR:K  the K-th rename of a file into DIR (inside the mount, like "fr")
#                          fails with ENOSPC, as on a disk that is full at that moment; the
#                          others go through
#   --capacity BYTES       the disk is full once BYTES have been written in all (ENOSPC)
# It runs in the foreground until unmounted (fusermount -u MOUNTPOINT).
import argparse
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class Failing(Operations):
    def __init__(self, root, options):
        self.root = os.path.realpath(root)
        self.options = options
        self.renames_into = 0
        self.written = 0

    def _path(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def _call(self, function, *args):
        try:
            return function(*args)
        except OSError as e:
            raise FuseOSError(e.errno)

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        return self._call(os.chmod, self._path(path), mode)

    def chown(self, path, uid, gid):
        return self._call(os.lchown, self._path(path), uid, gid)

    def getattr(self, path, fh=None):
        st = self._call(os.lstat, self._path(path))
        keys = ('st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink', 'st_size', 'st_uid', 'st_ino')
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return ['.', '..'] + self._call(os.listdir, self._path(path))

    def readlink(self, path):
        return self._call(os.readlink, self._path(path))

    def mknod(self, path, mode, dev):
        return self._call(os.mknod, self._path(path), mode, dev)

    def mkdir(self, path, mode):
        return self._call(os.mkdir, self._path(path), mode)

    def rmdir(self, path):
        return self._call(os.rmdir, self._path(path))

    def statfs(self, path):
        st = self._call(os.statvfs, self._path(path))
        keys = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files', 'f_flag', 'f_frsize',
                'f_namemax')
        return {key: getattr(st, key) for key in keys}

    def unlink(self, path):
        return self._call(os.unlink, self._path(path))

    def symlink(self, target, source):
        return self._call(os.symlink, source, self._path(target))

    def link(self, target, source):
        return self._call(os.link, self._path(source), self._path(target))

    def rename(self, old, new):
        if self.options.fail_rename_into:
            folder, k = self.options.fail_rename_into.rsplit(':', 1)
            if os.path.dirname(new.lstrip('/')) == folder:
                self.renames_into += 1
                if self.renames_into == int(k):
                    raise FuseOSError(errno.ENOSPC)
        return self._call(os.rename, self._path(old), self._path(new))

    def utimens(self, path, times=None):
        return self._call(os.utime, self._path(path), times)

    def open(self, path, flags):
        return self._call(os.open, self._path(path), flags)

    def create(self, path, mode, fi=None):
        return self._call(os.open, self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, length, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return self._call(os.read, fh, length)

    def write(self, path, data, offset, fh):
        if self.options.capacity is not None:
            if self.written + len(data) > self.options.capacity:
                room = self.options.capacity - self.written
                if room <= 0:
                    raise FuseOSError(errno.ENOSPC)
                data = data[:room]
            self.written += len(data)
        os.lseek(fh, offset, os.SEEK_SET)
        return self._call(os.write, fh, data)

    def truncate(self, path, length, fh=None):
        with open(self._path(path), 'r+') as f:
            f.truncate(length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return self._call(os.close, fh)

    def fsync(self, path, datasync, fh):
        if self.options.fail_fsync:
            raise FuseOSError(errno.EIO)
        return self._call(os.fsync, fh)

    def fsyncdir(self, path, datasync, fh):
        if self.options.fail_fsyncdir:
            raise FuseOSError(errno.EIO)
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('backing')
    parser.add_argument('mountpoint')
    parser.add_argument('--fail-fsync', action='store_true')
    parser.add_argument('--fail-fsyncdir', action='store_true')
    parser.add_argument('--fail-rename-into')
    parser.add_argument('--capacity', type=int)
    options = parser.parse_args()
    FUSE(Failing(options.backing, options), options.mountpoint, foreground=True, nothreads=True,
         default_permissions=True, allow_other=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
